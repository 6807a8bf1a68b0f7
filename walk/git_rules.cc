#include "walk/git_rules.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A rules file larger than this is taken as holding none.
constexpr off_t largest_rules_file = 16 << 20;

// How deep config files may include one another, as git allows.
constexpr int deepest_include = 10;

// The bytes of the regular file name, relative to the folder open as at
// (AT_FDCWD: the current folder, or a name from "/"); empty when it is not
// there or is no regular file.  A file that is there but cannot be read
// sets error (else 0).  no_link: a link is not followed (error ELOOP).
std::string read_file_at(int at, const std::string& name, int& error, bool no_link = false)
{
    error = 0;
    if (name.empty())
        return {};
    int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (no_link ? O_NOFOLLOW : 0);
    int fd = openat(at, name.c_str(), flags);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            error = errno;
        return {};
    }
    struct stat st;
    std::string bytes;
    if (fstat(fd, &st) != 0) {
        error = errno;
    } else if (S_ISREG(st.st_mode)) {
        if (st.st_size > largest_rules_file) {
            error = EFBIG;
        } else {
            bytes.resize(static_cast<size_t>(st.st_size));
            size_t got = 0;
            while (got < bytes.size()) {
                ssize_t n = pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    error = errno;
                if (n <= 0)
                    break;
                got += static_cast<size_t>(n);
            }
            bytes.resize(error != 0 ? 0 : got);
        }
    }
    close(fd);
    return bytes;
}

std::string absolute_name(int at, const std::string& name);

// A file of git's: its bytes, or none, with unread told of a failure (a
// name relative to the current folder made one from "/").
std::string read_rules_at(int at, const std::string& name, std::vector<UnreadRules>& unread,
    bool no_link = false)
{
    int error;
    std::string bytes = read_file_at(at, name, error, no_link);
    if (error != 0)
        unread.push_back({at == AT_FDCWD ? absolute_name(at, name) : name, error});
    return bytes;
}

const char* environment(const char* name)
{
    const char* value = getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// A variable git reads as a boolean: "true", "yes", "on" or a number but
// 0 (any case); unset, empty or anything else is false.
bool environment_true(const char* name)
{
    const char* value = getenv(name);
    if (value == nullptr)
        return false;
    std::string v = value;
    for (char& c : v)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (v == "true" || v == "yes" || v == "on")
        return true;
    char* end = nullptr;
    long n = strtol(v.c_str(), &end, 10);
    return !v.empty() && *end == '\0' && n != 0;
}

// "~/" and "~user/" at the start of name as git takes them; empty when
// there is no such home folder.
std::string expanded(const std::string& name, const std::string& home)
{
    if (name.empty() || name[0] != '~')
        return name;
    size_t slash = name.find('/');
    std::string user = name.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    std::string rest = slash == std::string::npos ? "" : name.substr(slash);
    if (user.empty())
        return home.empty() ? std::string() : home + rest;
    // Workers read rules too: the reentrant form.
    passwd entry;
    passwd* pw = nullptr;
    std::vector<char> buffer(16384);
    if (getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &pw) != 0 || pw == nullptr ||
        pw->pw_dir == nullptr)
        return {};
    return pw->pw_dir + rest;
}

// The folder at and name stand for, from "/"; empty when unknown.
std::string absolute_name(int at, const std::string& name)
{
    if (!name.empty() && name[0] == '/')
        return name;
    if (at == AT_FDCWD) {
        char cwd[PATH_MAX];
        return getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) + "/" + name : std::string();
    }
    char link[PATH_MAX];
    std::string fd_name = "/proc/self/fd/" + std::to_string(at);
    ssize_t n = readlink(fd_name.c_str(), link, sizeof link - 1);
    if (n <= 0)
        return {};
    return std::string(link, static_cast<size_t>(n)) + (name.empty() ? "" : "/" + name);
}

