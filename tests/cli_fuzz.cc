// libFuzzer target: runs the built kovra (a sanitizer build) in a child
// process with an argument vector made from the input, in a scratch folder
// holding the test fixtures, and checks the promise every run keeps: exit
// status 0 or 1 (or 2 with -u), never a signal, no sanitizer report on standard error (the
// tool writes its messages to standard output, and only a failure of that
// to standard error), no hang, and, but where standard output fails, the
// bytes, status and files of the same input at another thread count.
//
// Input: one byte per argument, picking a name from the table below; 0xFC
// glues the next pick onto the argument before it (as in -o + a.c, or @ +
// list.rsp); 0xFD takes a length byte and that many bytes as an argument
// of its own (a "/" in it becomes "_"); 0xFA takes a byte that sets KOVRA_THREADS (1 to 4 scanning
// threads); 0xFB takes a byte that sets where standard output goes:
// closed, /dev/full, or a file under a file-size limit of a few bytes.  A
// 0xFF byte ends the arguments; the bytes after it are the contents of
// in.c, and after a second 0xFF those of list.rsp.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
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
    "-x3", "-x4", "-x5", "-x-2", "-x65539", "-xabc", "-o", "-oout.txt", "-o.", "-z", "-quiet", "-g",
    "-u", "--help", "--version",
    // Response files.
    "@list.rsp", "@missing.rsp", "@", "@dir.c",
    // Every option of the table, and turned off (on-off options) or with a
    // "-" glued to it.
#define KOVRA_OPTION(name, value, handler, completion, listed, synopsis, utf8, english)            \
    name, name "-",
#include "driver/option_list.h"
#undef KOVRA_OPTION
};

constexpr unsigned char thread_setting = 0xFA, output_setting = 0xFB, glue = 0xFC, literal = 0xFD,
                        end_of_args = 0xFF;
constexpr size_t max_args = 64;
constexpr unsigned timeout_seconds = 10;

enum class Output { null, closed, full, limited_file };

struct Input {
    std::vector<std::string> args;
    std::string in_c, list_rsp;
    Output output = Output::null;
    rlim_t file_size_limit = 0;  // for Output::limited_file
    std::string threads;  // KOVRA_THREADS; empty for the default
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
            std::string arg(reinterpret_cast<const char*>(data + i), n);
            // Only the table names paths, so that no run reaches (or, in
            // layout 4, writes) a file outside the scratch folder.
            std::replace(arg.begin(), arg.end(), '/', '_');
            input.args.push_back(arg);
            i += n;
        } else if (b == thread_setting && i < size) {
            input.threads = std::to_string(1 + data[i++] % 4);
        } else if (b == output_setting && i < size) {
            unsigned char setting = data[i++];
            input.output = static_cast<Output>(1 + setting % 3);
            input.file_size_limit = setting / 3 * 8;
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

// How the input says the run starts: standard output and the thread count.
RunSetup setup_for(const Input& input)
{
    RunSetup setup;
    // Output::null: into the folder's .out file, to compare the bytes.
    if (input.output == Output::closed)
        setup.stdout_closed = true;
    else if (input.output == Output::full)
        setup.stdout_to = "/dev/full";
    else
        setup.file_size = input.file_size_limit;  // into the folder's .out file
    setup.environment = {"ASAN_OPTIONS=exitcode=86:detect_leaks=1",
        "UBSAN_OPTIONS=halt_on_error=1:exitcode=87:print_stacktrace=1"};
    if (!input.threads.empty())
        setup.environment.push_back("KOVRA_THREADS=" + input.threads);
    return setup;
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

// Whether -u may be among the options, on the command line or in the
// list: its messages go to standard error.
bool may_take_unix_conventions(const Input& input)
{
    for (const std::string& a : input.args) {
        if (a.starts_with("-u") || a.starts_with("-U"))
            return true;
    }
    return input.list_rsp.find("-u") != std::string::npos ||
        input.list_rsp.find("-U") != std::string::npos;
}

void report_and_abort(const Input& input, const std::string& what, const std::string& err)
{
    const char* outputs[] = {"/dev/null", "closed", "/dev/full", "a file"};
    fprintf(stderr, "kovra %s; standard output %s", what.c_str(),
        outputs[static_cast<int>(input.output)]);
    if (input.output == Output::limited_file)
        fprintf(stderr, " of at most %lu bytes", static_cast<unsigned long>(input.file_size_limit));
    if (!input.threads.empty())
        fprintf(stderr, "; KOVRA_THREADS=%s", input.threads.c_str());
    fprintf(stderr, "; arguments:");
    for (const std::string& a : input.args)
        fprintf(stderr, " [%s]", shown(a).c_str());
    fprintf(stderr, "\nstandard error:\n%s\n", err.c_str());
    abort();
}

// Every file under folder with its bytes, in name order.
std::string folder_contents(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && !entry.is_symlink())
            files.push_back(std::filesystem::relative(entry.path(), folder).string() + ": " +
                file_bytes(entry.path().string()));
    std::sort(files.begin(), files.end());
    std::string all;
    for (const std::string& f : files)
        all += f + "\n";
    return all;
}

// What a run leaves: its status, standard output and error, the folder.
struct Outcome {
    bool in_time;
    int status;
    std::string out, err, folder;
};

Outcome run_once(const Input& input)
{
    Scratch dir;
    set_up(dir, input);
    Outcome o;
    o.in_time = wait_in_time(start_kovra(dir.path(), input.args, setup_for(input)), o.status);
    o.err = file_bytes(dir.path() + ".err");
    o.out = file_bytes(dir.path() + ".out");
    o.folder = folder_contents(dir.path());
    unlink((dir.path() + ".err").c_str());
    unlink((dir.path() + ".out").c_str());
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input input = parse(data, size);
    Outcome first = run_once(input);
    int status = first.status;
    const std::string& err = first.err;
    bool in_time = first.in_time;
    if (!in_time)
        report_and_abort(input, "took longer than " + std::to_string(timeout_seconds) + " s", err);
    if (WIFSIGNALED(status))
        report_and_abort(input, "died by signal " + std::to_string(WTERMSIG(status)), err);
    int code = WEXITSTATUS(status);
    // With -u, grep's 2 for an error.
    if (code != 0 && code != 1 && !(code == 2 && may_take_unix_conventions(input)))
        report_and_abort(input, "ended with status " + std::to_string(code), err);
    // Standard error takes the message about a failed standard output, and
    // with -u every message; any other text there is a sanitizer's.
    bool messages_on_err = input.output != Output::null || may_take_unix_conventions(input);
    if (!messages_on_err ? !err.empty()
                         : err.find("Sanitizer") != std::string::npos ||
                err.find("runtime error") != std::string::npos)
        report_and_abort(input, "wrote to standard error", err);
    // One thread is the reference for every count: the same input at
    // another gives the same bytes, status and files.
    if (input.output == Output::closed || input.output == Output::full)
        return 0;
    Input other = input;
    other.threads = input.threads == "1" ? "3" : "1";
    Outcome second = run_once(other);
    if (second.status != first.status || second.out != first.out || second.err != first.err ||
        second.folder != first.folder)
        report_and_abort(input,
            "gave other results with KOVRA_THREADS=" + other.threads + " (status " +
                std::to_string(WEXITSTATUS(second.status)) + ", " +
                std::to_string(second.out.size()) + " bytes out, against " +
                std::to_string(first.out.size()) + ")",
            second.err);
    return 0;
}
