// What a parallel run holds in memory beyond what one thread holds: the
// workers' results waiting for the merge stay within the ordered work's
// budget, and a report block too large for a part is written straight
// into the report, never formatted into a buffer of its size.  The runs
// give the bytes of one thread; their peak resident sets are compared
// outside the sanitizers, whose shadow memory grows with what a run
// touches.
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness.h"

namespace {

constexpr long mb_in_kb = 1024;

std::string repeated(const std::string& text, size_t times)
{
    std::string all;
    all.reserve(text.size() * times);
    for (size_t i = 0; i < times; i++)
        all += text;
    return all;
}

// The resident set of a running process in KB; 0 once it is gone.
long resident_kb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:"))
            return std::stol(line.substr(6));
    return 0;
}

struct StalledRun {
    RunResult result;
    long stalled_kb = 0;  // the resident set while the merge waited
};

// Runs kovra with args on that many threads, where the first file is the
// FIFO fifo: the merge waits at it, opened, while the workers scan the
// files after it.  Once the resident set has stayed the same for half a
// second, and is at least at_least_kb, a line is written into the FIFO
// and the run goes on.
StalledRun run_behind_fifo(const Scratch& dir, const std::vector<std::string>& args,
    const std::string& threads, const std::string& fifo, long at_least_kb = 0)
{
    RunSetup setup;
    setup.environment = {"KOVRA_THREADS=" + threads};
    const pid_t pid = start_kovra(dir.path(), args, setup);
    StalledRun run;
    using clock = std::chrono::steady_clock;
    const auto give_up = clock::now() + std::chrono::seconds(30);
    auto same_since = clock::now();
    while (clock::now() < give_up &&
        (clock::now() - same_since < std::chrono::milliseconds(500) ||
            run.stalled_kb < at_least_kb)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        long now = resident_kb(pid);
        if (now == 0)
            break;  // it ended
        if (now > run.stalled_kb) {
            run.stalled_kb = now;
            same_since = clock::now();
        }
    }
    // Writing opens no FIFO without a reader: the run may have ended
    // before it came to the FIFO.
    for (;;) {
        int fd = open(dir.file(fifo).c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            EXPECT_EQ(write(fd, "x\n", 2), 2);
            close(fd);
            break;
        }
        if (errno != ENXIO || waitpid(pid, nullptr, WNOHANG | WNOWAIT) != 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.result.status = wait_for_kovra(pid, &run.result.peak_kb);
    run.result.out = file_bytes(dir.path() + ".out");
    run.result.err = file_bytes(dir.path() + ".err");
    unlink((dir.path() + ".out").c_str());
    unlink((dir.path() + ".err").c_str());
    return run;
}

// Files below a worker's share (4 MB for each of three workers at four
// threads), whose results, about 2.8 MB each, the workers keep until the
// merge records them.  The merge waits at a FIFO before them: the workers
// run ahead until the results in flight fill the budget of 32 MB, and no
// further, where the window of files would let them hold all 24.
TEST(Memory, ResultsWaitingForTheMergeStayWithinTheBudget)
{
    Scratch dir;
    ASSERT_EQ(mkfifo(dir.file("head.c").c_str(), 0644), 0);
    std::vector<std::string> args = {"-c", "-v-", "x", "--", "head.c"};
    const std::string text = repeated(repeated("x ", 100) + "\n", 900);
    for (int i = 0; i < 24; i++) {
        args.push_back(std::string("f").append(std::to_string(i)).append(".c"));
        dir.write(args.back(), text);
    }
    const StalledRun one = run_behind_fifo(dir, args, "1", "head.c");
    const long ahead_kb = 16 * mb_in_kb;
    const StalledRun four = run_behind_fifo(dir, args, "4", "head.c", one.stalled_kb + ahead_kb);
    ASSERT_EQ(one.result.status, 0) << one.result.err;
    EXPECT_BYTES(one.result.out, "x\t2160001\t25\r\n");
    EXPECT_BYTES(four.result.out, one.result.out);
    EXPECT_BYTES(four.result.err, one.result.err);
    EXPECT_EQ(four.result.status, one.result.status);
#ifndef KOVRA_SANITIZED
    EXPECT_GE(four.stalled_kb, one.stalled_kb + ahead_kb)
        << "the workers did not run ahead of the merge";
    // The budget, and a little for the workers' stacks and buffers.
    EXPECT_LT(four.result.peak_kb, one.result.peak_kb + 40 * mb_in_kb);
#endif
}

// With -m, lines of 4 KB holding a word 64 times each: the word's blocks
// of references double, and the last three (6, 12 and 16 MB of report)
// are each larger than a part may be, 4 MB.  They are written straight
// into the report; formatted into parts on the workers, each would take a
// buffer of its size, and the run's peak at least the 16 MB block's.
TEST(Memory, ABlockTooLargeForAPartIsWrittenStraight)
{
    Scratch dir;
    std::string line = repeated("x ", 64);
    line += std::string(4095 - line.size(), 'z') + "\n";
    dir.write("wide.c", repeated(line, 160));
    auto run_at = [&](const char* threads) {
        RunSetup setup;
        setup.stdout_digest = true;
        setup.environment = {std::string("KOVRA_THREADS=") + threads};
        return dir.run({"-m", "-v-", "x", "--", "wide.c"}, setup);
    };
    const RunResult one = run_at("1");
    const RunResult four = run_at("4");
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_NE(one.out.find("42127365 bytes"), std::string::npos) << one.out.substr(0, 200);
    EXPECT_TRUE(four.out == one.out) << "the outputs differ";
    EXPECT_EQ(four.status, one.status);
#ifndef KOVRA_SANITIZED
    EXPECT_LT(four.peak_kb, one.peak_kb + 12 * mb_in_kb);
#endif
}

}  // namespace