std::string real_name(const std::string& name)
{
    char* real = realpath(name.c_str(), nullptr);
    if (real == nullptr)
        return {};
    std::string r = real;
    free(real);
    return r;
}

std::string lower_ascii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A repository as a config file is read for: where its git folder is,
// from "/", and its branch; found when first asked.
class RepositorySeen {
public:
    RepositorySeen(int top_folder, const std::string& git_folder, const std::string& home_folder,
        std::vector<UnreadRules>& unread_files)
        : top(top_folder)
        , gitdir(git_folder)
        , home(home_folder)
        , unread(unread_files)
    {
    }

    const int top;
    const std::string& gitdir;  // relative to top, or from "/"
    const std::string& home;
    std::vector<UnreadRules>& unread;  // the files that could not be read

    const std::string& absolute()
    {
        if (!absolute_known_) {
            absolute_ = absolute_name(gitdir[0] == '/' ? AT_FDCWD : top, gitdir);
            absolute_known_ = true;
        }
        return absolute_;
    }

    // The branch HEAD is on ("main" of "ref: refs/heads/main"), else "".
    const std::string& branch()
    {
        if (!branch_known_) {
            std::string head =
                read_rules_at(gitdir[0] == '/' ? AT_FDCWD : top, gitdir + "/HEAD", unread);
            head.erase(head.find_last_not_of("\r\n") + 1);
            if (head.starts_with("ref: refs/heads/"))
                branch_ = head.substr(16);
            branch_known_ = true;
        }
        return branch_;
    }

private:
    std::string absolute_, branch_;
    bool absolute_known_ = false, branch_known_ = false;
};

// Whether the condition of "[includeIf "CONDITION"]" holds, for a config
// file named config (relative to at).
bool condition_holds(const std::string& condition, int at, const std::string& config,
    RepositorySeen& repo)
{
    bool fold = condition.starts_with("gitdir/i:");
    if (condition.starts_with("gitdir:") || fold) {
        std::string pattern = expanded(condition.substr(condition.find(':') + 1), repo.home);
        size_t plain = 0;  // bytes of pattern that are compared, not matched
        if (pattern.starts_with("./")) {
            std::string from = real_name(absolute_name(config[0] == '/' ? AT_FDCWD : at, config));
            if (from.empty())
                return false;
            from.erase(from.rfind('/') + 1);
            pattern = from + pattern.substr(2);
            plain = from.size();
        } else if (pattern.empty() || pattern[0] != '/') {
            pattern = "**/" + pattern;
        }
        if (pattern.ends_with("/"))
            pattern += "**";
        if (fold)
            pattern = lower_ascii(pattern);
        IgnoreGlob glob(std::string_view(pattern).substr(plain), true, false);
        for (std::string gitdir : {repo.absolute(), real_name(repo.absolute())}) {
            if (gitdir.empty())
                continue;
            if (fold)
                gitdir = lower_ascii(gitdir);
            if (gitdir.size() >= plain && gitdir.compare(0, plain, pattern, 0, plain) == 0 &&
                glob.match(std::string_view(gitdir).substr(plain)))
                return true;
        }
        return false;
    }
    if (condition.starts_with("onbranch:")) {
        std::string pattern = condition.substr(9);
        if (pattern.ends_with("/"))
            pattern += "**";
        return !repo.branch().empty() && IgnoreGlob(pattern, true, false).match(repo.branch());
    }
    return false;
}

// Reads the config file name (relative to at) into says, following its
// includes where they stand.
// What the config files say that the walk needs.
struct ConfigSays {
    std::optional<std::string> excludes_file;  // core.excludesFile
    bool worktree_config = false;  // extensions.worktreeConfig
};

// A config value git reads as a boolean ("true", "yes", "on", a number
// but 0; a key without "=" is true).
bool config_true(const ConfigEntry& e)
{
    if (!e.has_value)
        return true;
    std::string v = lower_ascii(e.value);
    if (v == "true" || v == "yes" || v == "on")
        return true;
    char* end = nullptr;
    long n = strtol(v.c_str(), &end, 10);
    return !v.empty() && *end == '\0' && n != 0;
}

