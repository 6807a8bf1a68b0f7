// Whole-program runs over many small generated files: every thread count
// gives the bytes of the one-thread run, in every layout.
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <random>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness.h"

namespace {

const char* const vocabulary[] = {"main", "foo", "bar_1", "x", "Zeta", "int", "_", "q9"};

// A file of random lines: words, numbers, punctuation, high bytes; some
// files use CR LF, some end early at a Ctrl-Z, some are empty.
std::string random_file(std::mt19937& rng)
{
    if (rng() % 10 == 0)
        return "";
    bool crlf = rng() % 3 == 0;
    std::string text;
    size_t lines = rng() % 40;
    for (size_t l = 0; l < lines; l++) {
        size_t tokens = rng() % 8;
        for (size_t t = 0; t < tokens; t++) {
            switch (rng() % 6) {
            case 0:
                text += "123";
                break;
            case 1:
                text += "\x83\x41";
                break;
            case 2:
                text += " = ";
                break;
            default:
                text += vocabulary[rng() % 8];
            }
            text += rng() % 2 ? " " : "(";
        }
        text += crlf ? "\r\n" : "\n";
        if (rng() % 200 == 0)
            text += "\x1A"
                    "main after the end\n";
    }
    return text;
}

// Runs args in dir with each thread count: every run must end with status
// and give the bytes of the first, on standard output and in what
// left_behind() reads back afterwards.  Returns the first run's output.
std::string same_at_thread_counts(
    const Scratch& dir, const std::vector<std::string>& args,
    std::initializer_list<const char*> counts, int status,
    const std::function<std::string()>& left_behind = [] { return std::string(); },
    const TestUser& as = {})
{
    std::string first_out;
    std::string first_left;
    bool first = true;
    for (const char* threads : counts) {
        std::string trace = "threads ";
        trace += threads;
        for (const std::string& a : args)
            trace += " " + a;
        SCOPED_TRACE(trace);
        RunSetup setup;
        setup.environment = {std::string("KOVRA_THREADS=") + threads};
        setup.user = as.user;
        setup.group = as.group;
        RunResult r = dir.run(args, setup);
        EXPECT_EQ(r.status, status);
        std::string left = left_behind();
        if (first) {
            first_out = r.out;
            first_left = left;
            first = false;
        } else {
            // Not EXPECT_BYTES: a difference in a large report is shown
            // too large to read.
            EXPECT_TRUE(r.out == first_out) << "standard output differs";
            EXPECT_TRUE(left == first_left) << "the files written differ";
        }
    }
    return first_out;
}

TEST(Parallel, EveryThreadCountGivesTheOneThreadBytes)
{
    std::mt19937 rng(2024);
    Scratch dir;
    std::vector<std::string> names;
    for (int i = 0; i < 300; i++) {
        std::string name = "f";
        name += std::to_string(i);
        name += i % 5 == 0 ? ".h" : ".c";
        dir.write(name, random_file(rng));
        names.push_back(name);
    }
    // Some names twice, and a file that is no regular file.
    std::string list = "--";
    for (int i = 0; i < 330; i++) {
        list += ' ';
        list += i == 150 ? std::string("/dev/null") : names[rng() % names.size()];
    }
    dir.write("files.rsp", list + "\n");
    const std::vector<std::vector<std::string>> option_sets = {
        {}, {"-m"}, {"-x1"}, {"-x1", "-m"}, {"-x2"}, {"-x3"}, {"-x4"}, {"-n"}, {"-q", "-m"}};
    for (const std::vector<std::string>& options : option_sets) {
        std::vector<std::string> args = options;
        for (const char* w : {"main", "bar_1", "Zeta", "absent", "q9", "1x"})
            if (rng() % 4 != 0)
                args.push_back(w);
        args.push_back("@files.rsp");
        // Layout 4 writes its reports beside the inputs: compare two.
        same_at_thread_counts(dir, args, {"1", "2", "3", "8"}, 0,
            [&] { return dir.read("f7.___") + dir.read("f10.___"); });
    }
}

// A report large enough to be formatted in parts on several threads, in
// every layout: the parts come out whole and in order.
TEST(Parallel, ALargeReportFormattedInPartsGivesTheOneThreadBytes)
{
    Scratch dir;
    std::string text;
    for (int i = 0; i < 10000; i++)
        text += i % 3 ? "foo bar foo;\n" : "bar\r\n";
    for (const char* name : {"one.c", "two.c", "three.c"})
        dir.write(name, text);
    const std::vector<std::vector<std::string>> option_sets = {
        {"-x0"}, {"-x0", "-m"}, {"-x1"}, {"-x1", "-m"}, {"-x2"}, {"-n"}, {"-g"}, {"-g", "-m"}};
    for (const std::vector<std::string>& options : option_sets) {
        std::vector<std::string> args = options;
        for (const char* a :
            {"-v-", "bar", "baz", "foo", "--", "one.c", "two.c", "three.c", "two.c"})
            args.push_back(a);
        std::string first = same_at_thread_counts(dir, args, {"1", "3", "8"}, 0);
        if (options[0] != "-n") {
            EXPECT_GT(first.size(), 1000000u / 2);
        }
    }
}

// Files prefix0.c to prefix<count-1>.c, each holding "main", and the
// response file list.rsp naming them all after "--".
void write_files_and_list(const Scratch& dir, const char* prefix, int count)
{
    std::string list = "--";
    for (int i = 0; i < count; i++) {
        std::string name = prefix;
        name += std::to_string(i);
        name += ".c";
        dir.write(name, "main\n");
        list += ' ';
        list += name;
    }
    dir.write("list.rsp", list + "\n");
}

// A missing file, a folder and a file that cannot be read, in the middle
// of a long list: the progress lines up to it, then its message.
TEST(Parallel, AFailureInTheMiddleGivesTheOneThreadOutput)
{
    // The file that cannot be read needs a user whom its mode keeps out.
    const TestUser user = test_user();
    Scratch dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    write_files_and_list(dir, "g", 200);
    dir.write("secret.c", "main\n");
    chmod(dir.file("secret.c").c_str(), 0);
    mkdir(dir.file("folder.c").c_str(), 0755);
    for (const char* bad : {"missing.c", "folder.c", "secret.c"}) {
        std::vector<std::string> args = {"main", "@list.rsp", bad, "@list.rsp"};
        if (std::string(bad) == "secret.c" && !user.why_not.empty())
            GTEST_SKIP() << "secret.c: " << user.why_not;
        std::string first = same_at_thread_counts(
            dir, args, {"1", "2", "8"}, 1, [] { return std::string(); }, user);
        std::string progress = "[";
        progress += bad;
        progress += "]\r\n";
        EXPECT_NE(first.find(progress), std::string::npos);
        EXPECT_EQ(first.find("g0.c]\r\n", first.find(bad)), std::string::npos);
    }
}

// The look for an -o name among the inputs (files and response files) is
// shared out between the threads in a long list; it still refuses, before
// anything is written.
TEST(Parallel, AnOutputAmongManyInputsIsRefusedAtEveryThreadCount)
{
    Scratch dir;
    write_files_and_list(dir, "h", 700);
    std::string out = same_at_thread_counts(dir, {"-o./h650.c", "main", "@list.rsp"},
        {"1", "2", "8"}, 1, [&] { return dir.read("h650.c"); });
    EXPECT_BYTES(out, dos("出力ファイル ./h650.c は入力ファイルです\n"));
    EXPECT_EQ(dir.read("h650.c"), "main\n");
    // The response file is an input too, looked at with the others.
    const std::string list = dir.read("list.rsp");
    out = same_at_thread_counts(dir, {"-o./list.rsp", "main", "@list.rsp"}, {"1", "2", "8"}, 1,
        [&] { return dir.read("list.rsp"); });
    EXPECT_BYTES(out, dos("出力ファイル ./list.rsp は入力ファイルです\n"));
    EXPECT_EQ(dir.read("list.rsp"), list);
    // Without the clash the run goes through.
    same_at_thread_counts(dir, {"-v-", "-oreport.txt", "main", "@list.rsp"}, {"1", "8"}, 0,
        [&] { return dir.read("report.txt"); });
}

TEST(Parallel, AThreadCountThatIsNoWholeNumberFrom1To1024IsRefused)
{
    Scratch dir;
    for (const char* value : {"0", "1025", "-1", "+2", "2x", "", " 2", "99999999999999999999"}) {
        SCOPED_TRACE(std::string("KOVRA_THREADS=") + value);
        RunSetup setup;
        setup.environment = {std::string("KOVRA_THREADS=") + value};
        RunResult r = dir.run({"main", "--", "a.c"}, setup);
        EXPECT_BYTES(r.out,
            dos("環境変数 KOVRA_THREADS の値 ") + value +
                dos(" は 1 から 1024 までの整数ではありません\n"));
        EXPECT_EQ(r.status, 1);
    }
    for (const char* value : {"1", "1024", "007"}) {
        RunSetup setup;
        setup.environment = {std::string("KOVRA_THREADS=") + value};
        RunResult r = dir.run({"-v-", "main", "--", "a.c"}, setup);
        EXPECT_EQ(r.status, 0) << value;
    }
}

// Each thread's own allocator arena reserves a large piece of the address
// space up front: eight workers used to run out of memory, depending on
// where the pieces fell, under limits that one thread's run fits in twice
// over and more.
TEST(Parallel, WorkersUnderAnAddressSpaceLimitDoNotRunOutOfMemory)
{
#ifdef KOVRA_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#else
    Scratch dir;
    std::string text;
    for (int i = 0; i < 50000; i++)
        text += "foo\n";
    std::vector<std::string> args = {"-x1", "-v-", "foo", "--"};
    for (int i = 0; i < 32; i++) {
        std::string name = std::to_string(i);
        name += ".c";
        dir.write(name, text);
        args.push_back(name);
    }
    RunSetup setup;
    setup.address_space = rlim_t{200} << 20;
    setup.environment = {"KOVRA_THREADS=1"};
    RunResult one = dir.run(args, setup);
    ASSERT_EQ(one.status, 0);
    setup.environment = {"KOVRA_THREADS=8"};
    for (rlim_t mb = 200; mb <= 500; mb += 25) {
        SCOPED_TRACE(std::to_string(mb) + " MB");
        setup.address_space = mb << 20;
        RunResult r = dir.run(args, setup);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.out == one.out) << "standard output differs";
    }
#endif
}

