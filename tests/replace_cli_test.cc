// Whole-program runs that end before their report is whole: killed by a
// signal in the middle of it, out of memory, past the file-size limit.
// The -o file and the layout-4 reports the user had before stay byte for
// byte, and the run leaves no file of its own in the folder.  Each at one
// thread and at four.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness.h"

namespace {

const char* const thread_counts[] = {"KOVRA_THREADS=1", "KOVRA_THREADS=4"};

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Starts kovra in folder with every signal at its default action but
// ignored (when not 0), output and messages thrown away, traced: it stops
// before its first instruction, for trace_to_report to follow.
pid_t start_traced(const std::string& folder, const std::vector<std::string>& args,
    const std::string& threads, int ignored)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(KOVRA_BINARY));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        if (null < 0 || chdir(folder.c_str()) != 0)
            _exit(126);
        for (int fd = 0; fd <= 2; fd++)
            dup2(null, fd);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s : {SIGHUP, SIGINT, SIGPIPE, SIGTERM, SIGALRM, SIGQUIT, SIGUSR1, SIGXCPU})
            signal(s, s == ignored ? SIG_IGN : SIG_DFL);
        // SIGQUIT and SIGXCPU would leave a core file in the folder.
        const struct rlimit no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        putenv(const_cast<char*>(threads.c_str()));
        // No config file of the user's is read.
        setenv("KOVRA_CONFIG", "", 1);
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(125);
        execv(KOVRA_BINARY, argv.data());
        _exit(127);
    }
    return pid;
}

// Follows the main thread of a traced run from one system call to the
// next until it is about to write while writing(), and leaves it stopped
// there: true.  False (the run reaped, its wait status in status) when
// the run ended first.  Signals the run receives meanwhile are passed on.
bool trace_to_report(pid_t pid, const std::function<bool()>& writing, int& status)
{
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status))
        return false;
    ptrace(PTRACE_SETOPTIONS, pid, nullptr,
        reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    int pass_on = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(pass_on)) != 0)
            return false;
        pass_on = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status))
            return false;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pass_on = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info call = {};
        ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof call), &call);
        if (call.op == PTRACE_SYSCALL_INFO_ENTRY && call.entry.nr == SYS_write && writing())
            return true;
    }
}

// A report of megabytes, in the word order and in layout 4: long search
// words, each found once.
struct LargeRun {
    std::string report;  // the file replaced
    std::vector<std::string> args;
};

const std::vector<LargeRun> large_runs = {
    {"report.txt", {"-v-", "-oreport.txt", "@words.rsp", "--", "big.c"}},
    {"big.___", {"-v-", "-x4", "@words.rsp", "--", "big.c"}},
};

void write_large_input(const Scratch& dir)
{
    std::string words;
    for (int i = 0; i < 60000; i++) {
        char word[16];
        snprintf(word, sizeof word, "w%06d", i);
        words += word + std::string(90, 'x') + "\n";
    }
    dir.write("big.c", words);
    dir.write("words.rsp", words);
}

const std::string previous = "the previous report\r\n";

// Stops the run at a write of its report: a file of the run's own is in
// the folder (the temporary one the report goes to until it is whole).
// There it sends signal_number and lets the run go on.  Returns the run's
// wait status.
int interrupt_mid_report(
    const Scratch& dir, const LargeRun& run, const std::string& threads, int signal_number, int ignored)
{
    const std::vector<std::string> before = names_in(dir.path());
    auto writing = [&] { return names_in(dir.path()) != before; };
    pid_t pid = start_traced(dir.path(), run.args, threads, ignored);
    int status = 0;
    if (!trace_to_report(pid, writing, status)) {
        ADD_FAILURE() << "the run ended before its report was written: " << status;
        return status;
    }
    kill(pid, signal_number);
    ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
    waitpid(pid, &status, 0);
    return status;
}