void read_config(int at, const std::string& name, RepositorySeen& repo, ConfigSays& says,
    int depth = 0)
{
    if (name.empty() || depth > deepest_include)
        return;
    if (name[0] == '/')
        at = AT_FDCWD;
    std::string text = read_rules_at(at, name, repo.unread);
    for_each_config_entry(text, [&](const ConfigEntry& e) {
        if (e.section == "core" && e.subsection.empty() && e.key == "excludesfile" && e.has_value) {
            says.excludes_file = e.value;
            return;
        }
        if (e.section == "extensions" && e.subsection.empty() && e.key == "worktreeconfig") {
            says.worktree_config = config_true(e);
            return;
        }
        if (e.key != "path" || !e.has_value || e.value.empty())
            return;
        bool include = e.section == "include" && e.subsection.empty();
        if (!include && e.section == "includeif")
            include = condition_holds(e.subsection, at, name, repo);
        if (!include)
            return;
        // A relative name is taken from the including file's folder.
        std::string included = expanded(e.value, repo.home);
        if (!included.empty() && included[0] != '/') {
            size_t slash = name.rfind('/');
            if (slash != std::string::npos)
                included = name.substr(0, slash + 1) + included;
        }
        read_config(at, included, repo, says, depth + 1);
    });
}

// The git folder of the work tree whose top is open as top (relative to
// it, or from "/"), and its common folder, which holds config and
// info/exclude (another for a linked work tree); false when .git is
// neither a folder nor a file naming one.
bool repository_of(
    int top, std::string& gitdir, std::string& common, std::vector<UnreadRules>& unread)
{
    struct stat st;
    if (fstatat(top, ".git", &st, 0) != 0)
        return false;
    gitdir = ".git";
    if (S_ISREG(st.st_mode)) {
        std::string link = read_rules_at(top, ".git", unread);
        if (!link.starts_with("gitdir: "))
            return false;
        link.erase(0, 8);
        link.erase(std::min(link.find('\n'), link.size()));
        link.erase(link.find_last_not_of("\r") + 1);
        if (link.empty())
            return false;
        gitdir = link;
    } else if (!S_ISDIR(st.st_mode)) {
        return false;
    }
    const int at = gitdir[0] == '/' ? AT_FDCWD : top;
    std::string named = read_rules_at(at, gitdir + "/commondir", unread);
    named.erase(named.find_last_not_of("\r\n") + 1);
    if (named.empty())
        common = gitdir;
    else
        common = named[0] == '/' ? named : gitdir + "/" + named;
    return true;
}

}  // namespace

GitRules::GitRules()
{
    if (const char* home = environment("HOME"))
        home_ = home;
    if (const char* xdg = environment("XDG_CONFIG_HOME"))
        config_home_ = xdg;
    else if (!home_.empty())
        config_home_ = home_ + "/.config";
    if (!environment_true("GIT_CONFIG_NOSYSTEM")) {
        const char* system = getenv("GIT_CONFIG_SYSTEM");
        user_configs_.push_back(system != nullptr ? system : "/etc/gitconfig");
    }
    // The settings of "git -c", handed down in the environment, come last.
    if (const char* count = environment("GIT_CONFIG_COUNT")) {
        long n = strtol(count, nullptr, 10);
        for (long i = 0; i < n && i < 100000; i++) {
            std::string key = "GIT_CONFIG_KEY_" + std::to_string(i);
            std::string value = "GIT_CONFIG_VALUE_" + std::to_string(i);
            const char* k = getenv(key.c_str());
            const char* v = getenv(value.c_str());
            if (k != nullptr && v != nullptr && lower_ascii(k) == "core.excludesfile")
                command_excludes_ = v;
        }
    }
    if (const char* global = getenv("GIT_CONFIG_GLOBAL")) {
        user_configs_.push_back(global);
    } else {
        if (!config_home_.empty())
            user_configs_.push_back(config_home_ + "/git/config");
        if (!home_.empty())
            user_configs_.push_back(home_ + "/.gitconfig");
    }
}

