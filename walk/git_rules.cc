#include "walk/git_rules.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A rules file larger than this is taken as holding none.
constexpr off_t largest_rules_file = 16 << 20;

// The bytes of the regular file name, relative to the folder open as at
// (AT_FDCWD: the current folder); empty when it cannot be read.
std::string read_file_at(int at, const std::string& name)
{
    if (name.empty())
        return {};
    int fd = openat(at, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return {};
    struct stat st;
    std::string bytes;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= largest_rules_file) {
        bytes.resize(static_cast<size_t>(st.st_size));
        ssize_t got = pread(fd, bytes.data(), bytes.size(), 0);
        bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    close(fd);
    return bytes;
}

// A .gitignore is read only when it is no link, as git reads it.
std::string read_gitignore_at(int at)
{
    struct stat st;
    if (fstatat(at, ".gitignore", &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return {};
    return read_file_at(at, ".gitignore");
}

std::string home_path(const char* rest)
{
    const char* home = getenv("HOME");
    return home != nullptr && *home != '\0' ? std::string(home) + rest : std::string();
}

std::string config_home()
{
    const char* xdg = getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && *xdg != '\0')
        return xdg;
    return home_path("/.config");
}

// "~/" at the start is the home folder, as git takes it.
std::string expanded(const std::string& name)
{
    if (name.starts_with("~/"))
        return home_path(name.c_str() + 1);
    return name;
}

// The repository of the work tree whose top is open as top: ".git", or
// the folder a ".git" file names ("gitdir: PATH"); relative to top when
// it is relative.  The common folder of a linked work tree holds its
// info/exclude and config.
std::string repository_of(int top)
{
    std::string gitdir = ".git";
    struct stat st;
    if (fstatat(top, ".git", &st, 0) == 0 && S_ISREG(st.st_mode)) {
        std::string link = read_file_at(top, ".git");
        if (!link.starts_with("gitdir:"))
            return {};
        size_t end = link.find_first_of("\r\n");
        gitdir = link.substr(7, end == std::string::npos ? std::string::npos : end - 7);
        while (!gitdir.empty() && gitdir.front() == ' ')
            gitdir.erase(0, 1);
    }
    std::string common = read_file_at(top, gitdir + "/commondir");
    if (!common.empty()) {
        common.erase(common.find_last_not_of("\r\n") + 1);
        return common.front() == '/' ? common : gitdir + "/" + common;
    }
    return gitdir;
}

}  // namespace

GitRules::GitRules()
{
    // The later config wins, as git reads them.
    for (const std::string& config : {config_home() + "/git/config", home_path("/.gitconfig")}) {
        std::string value = excludes_file_of_config(read_file_at(AT_FDCWD, config));
        if (!value.empty())
            user_excludes_ = expanded(value);
    }
    if (user_excludes_.empty() && !config_home().empty())
        user_excludes_ = config_home() + "/git/ignore";
}

std::shared_ptr<const IgnoreLevel> GitRules::level_of(int fd,
    const std::shared_ptr<const IgnoreLevel>& parent, const std::string& path, bool& top) const
{
    struct stat st;
    top = fstatat(fd, ".git", &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode));
    if (!top) {
        if (parent == nullptr)
            return nullptr;
        std::string own = read_gitignore_at(fd);
        if (own.empty())
            return parent;
        auto level = std::make_shared<IgnoreLevel>();
        level->parent = parent;
        level->lists.emplace_back(own, path);
        return level;
    }
    auto level = std::make_shared<IgnoreLevel>();
    level->lists.emplace_back(read_gitignore_at(fd), "");
    std::string repository = repository_of(fd);
    if (!repository.empty()) {
        const int at = repository.front() == '/' ? AT_FDCWD : fd;
        level->lists.emplace_back(read_file_at(at, repository + "/info/exclude"), "");
        std::string own = excludes_file_of_config(read_file_at(at, repository + "/config"));
        std::string excludes = own.empty() ? user_excludes_ : expanded(own);
        level->lists.emplace_back(read_file_at(AT_FDCWD, excludes), "");
    }
    return level;
}

std::shared_ptr<const IgnoreLevel> GitRules::level_above(
    const char* folder, std::string& path) const
{
    path.clear();
    char* real = realpath(folder, nullptr);
    if (real == nullptr)
        return nullptr;
    std::string absolute = real;
    free(real);
    // The folders above, nearest first, up to the top of a work tree.
    std::vector<std::string> above;
    std::string at = absolute;
    bool found = false;
    while (!found && at.size() > 1) {
        at.erase(std::max<size_t>(at.rfind('/'), 1));
        above.push_back(at);
        struct stat st;
        found = lstat((at + "/.git").c_str(), &st) == 0;
    }
    if (!found)
        return nullptr;
    std::shared_ptr<const IgnoreLevel> level;
    std::string place;  // of the folder at hand in the work tree
    for (auto f = above.rbegin(); f != above.rend(); ++f) {
        if (f != above.rbegin())
            place += f->substr(f->rfind('/') + 1) + "/";
        int fd = open(f->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        bool top;
        level = level_of(fd, level, place, top);
        close(fd);
    }
    path = place + absolute.substr(absolute.rfind('/') + 1) + "/";
    return level;
}