TEST(ReplacedWhole, ARunKilledInTheMiddleOfItsReportLeavesThePreviousOne)
{
    Scratch dir;
    write_large_input(dir);
    // Every signal that ends a process by default and can be caught: a
    // few of them.  The first three in every case; each of the others in
    // one report and thread count of its own, which keeps the test short.
    const std::vector<int> every_case = {SIGTERM, SIGINT, SIGHUP};
    const std::vector<int> one_case_each = {SIGALRM, SIGQUIT, SIGUSR1, SIGXCPU};
    size_t case_number = 0;
    for (const LargeRun& run : large_runs) {
        // The whole report, to tell it from a cut one.
        dir.write(run.report, previous);
        RunResult full = dir.run(run.args);
        ASSERT_EQ(full.status, 0);
        const std::string whole = dir.read(run.report);
        ASSERT_GT(whole.size(), 5000000u);
        for (const char* threads : thread_counts) {
            std::vector<int> signals = every_case;
            signals.push_back(one_case_each[case_number++ % one_case_each.size()]);
            for (int s : signals) {
                SCOPED_TRACE(run.report + ", " + threads + ", " + strsignal(s));
                dir.write(run.report, previous);
                const std::vector<std::string> before = names_in(dir.path());
                int status = interrupt_mid_report(dir, run, threads, s, 0);
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == s) << status;
                EXPECT_BYTES(dir.read(run.report), previous);
                EXPECT_EQ(names_in(dir.path()), before);
            }
        }
    }
}

// A site (-s) killed while its pages are written: the previous site stays
// as it was, and the folder it was being built in is gone.
TEST(ReplacedWhole, ASiteKilledInTheMiddleLeavesThePreviousOne)
{
    Scratch dir;
    write_large_input(dir);
    const LargeRun run = {"site", {"-v-", "-a", "-ssite", "--", "big.c"}};
    dir.write("small.c", "int previous;\n");
    ASSERT_EQ(dir.run({"-v-", "-a", "-ssite", "--", "small.c"}).status, 0);
    auto site_bytes = [&] {
        std::string all;
        for (const std::string& name : names_in(dir.file("site")))
            all += name + "\n" + dir.read("site/" + name);
        return all;
    };
    const std::string previous_site = site_bytes();
    for (const char* threads : thread_counts) {
        for (int s : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::string(threads) + ", " + strsignal(s));
            const std::vector<std::string> before = names_in(dir.path());
            int status = interrupt_mid_report(dir, run, threads, s, 0);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == s) << status;
            EXPECT_EQ(site_bytes(), previous_site);
            EXPECT_EQ(names_in(dir.path()), before);
        }
    }
}

// A signal ignored when the run started (nohup) stays ignored.
TEST(ReplacedWhole, ASignalIgnoredAtTheStartDoesNotStopTheReport)
{
    Scratch dir;
    write_large_input(dir);
    for (const LargeRun& run : large_runs) {
        dir.write(run.report, previous);
        RunResult full = dir.run(run.args);
        ASSERT_EQ(full.status, 0);
        const std::string whole = dir.read(run.report);
        for (const char* threads : thread_counts) {
            SCOPED_TRACE(run.report + ", " + threads);
            dir.write(run.report, previous);
            const std::vector<std::string> before = names_in(dir.path());
            int status = interrupt_mid_report(dir, run, threads, SIGHUP, SIGHUP);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_EQ(dir.read(run.report), whole);
            EXPECT_EQ(names_in(dir.path()), before);
        }
    }
}