bool GitRules::is_top(int fd)
{
    struct stat st;
    return fstatat(fd, ".git", &st, 0) == 0 && (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode));
}

std::string GitRules::excludes_file(int top, const std::string& repository,
    const std::string& common, std::vector<UnreadRules>& unread) const
{
    RepositorySeen repo(top, repository, home_, unread);
    ConfigSays says;
    for (const std::string& config : user_configs_)
        read_config(AT_FDCWD, config, repo, says);
    read_config(top, common + "/config", repo, says);
    // A linked work tree's own config.worktree, when the repository asks.
    if (says.worktree_config)
        read_config(top, repository + "/config.worktree", repo, says);
    std::optional<std::string>& value = says.excludes_file;
    if (command_excludes_)
        value = command_excludes_;
    if (!value)
        return config_home_.empty() ? std::string() : config_home_ + "/git/ignore";
    return expanded(*value, home_);
}

std::shared_ptr<const IgnoreLevel> GitRules::level_of(int fd,
    const std::shared_ptr<const IgnoreLevel>& parent, const std::string& path, bool& top,
    std::vector<UnreadRules>& unread) const
{
    top = is_top(fd);
    if (!top) {
        if (parent == nullptr)
            return nullptr;
        std::string own = read_rules_at(fd, ".gitignore", unread, true);
        if (own.empty())
            return parent;
        auto level = std::make_shared<IgnoreLevel>();
        level->parent = parent;
        level->lists.emplace_back(own, path);
        return level;
    }
    auto level = std::make_shared<IgnoreLevel>();
    level->lists.emplace_back(read_rules_at(fd, ".gitignore", unread, true), "");
    std::string repository, common;
    if (repository_of(fd, repository, common, unread)) {
        level->lists.emplace_back(read_rules_at(fd, common + "/info/exclude", unread), "");
        level->lists.emplace_back(
            read_rules_at(fd, excludes_file(fd, repository, common, unread), unread), "");
    }
    return level;
}

std::shared_ptr<const IgnoreLevel> GitRules::level_above(
    const char* folder, std::string& path, std::vector<UnreadRules>& unread) const
{
    path.clear();
    std::string absolute = real_name(folder);
    if (absolute.empty())
        return nullptr;
    // The folders above, nearest first, up to the top of a work tree; each
    // is held open, so that it is the same folder asked and read.
    std::vector<std::pair<std::string, int>> above;
    auto close_all = [&] {
        for (auto& [name, fd] : above)
            close(fd);
    };
    std::string at = absolute;
    bool found = false;
    while (!found && at.size() > 1) {
        at.erase(std::max<size_t>(at.rfind('/'), 1));
        int fd = open(at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            close_all();
            return nullptr;
        }
        above.emplace_back(at, fd);
        found = is_top(fd);
    }
    if (!found) {
        close_all();
        return nullptr;
    }
    std::shared_ptr<const IgnoreLevel> level;
    std::string place;  // of the folder at hand in the work tree
    for (auto f = above.rbegin(); f != above.rend(); ++f) {
        if (f != above.rbegin())
            place += f->first.substr(f->first.rfind('/') + 1) + "/";
        bool top;
        std::vector<UnreadRules> here;
        level = level_of(f->second, level, place, top, here);
        for (UnreadRules& u : here) {
            if (u.name[0] != '/')
                u.name = (f->first == "/" ? "" : f->first) + "/" + u.name;
            unread.push_back(std::move(u));
        }
    }
    close_all();
    path = place + absolute.substr(absolute.rfind('/') + 1) + "/";
    return level;
}
