#include "tests/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

Scratch::Scratch()
{
    std::string pattern = (fs::temp_directory_path() / "kovra-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    for (const auto& entry : fs::directory_iterator(KOVRA_FIXTURES))
        fs::copy(entry.path(), path_ / entry.path().filename(), fs::copy_options::recursive);
}

Scratch::~Scratch()
{
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

void Scratch::write(const std::string& name, const std::string& bytes) const
{
    std::ofstream(file(name), std::ios::binary) << bytes;
}

std::string Scratch::read(const std::string& name) const
{
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool Scratch::exists(const std::string& name) const
{
    struct stat st;
    return lstat(file(name).c_str(), &st) == 0;
}

static std::string slurp_and_remove(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    unlink(path.c_str());
    return bytes.str();
}

RunResult Scratch::run(
    const std::vector<std::string>& args, const std::string& stdout_to, rlim_t address_space) const
{
    RunSetup setup;
    setup.stdout_to = stdout_to;
    setup.address_space = address_space;
    return run(args, setup);
}

static void set_limit(int resource, rlim_t value)
{
    if (value != 0) {
        struct rlimit limit = {value, value};
        setrlimit(resource, &limit);
    }
}

// What a run wrote to a pipe: its bytes when they are few, else its size,
// a hash (FNV-1a) and its first and last few kilobytes.
static std::string drain_digest(int fd)
{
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
    if (size <= 2 * kept)
        return tail;
    tail.erase(0, tail.size() - std::min(tail.size(), kept));
    return head + "\n... " + std::to_string(size) + " bytes, hash " + std::to_string(hash) +
        " ...\n" + tail;
}

static RunResult run_in(
    const std::string& folder, const std::vector<std::string>& args, const RunSetup& setup)
{
    std::string out_path = folder + ".out";
    std::string err_path = folder + ".err";
    const std::string& stdout_to = setup.stdout_to;
    int pipe_ends[2] = {-1, -1};
    if (setup.stdout_digest && pipe2(pipe_ends, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid == 0) {
        int out = setup.stdout_digest ? pipe_ends[1]
                                      : open((stdout_to.empty() ? out_path : stdout_to).c_str(),
                                            O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || chdir(folder.c_str()) != 0)
            _exit(126);
        dup2(out, 1);
        dup2(err, 2);
        dup2(in, 0);
        for (int fd : {out, err, in})
            if (fd > 2)
                close(fd);
        if (setup.stdout_closed)
            close(1);
        set_limit(RLIMIT_AS, setup.address_space);
        set_limit(RLIMIT_FSIZE, setup.file_size);
        set_limit(RLIMIT_NOFILE, setup.open_files);
        signal(SIGXFSZ, SIG_DFL);
        // The test's own KOVRA_MESSAGES never reaches a run: the expected
        // bytes are Shift_JIS unless the setup asks for UTF-8.
        unsetenv("KOVRA_MESSAGES");
        for (const std::string& variable : setup.environment)
            putenv(const_cast<char*>(variable.c_str()));
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(KOVRA_BINARY));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(KOVRA_BINARY, argv.data());
        _exit(127);
    }
    RunResult result;
    if (setup.stdout_digest) {
        close(pipe_ends[1]);
        result.out = drain_digest(pipe_ends[0]);
    }
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) { }
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    if (!setup.stdout_digest)
        result.out = stdout_to.empty() ? slurp_and_remove(out_path) : "";
    result.err = slurp_and_remove(err_path);
    return result;
}

namespace {

bool sets(const RunSetup& setup, std::string_view variable)
{
    for (const std::string& v : setup.environment)
        if (v.starts_with(variable))
            return true;
    return false;
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// A copy of folder at twin, its links into folder turned to point into twin.
void copy_folder(const std::string& folder, const std::string& twin)
{
    fs::copy(folder, twin, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    for (const auto& entry : fs::recursive_directory_iterator(twin)) {
        if (!entry.is_symlink())
            continue;
        std::string target = fs::read_symlink(entry.path()).string();
        if (target.starts_with(folder + "/")) {
            fs::remove(entry.path());
            fs::create_symlink(twin + target.substr(folder.size()), entry.path());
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
        if (entry.is_symlink()) {
            line += "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            line += bytes.str();
        }
        lines.push_back(line);
    }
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
    if (setup.address_space != 0 || setup.open_files != 0 || setup.stdout_digest ||
        sets(setup, "KOVRA_THREADS=") || sets(setup, "LD_PRELOAD="))
        return run_in(path_, args, setup);
    const std::string twin = path_ + ".twin";
    copy_folder(path_, twin);
    RunSetup one = setup;
    one.environment.push_back("KOVRA_THREADS=1");
    RunSetup four = setup;
    four.environment.push_back("KOVRA_THREADS=4");
    if (setup.stdout_to.starts_with(path_ + "/"))
        four.stdout_to = twin + setup.stdout_to.substr(path_.size());
    std::vector<std::string> twin_args;
    for (const std::string& a : args)
        twin_args.push_back(replaced(a, path_, twin));
    RunResult result = run_in(path_, args, one);
    RunResult other = run_in(twin, twin_args, four);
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

std::string dos(std::string_view utf8)
{
    iconv_t cd = iconv_open("SHIFT_JIS", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("no Shift_JIS converter");
    std::string sjis(utf8.size() * 2 + 1, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t in_left = utf8.size();
    char* to = sjis.data();
    size_t to_left = sjis.size();
    if (iconv(cd, &in, &in_left, &to, &to_left) == static_cast<size_t>(-1))
        throw std::runtime_error("text not convertible to Shift_JIS");
    iconv_close(cd);
    sjis.resize(sjis.size() - to_left);
    std::string text;
    for (char c : sjis) {
        if (c == '\n')
            text += '\r';
        text += c;
    }
    return text;
}

std::string shown(const std::string& bytes)
{
    std::string s;
    char hex[8];
    for (unsigned char c : bytes) {
        if (c == '\n') {
            s += "\\n\n";
        } else if (c == '\r') {
            s += "\\r";
        } else if (c == '\t') {
            s += "\\t";
        } else if (c == '\\') {
            s += "\\\\";
        } else if (c < 0x20 || c >= 0x7F) {
            snprintf(hex, sizeof hex, "\\x%02X", c);
            s += hex;
        } else {
            s += static_cast<char>(c);
        }
    }
    return s;
}

std::string usage_bytes()
{
    return dos("[kovra] 複数のファイルから複数の単語を検索し、各々の見つかった位置を表示\n"
               "usage kovra [-option(s)] <file(s)>\n"
               "  -oNAME    出力ファイル指定\n"
               "  --        これより後ろの名前はファイル名\n"
               "  ++        これより後ろの名前は検索単語名\n"
               "  -q        参照の無い単語は表示しない\n"
               "  -n        参照は表示せず見つかった単語のみ出力\n"
               "  -m        見つかった行の内容を保持(たくさんのメモリ必要)\n"
               "  -v-       メッセージ出力off\n"
               "  @RESFILE  レスポンス・ファイル入力\n"
               "\n");
}