// Allocation k fails, for every k up to the end of the run: the run ends
// with the memory message after some of its normal output, or succeeds;
// the -o file is the previous one or the whole new one, never cut or
// empty, and so is every layout-4 report, written in order.
TEST(ReplacedWhole, ARunOutOfMemoryLeavesThePreviousReports)
{
#ifdef KOVRA_SANITIZED
    GTEST_SKIP() << "the sanitizers bring their own allocator";
#else
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> reports;  // in the order they are written
    };
    const std::vector<Case> cases = {
        {{"-oreport.txt", "int", "main", "--", "one.c", "two.c"}, {"report.txt"}},
        {{"-x3", "-oreport.txt", "int", "main", "--", "one.c", "two.c"}, {"report.txt"}},
        {{"-x4", "int", "main", "--", "one.c", "two.c"}, {"one.___", "two.___"}},
    };
    const std::string no_memory = dos("メモリが足りない\n");
    for (const char* threads : thread_counts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.args[0] + ", " + threads);
            Scratch dir;
            dir.write("one.c", "int main(void)\n{\n}\n");
            dir.write("two.c", "int x;\nint y;\n");
            auto write_previous = [&] {
                for (const std::string& report : c.reports)
                    dir.write(report, previous + report);
            };
            write_previous();
            RunSetup plain;
            plain.environment = {threads};
            const RunResult full = dir.run(c.args, plain);
            ASSERT_EQ(full.status, 0);
            std::vector<std::string> whole;
            for (const std::string& report : c.reports)
                whole.push_back(dir.read(report));
            const std::vector<std::string> before = names_in(dir.path());
            // Past the run's last allocation every run succeeds: the
            // sweep ends after many in a row.
            int no_memory_runs = 0;
            for (int k = 1, in_a_row = 0; in_a_row < 40; k++) {
                ASSERT_LT(k, 5000);
                SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
                write_previous();
                RunSetup setup;
                setup.environment = {
                    threads, "LD_PRELOAD=" KOVRA_FAIL_ALLOC, "FAIL_ALLOC_AT=" + std::to_string(k)};
                RunResult r = dir.run(c.args, setup);
                in_a_row = r.status == 0 ? in_a_row + 1 : 0;
                bool earlier_replaced = true;
                for (size_t i = 0; i < c.reports.size(); i++) {
                    std::string now = dir.read(c.reports[i]);
                    bool replaced = now == whole[i];
                    if (!replaced) {
                        EXPECT_BYTES(now, previous + c.reports[i]);
                    }
                    if (r.status == 0) {
                        EXPECT_TRUE(replaced) << c.reports[i];
                    }
                    if (replaced) {
                        EXPECT_TRUE(earlier_replaced) << c.reports[i];
                    }
                    earlier_replaced = replaced;
                }
                if (r.status == 1) {
                    no_memory_runs++;
                    size_t kept = r.out.size() - std::min(r.out.size(), no_memory.size());
                    EXPECT_BYTES(r.out, full.out.substr(0, kept) + no_memory);
                    // -o is replaced only by a run that succeeds.
                    if (c.args[0] != "-x4") {
                        EXPECT_BYTES(dir.read(c.reports[0]), previous + c.reports[0]);
                    }
                } else {
                    EXPECT_EQ(r.status, 0);
                    EXPECT_BYTES(r.out, full.out);
                }
                EXPECT_EQ(names_in(dir.path()), before);
            }
            EXPECT_GT(no_memory_runs, 5);
        }
    }
#endif
}

// A report that outgrows the file-size limit ends in the write error for
// its name; the previous report stays, and a layout-4 report written
// before it is kept whole.
TEST(ReplacedWhole, AReportPastTheFileSizeLimitLeavesThePreviousOne)
{
    std::string words;
    for (int i = 0; i < 1000; i++) {
        words += 'w';
        words += std::to_string(i);
        words += '\n';
    }
    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::vector<std::pair<std::string, std::string>> after;  // report, bytes
    };
    const std::vector<Case> cases = {
        {{"-v-", "-x1", "-oreport.txt", "@words.rsp", "--", "big.c"},
            dos("report.txt : ライトエラーが起きました。\n"), {{"report.txt", previous}}},
        {{"-v-", "-x4", "@words.rsp", "--", "small.c", "big.c"},
            dos("big.___ : ライトエラーが起きました。\n"),
            {{"small.___", "\tw7\r\n"}, {"big.___", previous}}},
    };
    for (const char* threads : thread_counts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.args[2] + ", " + threads);
            Scratch dir;
            dir.write("big.c", words);
            dir.write("small.c", "w7\n");
            dir.write("words.rsp", words);
            for (const auto& [report, bytes] : c.after)
                dir.write(report, previous);
            const std::vector<std::string> before = names_in(dir.path());
            RunSetup setup;
            setup.file_size = 4096;
            setup.environment = {threads};
            RunResult r = dir.run(c.args, setup);
            EXPECT_BYTES(r.out, c.out);
            EXPECT_EQ(r.status, 1);
            for (const auto& [report, bytes] : c.after)
                EXPECT_BYTES(dir.read(report), bytes) << report;
            EXPECT_EQ(names_in(dir.path()), before);
        }
    }
}