// Waits until the file at path has been closed after reading count times,
// or a few seconds have passed.
[[maybe_unused]] void wait_for_reads(int watch, int count)
{
    char events[4096];
    for (int seen = 0; seen < count;) {
        struct pollfd ready = {watch, POLLIN, 0};
        if (poll(&ready, 1, 20000) <= 0)
            return;
        ssize_t got = read(watch, events, sizeof events);
        for (ssize_t at = 0; at < got;) {
            auto* event = reinterpret_cast<const inotify_event*>(events + at);
            seen += (event->mask & IN_CLOSE_NOWRITE) != 0;
            at += sizeof(inotify_event) + event->len;
        }
    }
}

// While the merge waits (here for a pipe whose writer waits until the
// workers have read ten files ahead), the workers go on, but what they
// hold for it stays within a budget instead of growing with every file
// they scan ahead: 100 files of 200,000 occurrences would hold about
// 480 MB.
TEST(Parallel, WorkersWaitingForTheMergeHoldBoundedMemory)
{
#ifdef KOVRA_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#else
    Scratch dir;
    std::string text;
    for (int i = 0; i < 25000; i++)
        text += "foo foo foo foo foo foo foo foo\n";
    dir.write("big.c", text);
    ASSERT_EQ(mkfifo(dir.file("slow").c_str(), 0600), 0);
    std::vector<std::string> args = {"-n", "-v-", "foo", "--", "slow"};
    for (int i = 0; i < 100; i++)
        args.push_back("big.c");
    int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.file("big.c").c_str(), IN_CLOSE_NOWRITE), 0);
    pid_t writer = fork();
    if (writer == 0) {
        int fd = open(dir.file("slow").c_str(), O_WRONLY);
        wait_for_reads(watch, 10);
        _exit(fd >= 0 && write(fd, "foo\n", 4) == 4 ? 0 : 1);
    }
    close(watch);
    RunSetup setup;
    setup.address_space = rlim_t{450} << 20;
    setup.environment = {"KOVRA_THREADS=4"};
    RunResult r = dir.run(args, setup);
    int status = 0;
    waitpid(writer, &status, 0);
    EXPECT_BYTES(r.out, "foo\r\n");
    EXPECT_EQ(r.status, 0);
