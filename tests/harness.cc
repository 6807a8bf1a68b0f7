/*
 * Runs the kovra binary as a child process in throwaway folders and captures what it writes, its
 * exit status and its peak memory. A Scratch owns one such folder, filled from the fixtures. Its
 * run method goes through run_in, which starts the child with start_kovra, collects output from
 * files beside the folder or from a pipe, and reaps it with wait_for_kovra. Ordinary runs are
 * repeated in a twin folder with another thread count and the two compared. run_cases drives
 * tables of command lines through this, and the byte helpers at the end prepare expected text and
 * make bytes readable.
 */
#include "tests/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "text/shift_jis_for_tests.h"

namespace fs = std::filesystem;

Scratch::Scratch()
{
    std::string pattern = (fs::temp_directory_path() / "kovra-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so pattern holds the real folder name
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    // Tests work on copies, so a run may change or delete a fixture without touching the source
    // tree.
    for (const auto& entry : fs::directory_iterator(KOVRA_FIXTURES))
        fs::copy(entry.path(), path_ / entry.path().filename(), fs::copy_options::recursive);
}

Scratch::~Scratch()
{
    // A test may have taken away the folder's own permissions, and without them its entries can't
    // be listed or removed. Errors go to ignored because a destructor must not throw.
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

void Scratch::write(const std::string& name, const std::string& bytes) const
{
    // A name may contain folders, such as "a/b.txt"; they are made on the way.
    fs::create_directories(fs::path(file(name)).parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a run starts.
    std::ofstream(file(name), std::ios::binary) << bytes;
}

std::string Scratch::read(const std::string& name) const
{
    return file_bytes(file(name));
}

bool Scratch::exists(const std::string& name) const
{
    struct stat st;
    // lstat doesn't follow links, so a link whose target is gone still counts as existing.
    return lstat(file(name).c_str(), &st) == 0;
}

// A file that can't be opened gives an empty string, the same as an empty file; use
// Scratch::exists to tell them apart.
std::string file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

namespace {

// The test's own environment without its KOVRA_ variables and with
// KOVRA_CONFIG empty (no config file of the user's is read), then the
// setup's, each replacing one of the same name; a NAME without "="
// removes it.
std::vector<std::string> environment_for(const RunSetup& setup)
{
    std::vector<std::string> variables;
    for (char** v = environ; *v != nullptr; v++) {
        if (!std::string_view(*v).starts_with("KOVRA_"))
            variables.emplace_back(*v);
    }
    variables.emplace_back("KOVRA_CONFIG=");
    for (const std::string& set : setup.environment) {
        // Without "=", equals is npos and substr takes the whole text. The "=" added to name keeps
        // PATH from also matching PATHEXT. For example, "KOVRA_CONFIG=x" erases the empty entry
        // made above and is then added itself.
        const size_t equals = set.find('=');
        const std::string name = set.substr(0, equals) + "=";
        std::erase_if(variables, [&](const std::string& v) { return v.starts_with(name); });
        if (equals != std::string::npos)
            variables.push_back(set);
    }
    return variables;
}

// The pointers lead into the strings of texts, so texts must outlive them and not change
// meanwhile. The closing null is what execve needs to find the end.
std::vector<char*> pointers_to(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

// The child's own peak is at least this process's, which its memory was
// until exec (vfork).
int wait_for_kovra(pid_t pid, long* peak_kb)
{
    int wstatus = 0;
    struct rusage usage = {};
    // A signal to this process can interrupt the wait, which is then taken up again.
    while (wait4(pid, &wstatus, 0, &usage) < 0 && errno == EINTR) { }
    if (peak_kb != nullptr)
        *peak_kb = usage.ru_maxrss;
    // Death by a signal is reported as shells do it: SIGKILL, number 9, gives 137.
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

namespace {

// An empty value leaves the inherited limit. Soft and hard limit are set alike, so an unprivileged
// kovra can't raise it again.
void set_limit(int resource, std::optional<rlim_t> value)
{
    if (value) {
        const struct rlimit limit = {*value, *value};
        setrlimit(resource, &limit);
    }
}

// The child's part of start_kovra: sets up its streams, folder and limits,
// then becomes kovra.
[[noreturn]] void exec_kovra(const std::string& folder, const RunSetup& setup,
    const std::string& in_path, int stdout_fd, const std::string& out_path,
    const std::string& err_path, const std::vector<std::string>& descriptor_paths,
    char* const* argv, char* const* envp)
{
    // The files are opened before chdir, so relative paths are still resolved from the parent's
    // working folder.
    int in = open(in_path.c_str(), O_RDONLY);
    int out =
        stdout_fd >= 0 ? stdout_fd : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // O_NOCTTY keeps a terminal given as stderr_to from becoming the child's controlling terminal.
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0644);
    // Status 126 means that the preparation failed, 127 further down that exec did. It has to be
    // _exit: exit would run the parent's exit handlers and flush its buffers in the shared memory.
    if (in < 0 || out < 0 || err < 0 || chdir(folder.c_str()) != 0)
        _exit(126);
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
        _exit(126);
    // The streams now sit at 0 to 2, so the originals are closed and kovra doesn't inherit them.
    // The test for fd > 2 spares a descriptor that already landed on one of those numbers.
    for (int fd : {in, out, err})
        if (fd > 2)
            close(fd);
    if (setup.stdout_closed)
        close(1);
    if (!setup.descriptors.empty()) {
        // Closes everything from 3 up, so that kovra starts with no descriptors there but the
        // listed ones. It must precede the opens below, which it would undo. The parent keeps its
        // own, as a vfork child has a separate descriptor table.
        if (syscall(SYS_close_range, 3u, ~0u, 0u) != 0)
            _exit(126);
        // open returns the lowest free number. For a wanted 5 it may give 3, which is then copied
        // to 5 and closed; if 3 itself is wanted, it stays as it is.
        for (size_t k = 0; k < setup.descriptors.size(); k++) {
            const int want = setup.descriptors[k].first;
            int fd = open(descriptor_paths[k].c_str(), O_RDONLY);
            if (fd < 0 || (fd != want && (dup2(fd, want) < 0 || close(fd) != 0)))
                _exit(126);
        }
    }
    // The system calls themselves: the C library's setuid would signal
    // the threads of the parent, whose memory this child shares.
    if (setup.user &&
        (syscall(SYS_setgroups, 0, nullptr) != 0 ||
            syscall(SYS_setgid, setup.group ? *setup.group : *setup.user) != 0 ||
            syscall(SYS_setuid, *setup.user) != 0))
        _exit(126);
    // Set after the descriptors are in place, since a low open_files would make the opens and dup2
    // calls above fail.
    set_limit(RLIMIT_AS, setup.address_space);
    set_limit(RLIMIT_FSIZE, setup.file_size);
    set_limit(RLIMIT_NOFILE, setup.open_files);
    // An ignored signal stays ignored across exec. With the default action restored, writing past
    // file_size ends kovra by signal unless it arranges otherwise itself.
    signal(SIGXFSZ, SIG_DFL);
    // The alarm survives exec, so a kovra that hangs is ended by SIGALRM, number 14, and its
    // status becomes 142 unless it handles the signal.
    if (setup.timeout != 0)
        alarm(setup.timeout);
    execve(KOVRA_BINARY, argv, envp);
    _exit(127);
}

}  // namespace

// With vfork, as posix_spawn does, the child shares this process's memory
// until exec, so starting it costs little however large this process is
// (a fuzzer's is); unlike posix_spawn, the child can set limits of its own
// before exec.  Everything it uses is made before it starts, and it only
// makes system calls.
pid_t start_kovra(const std::string& folder, const std::vector<std::string>& args,
    const RunSetup& setup, int stdout_fd)
{
    // These files lie beside the folder, not in it, so they don't show up in folder_contents.
    // Unlike stdout_to and stderr_to, stdin_from is taken relative to the folder.
    const std::string out_path = setup.stdout_to.empty() ? folder + ".out" : setup.stdout_to;
    const std::string err_path = setup.stderr_to.empty() ? folder + ".err" : setup.stderr_to;
    const std::string in_path =
        setup.stdin_from.empty() ? std::string("/dev/null") : folder + "/" + setup.stdin_from;
    std::vector<std::string> arg_texts = {KOVRA_BINARY};
    arg_texts.insert(arg_texts.end(), args.begin(), args.end());
    std::vector<std::string> env_texts = environment_for(setup);
    std::vector<std::string> descriptor_paths;
    for (const auto& [fd, name] : setup.descriptors)
        descriptor_paths.push_back(folder + "/" + name);
    // Taken only once the texts are complete: adding to those vectors could move the strings and
    // leave the pointers dangling.
    const std::vector<char*> argv = pointers_to(arg_texts);
    const std::vector<char*> envp = pointers_to(env_texts);
    // The parent stands still until the child execs or exits, which is why the child may use these
    // locals and they may be destroyed on return. The caller has to reap the pid.
    pid_t pid = vfork();
    if (pid == 0)
        exec_kovra(folder, setup, in_path, stdout_fd, out_path, err_path, descriptor_paths,
            argv.data(), envp.data());
    if (pid < 0)
        throw std::runtime_error("vfork failed");
    return pid;
}

RunResult Scratch::run(
    const std::vector<std::string>& args, const std::string& stdout_to, rlim_t address_space) const
{
    RunSetup setup;
    setup.stdout_to = stdout_to;
    // Zero means no limit. Leaving address_space unset also lets the run be made twice, which a
    // limit would prevent.
    if (address_space != 0)
        setup.address_space = address_space;
    return run(args, setup);
}

namespace {

// What a run wrote to a pipe: its bytes when they are few, else its size,
// a hash (FNV-1a) and its first and last few kilobytes.
std::string drain_digest(int fd)
{
    // Output of up to 8192 bytes comes back whole. Of 9000 bytes, the first and last 4096 are kept
    // with the size and hash between them. The result depends on the bytes alone, not on how the
    // reads split them.
    constexpr size_t kept = 4096;
    std::string head, tail;
    uint64_t hash = 14695981039346656037u, size = 0;
    std::vector<char> buffer(1 << 16);
    ssize_t got;
    while ((got = read(fd, buffer.data(), buffer.size())) != 0) {
        if (got < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (ssize_t i = 0; i < got; i++)
            hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211u;
        size += got;
        if (head.size() < kept)
            head.append(buffer.data(), std::min<size_t>(got, kept - head.size()));
        tail.append(buffer.data(), got);
        if (tail.size() > 2 * kept)
            tail.erase(0, tail.size() - kept);
    }
    close(fd);
    // Up to this size the tail was never trimmed, so it is the entire output.
    if (size <= 2 * kept)
        return tail;
    tail.erase(0, tail.size() - std::min(tail.size(), kept));
    return head + "\n... " + std::to_string(size) + " bytes, hash " + std::to_string(hash) +
        " ...\n" + tail;
}

RunResult run_in(
    const std::string& folder, const std::vector<std::string>& args, const RunSetup& setup)
{
    RunResult result;
    const std::string out_path = folder + ".out", err_path = folder + ".err";
    if (setup.stdout_digest) {
        int pipe_ends[2];
        // Both pipe ends close at exec, while the copy that dup2 put on descriptor 1 stays open,
        // as dup2 doesn't copy the flag.
        if (pipe2(pipe_ends, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        pid_t pid = start_kovra(folder, args, setup, pipe_ends[1]);
        // While this process held a write end, the reading below would never see the end of the
        // output.
        close(pipe_ends[1]);
        // Read before waiting: a child blocked on a full pipe would never exit, and the wait would
        // not return.
        result.out = drain_digest(pipe_ends[0]);
        result.status = wait_for_kovra(pid, &result.peak_kb);
    } else {
        result.status = wait_for_kovra(start_kovra(folder, args, setup), &result.peak_kb);
        // With stdout_to set, result.out stays empty and the test reads the target itself.
        if (setup.stdout_to.empty())
            result.out = file_bytes(out_path);
    }
    if (setup.stderr_to.empty())
        result.err = file_bytes(err_path);
    unlink(out_path.c_str());
    unlink(err_path.c_str());
    return result;
}

// variable is given with its "=", so a bare KOVRA_THREADS, which removes the variable, doesn't
// count as setting it.
bool sets(const RunSetup& setup, std::string_view variable)
{
    for (const std::string& v : setup.environment)
        if (v.starts_with(variable))
            return true;
    return false;
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text. Turning "/tmp/a" into "/tmp/a.twin" would
    // otherwise find "/tmp/a" again without end. For the same reason from must not be empty.
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// A copy of folder at twin, its links into folder turned to point into
// twin; a FIFO is made anew.
void copy_folder(const std::string& folder, const std::string& twin)
{
    // The second argument gives the new folder the permissions of the old one.
    fs::create_directory(twin, folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const fs::path to = twin / entry.path().lexically_relative(folder);
        // Links are tested first because is_directory and is_fifo follow them, and a link to a
        // folder would be copied as a folder.
        if (entry.is_symlink()) {
            std::string target = fs::read_symlink(entry.path()).string();
            if (target.starts_with(folder + "/"))
                target = twin + target.substr(folder.size());
            fs::create_symlink(target, to);
        } else if (entry.is_directory()) {
            fs::create_directory(to, entry.path());
        } else if (entry.is_fifo()) {
            if (mkfifo(to.c_str(), static_cast<mode_t>(entry.status().permissions())) != 0)
                throw std::runtime_error("mkfifo failed");
        } else {
            fs::copy_file(entry.path(), to);
        }
    }
}

// Every name under folder with what it holds: the bytes of a file, the
// target of a link.
std::string folder_contents(const std::string& folder)
{
    std::vector<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string line = fs::relative(entry.path(), folder).string() + ": ";
        if (entry.is_symlink())
            line += "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            line += file_bytes(entry.path().string());
        lines.push_back(line);
    }
    // Directory order is unspecified and may differ between two equal folders.
    std::sort(lines.begin(), lines.end());
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

}  // namespace

// Every run is made twice, with one thread and with four, each in a folder
// of its own that starts the same: the output, the status and what the
// folder holds afterwards must be the same.  Runs that set the thread
// count, preload a library or limit the address space are made once.
RunResult Scratch::run(const std::vector<std::string>& args, const RunSetup& setup) const
{
    if (setup.address_space || setup.open_files || setup.stdout_digest ||
        sets(setup, "KOVRA_THREADS=") || sets(setup, "LD_PRELOAD="))
        return run_in(path_, args, setup);
    const std::string twin = path_ + ".twin";
    // Copied before the first run, which may change the folder.
    copy_folder(path_, twin);
    RunSetup one = setup;
    one.environment.push_back("KOVRA_THREADS=1");
    RunSetup four = setup;
    // The variables and arguments that name the folder must lead the second run into its twin.
    // stdin_from and the descriptors' names are relative to the folder and need no change.
    for (std::string& variable : four.environment)
        variable = replaced(variable, path_, twin);
    four.environment.push_back("KOVRA_THREADS=4");
    if (setup.stdout_to.starts_with(path_ + "/"))
        four.stdout_to = twin + setup.stdout_to.substr(path_.size());
    std::vector<std::string> twin_args;
    for (const std::string& a : args)
        twin_args.push_back(replaced(a, path_, twin));
    RunResult result = run_in(path_, args, one);
    RunResult other = run_in(twin, twin_args, four);
    // Messages may name the folder, so the twin's path is turned back before comparing. A mismatch
    // is recorded without stopping, so the twin is still removed and the one-thread result
    // returned.
    EXPECT_BYTES(replaced(other.out, twin, path_), result.out) << "with four threads";
    EXPECT_EQ(replaced(other.err, twin, path_), result.err) << "with four threads";
    EXPECT_EQ(other.status, result.status) << "with four threads";
    EXPECT_BYTES(replaced(folder_contents(twin), twin, path_), folder_contents(path_))
        << "with four threads";
    std::error_code ignored;
    fs::permissions(twin, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(twin, ignored);
    return result;
}

TestUser test_user()
{
    TestUser found;
    // Without root, file modes already bind this process, so there is no user to switch to and no
    // why_not to report.
    if (geteuid() != 0)
        return found;
    const char* name = getenv("KOVRA_TEST_USER");
    const passwd* entry = name != nullptr && *name != '\0' ? getpwnam(name) : nullptr;
    if (name == nullptr || *name == '\0')
        found.why_not = "run as root, whom no file mode keeps out, and KOVRA_TEST_USER names "
                        "no user to run as (.ci/run makes one)";
    else if (entry == nullptr)
        found.why_not = std::string("KOVRA_TEST_USER names ") + name + ", who does not exist";
    else if (entry->pw_uid == 0)
        found.why_not = std::string("KOVRA_TEST_USER names ") + name + ", who is root";
    else {
        // The entry is in storage that a later getpwnam may overwrite, so the ids are copied out
        // here. The check above goes by uid, which also turns away a second name for root.
        found.user = entry->pw_uid;
        found.group = entry->pw_gid;
    }
    return found;
}

void run_cases(const std::vector<CliCase>& cases, const Files& files)
{
    for (const CliCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh folder, so nothing one case leaves can affect the next. The files
        // are written over the fixtures and replace one of the same name.
        Scratch dir;
        for (const auto& [name, bytes] : files)
            dir.write(name, bytes);
        RunSetup setup;
        setup.environment = c.environment;
        RunResult r = dir.run(c.args, setup);
        EXPECT_BYTES(r.out, c.out);
        // A case without err leaves the error output unchecked.
        if (c.err) {
            EXPECT_BYTES(r.err, *c.err);
        }
        EXPECT_EQ(r.status, c.status);
        for (const std::string& name : c.absent)
            EXPECT_FALSE(dir.exists(name)) << name;
    }
}

// A "\r" is added before each "\n" even where one stands already, so the text should come with
// bare "\n" line ends.
std::string crlf(std::string_view text)
{
    std::string with_cr;
    for (char c : text) {
        if (c == '\n')
            with_cr += '\r';
        with_cr += c;
    }
    return with_cr;
}

std::string dos(std::string_view utf8)
{
    // Adding "\r" after the conversion is sound because the second byte of a Shift JIS character
    // is never 0x0A.
    return crlf(to_shift_jis(utf8));
}

std::string shown(const std::string& bytes)
{
    std::string s;
    char hex[8];
    for (unsigned char c : bytes) {
        if (c == '\n') {
            // The escape is followed by a real line break, so a long text stays readable line by
            // line.
            s += "\\n\n";
        } else if (c == '\r') {
            s += "\\r";
        } else if (c == '\t') {
            s += "\\t";
        } else if (c == '\\') {
            // Doubled, so that a backslash and an "r" in the bytes can't be taken for a carriage
            // return.
            s += "\\\\";
        } else if (c < 0x20 || c >= 0x7F) {
            // Takes five chars with the closing null. As c is unsigned, a byte such as 0x82 prints
            // as \x82 and isn't sign-extended.
            snprintf(hex, sizeof hex, "\\x%02X", c);
            s += hex;
        } else {
            s += static_cast<char>(c);
        }
    }
    return s;
}

const std::string& usage_utf8()
{
    static const std::string text =
        "[kovra] 複数のファイルから複数の単語を検索し、各々の見つかった位置を表示\n"
        "usage kovra [-option(s)] <file(s)>\n"
        "  -oNAME    出力ファイル指定\n"
        "  --        これより後ろの名前はファイル名\n"
        "  ++        これより後ろの名前は検索単語名\n"
        "  -q        参照の無い単語は表示しない\n"
        "  -n        参照は表示せず見つかった単語のみ出力\n"
        "  -m        見つかった行の内容を保持(たくさんのメモリ必要)\n"
        "  -v-       メッセージ出力off\n"
        "  @RESFILE  レスポンス・ファイル入力\n"
        "\n";
    return text;
}

std::string usage_bytes()
{
    return dos(usage_utf8());
}