// The -o file reached through a symbolic link: the file the link leads
// to gets the report and keeps its mode, and the link stays a link.  A
// layout-4 report name is no name the user chose: a link there is
// refused, and the file it leads to stays.
TEST(ReplacedWhole, AReportReplacesTheFileALinkLeadsToAndKeepsItsMode)
{
    Scratch dir;
    ASSERT_EQ(mkdir(dir.file("kept").c_str(), 0755), 0);
    const std::vector<std::pair<std::string, mode_t>> reports = {
        {"report.txt", 0600}, {"a.___", 0640}};
    for (const auto& [name, mode] : reports) {
        dir.write("kept/" + name, previous);
        ASSERT_EQ(chmod(dir.file("kept/" + name).c_str(), mode), 0);
        ASSERT_EQ(symlink(("kept/" + name).c_str(), dir.file(name).c_str()), 0);
    }
    RunResult r = dir.run({"-v-", "-oreport.txt", "main", "--", "a.c"});
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES(dir.read("kept/report.txt"), "; main\r\n\ta.c \t     3\r\n");
    r = dir.run({"-v-", "-x4", "main", "--", "a.c"});
    EXPECT_EQ(r.status, 1);
    EXPECT_BYTES(r.out, dos("a.c のレポートファイル a.___ は通常のファイルではありません\n"));
    EXPECT_BYTES(dir.read("kept/a.___"), previous);
    for (const auto& [name, mode] : reports) {
        SCOPED_TRACE(name);
        struct stat st;
        ASSERT_EQ(lstat(dir.file(name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        ASSERT_EQ(stat(dir.file(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
    EXPECT_EQ(names_in(dir.file("kept")), (std::vector<std::string>{"a.___", "report.txt"}));
}

// The -o name is checked before the scan, and again just before the
// report is renamed over what it names: a link made while the run scans
// (here while it waits for a FIFO among its inputs) that leads to an
// input is refused then, and the input stays.
TEST(ReplacedWhole, AnOutputLinkedToAnInputDuringTheScanIsRefused)
{
    for (const char* threads : thread_counts) {
        SCOPED_TRACE(threads);
        Scratch dir;
        const std::string a = dir.read("a.c");
        ASSERT_EQ(mkfifo(dir.file("slow.c").c_str(), 0644), 0);
        const std::vector<std::string> before = names_in(dir.path());
        RunSetup setup;
        setup.environment = {threads};
        setup.timeout = 30;
        pid_t pid =
            start_kovra(dir.path(), {"-v-", "-oreport.txt", "main", "--", "a.c", "slow.c"}, setup);
        // Opened once the run opens the FIFO to read it, in its scan.
        int fifo = open(dir.file("slow.c").c_str(), O_WRONLY);
        ASSERT_GE(fifo, 0);
        ASSERT_EQ(symlink("a.c", dir.file("report.txt").c_str()), 0);
        ASSERT_EQ(write(fifo, "main\n", 5), 5);
        close(fifo);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_BYTES(file_bytes(dir.path() + ".out"), dos("出力ファイル report.txt は入力ファイルです\n"));
        unlink((dir.path() + ".out").c_str());
        unlink((dir.path() + ".err").c_str());
        EXPECT_BYTES(dir.read("a.c"), a);
        std::vector<std::string> after = before;
        after.push_back("report.txt");
        std::sort(after.begin(), after.end());
        EXPECT_EQ(names_in(dir.path()), after);
    }
}

}  // namespace