#endif
}

// A layout-1 line of the report of "main" found at line in name, the
// names in a column of width.
std::string flat_line(const std::string& name, size_t width, int line)
{
    std::string text = name + std::string(width - name.size(), ' ') + "\t";
    const std::string number = std::to_string(line);
    return text + std::string(6 - number.size(), ' ') + number + " : main\r\n";
}

// Names that stand for a descriptor (/dev/fd/N, /proc/self/fd/N,
// /dev/stdin, a link to one) among many files: each reads what the run
// was given on that descriptor, at every thread count.  A worker opened
// them ahead of their turn, when what a descriptor holds depends on the
// moment; and on one thread /dev/fd/N read a file the run itself held
// open.  They are read at their turn, as a FIFO is, and a descriptor the
// run opened itself is none of its inputs.
TEST(Parallel, ANameThatStandsForADescriptorReadsWhatTheRunWasGiven)
{
    Scratch dir;
    std::vector<std::string> names;
    for (int i = 0; i < 60; i++) {
        names.push_back(std::string("f").append(std::to_string(i)).append(".c"));
        dir.write(names.back(), "main\n");
    }
    dir.write("given.c", "\n\nmain\n");
    dir.write("stdin.c", "\nmain\n");
    ASSERT_EQ(symlink("/dev/fd/3", dir.file("link").c_str()), 0);
    const std::vector<std::pair<std::string, int>> standing = {{"/dev/fd/3", 3},
        {"/proc/self/fd/3", 3}, {"link", 3}, {"/dev/stdin", 2}, {"/proc/thread-self/fd/0", 2}};
    std::vector<std::string> args = {"-x1", "-v-", "main", "--"};
    std::string want;
    const size_t width = std::string("/proc/thread-self/fd/0").size();
    for (size_t i = 0; i < names.size(); i++) {
        args.push_back(names[i]);
        want += flat_line(names[i], width, 1);
        if (i % 12 == 11) {
            const auto& [name, line] = standing[i / 12];
            args.push_back(name);
            want += flat_line(name, width, line);
        }
    }
    for (const char* threads : {"1", "2", "3", "4", "8", "15"}) {
        SCOPED_TRACE(std::string("threads ") + threads);
        RunSetup setup;
        setup.environment = {std::string("KOVRA_THREADS=") + threads};
        setup.descriptors = {{3, "given.c"}};
        setup.stdin_from = "stdin.c";
        RunResult r = dir.run(args, setup);
        EXPECT_BYTES(r.out, want);
        EXPECT_EQ(r.status, 0);
    }
}

TEST(Parallel, ADescriptorTheRunWasNotGivenCannotBeOpened)
{
    Scratch dir;
    std::vector<std::string> args = {"-x1", "-v-", "main", "--"};
    for (int i = 0; i < 40; i++) {
        args.push_back(std::string("f").append(std::to_string(i)).append(".c"));
        dir.write(args.back(), "main\n");
    }
    dir.write("given.c", "main\n");
    // 4 and 5 are where one thread held the file before; 9 is no one's.
    for (const char* name : {"/dev/fd/4", "/dev/fd/5", "/proc/self/fd/9"}) {
        std::vector<std::string> with = args;
        with.insert(with.begin() + 24, name);
        for (const char* threads : {"1", "2", "3", "4", "8", "15"}) {
            SCOPED_TRACE(std::string(name) + ", threads " + threads);
            RunSetup setup;
            setup.environment = {std::string("KOVRA_THREADS=") + threads};
            setup.descriptors = {{3, "given.c"}};
            RunResult r = dir.run(with, setup);
            EXPECT_BYTES(r.out, dos("ファイル " + std::string(name) + " をオープンできません\n"));
            EXPECT_EQ(r.status, 1);
        }
    }
}

}  // namespace
