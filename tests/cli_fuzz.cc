// libFuzzer target: runs the built kovra (a sanitizer build) in a child
// process with an argument vector made from the input, in a scratch folder
// holding the test fixtures, and checks the promise every run keeps: exit
// status 0 or 1, never a signal, nothing on standard error (the tool
// writes all its messages to standard output, so anything there is a
// sanitizer report), and no hang.
//
// Input: one byte per argument, picking a name from the table below; 0xFC
// glues the next pick onto the argument before it (as in -o + a.c, or @ +
// list.rsp); 0xFD takes a length byte and that many bytes as an argument
// of its own.  A 0xFF byte ends the arguments; the bytes after it are the
// contents of in.c, and after a second 0xFF those of list.rsp.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/harness.h"

namespace {

const std::vector<std::string> names = {
    // Inputs: fixtures, a missing file, a folder, files in folders.
    "a.c", "b.c", "ctrlz.c", "tail.c", "words.c", "in.c", "missing.c", "dir.c", "sub/s.c",
    "v1.\xE3\x81\x82/readme", "x.\x95\x5C", ".", "",
    // Words.
    "main", "foo", "int", "x", "_", "return", "helper", "foo_bar2", "Zeta", "1st",
    "\x83"
    "ABC",
    // Mode switches and options.
    "--", "++", "-", "-?", "-q", "-Q", "-n", "-m", "-m-", "-v", "-v-", "-x", "-x0", "-x1", "-x2",
    "-x3", "-x4", "-x5", "-x-2", "-x65539", "-xabc", "-o", "-oout.txt", "-o.", "-z", "-quiet",
    // Response files, and pieces to glue onto.
    "@list.rsp", "@missing.rsp", "@", "@dir.c", "-o", "@"};

constexpr unsigned char glue = 0xFC, literal = 0xFD, end_of_args = 0xFF;
constexpr size_t max_args = 64;
constexpr unsigned timeout_seconds = 10;

struct Input {
    std::vector<std::string> args;
    std::string in_c, list_rsp;
};

Input parse(const uint8_t* data, size_t size)
{
    Input input;
    size_t i = 0;
    while (i < size && data[i] != end_of_args && input.args.size() < max_args) {
        unsigned char b = data[i++];
        if (b == literal) {
            size_t n = i < size ? data[i++] : 0;
            n = std::min(n, size - i);
            input.args.emplace_back(reinterpret_cast<const char*>(data + i), n);
            i += n;
        } else if (b == glue && i < size && !input.args.empty()) {
            input.args.back() += names[data[i++] % names.size()];
        } else {
            input.args.push_back(names[b % names.size()]);
        }
    }
    std::string rest(
        reinterpret_cast<const char*>(data) + std::min(i + 1, size), size - std::min(i + 1, size));
    size_t split = rest.find(static_cast<char>(end_of_args));
    input.in_c = rest.substr(0, split);
    if (split != std::string::npos)
        input.list_rsp = rest.substr(split + 1);
    return input;
}

void set_up(const Scratch& dir, const Input& input)
{
    dir.write("in.c", input.in_c);
    dir.write("list.rsp", input.list_rsp);
    for (const char* folder : {"dir.c", "sub", "v1.\xE3\x81\x82"})
        mkdir(dir.file(folder).c_str(), 0755);
    dir.write("sub/s.c", "int main;\n");
    dir.write("v1.\xE3\x81\x82/readme", "foo main\r\n");
    dir.write("x.\x95\x5C", "foo\n");
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Starts kovra in the folder, standard input and output on /dev/null and
// standard error into err_path.  posix_spawn, as it need not copy the
// fuzzer's large address space the way fork does.
pid_t spawn_kovra(
    const Scratch& dir, const std::vector<std::string>& args, const std::string& err_path)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(
        &actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(KOVRA_BINARY));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    char* env[] = {const_cast<char*>("ASAN_OPTIONS=exitcode=86:detect_leaks=1"),
        const_cast<char*>("UBSAN_OPTIONS=halt_on_error=1:exitcode=87:print_stacktrace=1"), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, KOVRA_BINARY, &actions, nullptr, argv.data(), env) != 0)
        abort();
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for the child; kills it and returns false when it takes longer
// than the timeout.
bool wait_in_time(pid_t pid, int& status)
{
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0)
        abort();
    struct pollfd ready = {pidfd, POLLIN, 0};
    int polled;
    while ((polled = poll(&ready, 1, timeout_seconds * 1000)) < 0 && errno == EINTR) { }
    close(pidfd);
    if (polled == 0)
        kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            abort();
    }
    return polled != 0;
}

void report_and_abort(const Input& input, const std::string& what, const std::string& err)
{
    fprintf(stderr, "kovra %s; arguments:", what.c_str());
    for (const std::string& a : input.args)
        fprintf(stderr, " [%s]", shown(a).c_str());
    fprintf(stderr, "\nstandard error:\n%s\n", err.c_str());
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input input = parse(data, size);
    Scratch dir;
    set_up(dir, input);
    std::string err_path = dir.path() + ".err";
    int status = 0;
    bool in_time = wait_in_time(spawn_kovra(dir, input.args, err_path), status);
    std::string err = read_file(err_path);
    unlink(err_path.c_str());
    if (!in_time)
        report_and_abort(input, "took longer than " + std::to_string(timeout_seconds) + " s", err);
    if (WIFSIGNALED(status))
        report_and_abort(input, "died by signal " + std::to_string(WTERMSIG(status)), err);
    int code = WEXITSTATUS(status);
    if (code != 0 && code != 1)
        report_and_abort(input, "ended with status " + std::to_string(code), err);
    if (!err.empty())
        report_and_abort(input, "wrote to standard error", err);
    return 0;
}
