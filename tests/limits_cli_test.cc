// Whole-program runs under limits on the address space and on descriptors,
// over inputs of the shapes that strain a parallel run: many small files,
// one file with very many occurrences, files that are one long line, a
// report far larger than its input, thousands of names, a line of
// megabytes behind thousands of files.  Whatever one thread does under a
// limit, every thread count must do too: the same output, status and
// messages, whether the run goes through or ends with the progress lines
// up to a file and that file's message.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/harness.h"

namespace {

const char* const thread_counts[] = {"2", "3", "8", "64"};

struct Shape {
    std::vector<std::string> args;
};

// Where two outputs part, with a little of each from there.
std::string first_difference(const std::string& got, const std::string& expected)
{
    size_t at = std::mismatch(got.begin(), got.begin() + std::min(got.size(), expected.size()),
                    expected.begin())
                    .first -
        got.begin();
    size_t from = at > 200 ? at - 200 : 0;
    return "outputs part at byte " + std::to_string(at) + ":\n  got      " +
        shown(got.substr(from, at - from + 200)) + "\n  expected " +
        shown(expected.substr(from, at - from + 200));
}

RunResult run_at(const Scratch& dir, const Shape& shape, const char* threads, rlim_t address_space,
    rlim_t open_files)
{
    RunSetup setup;
    setup.stdout_digest = true;
    if (address_space != 0)
        setup.address_space = address_space;
    if (open_files != 0)
        setup.open_files = open_files;
    setup.environment = {std::string("KOVRA_THREADS=") + threads};
    return dir.run(shape.args, setup);
}

// Every thread count under the limit gives what one thread gives there.
void expect_one_thread_result(const Scratch& dir, const Shape& shape, rlim_t address_space,
    rlim_t open_files,
    const std::vector<const char*>& counts = {std::begin(thread_counts), std::end(thread_counts)})
{
    const RunResult one = run_at(dir, shape, "1", address_space, open_files);
    for (const char* threads : counts) {
        SCOPED_TRACE(std::string("threads ") + threads);
        RunResult r = run_at(dir, shape, threads, address_space, open_files);
        EXPECT_EQ(r.status, one.status);
        EXPECT_TRUE(r.out == one.out) << first_difference(r.out, one.out);
        EXPECT_BYTES(r.err, one.err);
    }
}

// The least address space (to 16 KB) in which one thread gives the report
// it gives without a limit: found from the runs, so that it follows the
// libraries and the build.
[[maybe_unused]] rlim_t one_thread_need(
    const Scratch& dir, const Shape& shape, const RunResult& unlimited)
{
    rlim_t fails = 1 << 20, works = rlim_t{4} << 30;
    auto works_at = [&](rlim_t limit) {
        RunResult r = run_at(dir, shape, "1", limit, 0);
        return r.status == unlimited.status && r.out == unlimited.out;
    };
    EXPECT_TRUE(works_at(works)) << "one thread needs more than " << works << " bytes";
    while (works - fails > 16 << 10) {
        rlim_t middle = fails + (works - fails) / 2;
        (works_at(middle) ? works : fails) = middle;
    }
    return works;
}

// What n threads may take beyond one thread's under a limit on the
// address space, once the workers were stopped for memory, as the manual
// states it: the stacks of the workers (68 KB each, which the C library
// keeps for a next thread) and a file's results being merged (a worker's
// share under a limit, 256 KB).  At most 14 workers start here.
rlim_t stated_margin(unsigned threads)
{
    const rlim_t workers = std::min(threads - 1, 14u);
    return (256 << 10) + workers * (68 << 10);
}

// Just above the need by the stated margin, in steps of 64 KB, every run
// of every count completes, each point 20 times over: a run that fails
// now and then is a fault.
[[maybe_unused]] void expect_complete_above_need(
    const Scratch& dir, const Shape& shape, rlim_t need, const RunResult& unlimited)
{
    for (unsigned threads : {2u, 3u, 8u}) {
        for (rlim_t step = 0; step < 3; step++) {
            const rlim_t limit = need + stated_margin(threads) + step * (64 << 10);
            SCOPED_TRACE("address space " + std::to_string(limit) + " (one thread needs " +
                std::to_string(need) + "), threads " + std::to_string(threads));
            int failed = 0;
            for (int repeat = 0; repeat < 20; repeat++) {
                RunResult r = run_at(dir, shape, std::to_string(threads).c_str(), limit, 0);
                failed += r.status != unlimited.status || r.out != unlimited.out;
            }
            EXPECT_EQ(failed, 0) << "runs of 20 that did not complete";
        }
    }
}

// At the stated margin every run of every count gives the report of a run
// without a limit, repeats times over: enough to catch a run in fifty
// that ends for memory.
[[maybe_unused]] void expect_complete_at_stated_margin([[maybe_unused]] const Scratch& dir,
    [[maybe_unused]] const Shape& shape, [[maybe_unused]] int repeats)
{
#ifdef KOVRA_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve more address space than the limits here";
#else
    const RunResult unlimited = run_at(dir, shape, "1", 0, 0);
    ASSERT_EQ(unlimited.status, 0) << unlimited.out;
    const rlim_t need = one_thread_need(dir, shape, unlimited);
    for (unsigned threads : {2u, 4u, 8u, 15u}) {
        const rlim_t limit = need + stated_margin(threads);
        SCOPED_TRACE("address space " + std::to_string(limit) + " (one thread needs " +
            std::to_string(need) + "), threads " + std::to_string(threads));
        int failed = 0;
        std::string first_failure;
        for (int repeat = 0; repeat < repeats; repeat++) {
            RunResult r = run_at(dir, shape, std::to_string(threads).c_str(), limit, 0);
            if (r.status != unlimited.status || r.out != unlimited.out) {
                if (failed++ == 0)
                    first_failure = shown(r.out.substr(0, 200));
            }
        }
        EXPECT_EQ(failed, 0) << "runs of " << repeats << " that did not complete; the first "
                             << "wrote " << first_failure;
    }
#endif
}

// below: the point under the need is need - need / below.  fine: the
// sweep just above the need, with repeats (for small inputs).
void expect_same_under_limits(const Scratch& dir, const Shape& shape,
    [[maybe_unused]] rlim_t below = 16, [[maybe_unused]] bool fine = false)
{
    const RunResult unlimited = run_at(dir, shape, "1", 0, 0);
    ASSERT_EQ(unlimited.status, 0) << unlimited.out;
    for (rlim_t open_files : {5, 6, 8, 12}) {
        SCOPED_TRACE("open files " + std::to_string(open_files));
        expect_one_thread_result(dir, shape, 0, open_files);
    }
#ifdef KOVRA_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve more address space than the limits here";
#else
    const rlim_t need = one_thread_need(dir, shape, unlimited);
    const rlim_t mb = 1 << 20;
    // Below the need, and above it in steps of 4 MB, where a few more
    // threads, or their stacks, may just fit or not.
    std::vector<rlim_t> limits = {need / 2, need - need / below, 2 * need + 8 * mb};
    for (rlim_t above = 2 * mb; above <= 50 * mb; above += 4 * mb)
        limits.push_back(need + above);
    for (rlim_t limit : limits) {
        SCOPED_TRACE("address space " + std::to_string(limit) + " (one thread needs " +
            std::to_string(need) + ")");
        expect_one_thread_result(dir, shape, limit, 0);
    }
    // Just above the need by the stated margin: once the workers were
    // stopped for memory, the merging thread has what one thread has but
    // for their stacks and the file it merges.  Their read buffers and the
    // chunks must have gone back.
    for (unsigned threads : {2u, 8u}) {
        const rlim_t limit = need + stated_margin(threads);
        SCOPED_TRACE("address space " + std::to_string(limit) + ", threads " +
            std::to_string(threads));
        expect_one_thread_result(dir, shape, limit, 0, {std::to_string(threads).c_str()});
    }
    if (fine)
        expect_complete_above_need(dir, shape, need, unlimited);
#endif
}

// Names "prefix0.c" to "prefix<count-1>.c", each holding text.
std::vector<std::string> write_files(
    const Scratch& dir, const std::string& prefix, int count, const std::string& text)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; i++) {
        names.push_back(prefix + std::to_string(i) + ".c");
        dir.write(names.back(), text);
    }
    return names;
}

std::string repeated(const std::string& text, size_t times)
{
    std::string all;
    all.reserve(text.size() * times);
    for (size_t i = 0; i < times; i++)
        all += text;
    return all;
}

Shape shape_of(std::vector<std::string> args, const std::vector<std::string>& files)
{
    args.push_back("--");
    args.insert(args.end(), files.begin(), files.end());
    return {args};
}

TEST(Limits, EightySmallFiles)
{
    Scratch dir;
    auto files = write_files(dir, "s", 80, repeated("int main(x);\n", 20));
    expect_same_under_limits(dir, shape_of({"main", "x"}, files));
}

// Layout 1 and layout 3 over many ordinary files, each below a worker's
// share, so that the workers hold many results when memory runs short.
TEST(Limits, ManyOrdinaryFilesFlatAndPerFile)
{
    Scratch dir;
    std::vector<std::string> files;
    for (int i = 0; i < 300; i++) {
        files.push_back(std::string("o").append(std::to_string(i)).append(".c"));
        dir.write(files.back(),
            repeated("    int count = size(buffer) + next;\n", 20 + (i * 37) % 180));
    }
    expect_same_under_limits(dir, shape_of({"-x", "int", "size", "next"}, files), 16, true);
    expect_same_under_limits(dir, shape_of({"-x3", "int", "size", "next"}, files), 16, true);
}

// With -m the workers' results hold line copies, which must go back too
// when the workers are stopped: a line of a megabyte, then many short
// lines and small files.
TEST(Limits, KeptLinesAfterALongLine)
{
    Scratch dir;
    dir.write("long.c", std::string(1 << 20, 'z') + " x\n");
    dir.write("short.c", repeated("int x;\n", 20000));
    auto files = write_files(dir, "h", 200, repeated("#define main int\n", 10));
    files.insert(files.begin(), {"long.c", "short.c"});
    expect_same_under_limits(dir, shape_of({"-m", "main", "x"}, files), 16, true);
}

// -a: every word a search word, the index growing in the merge as files
// of words of their own come, and a stop word.
TEST(Limits, EveryWordOfEightyFiles)
{
    Scratch dir;
    std::vector<std::string> files;
    for (int i = 0; i < 80; i++) {
        std::string text;
        for (int k = 0; k < 60; k++) {
            text += "int w";
            text += std::to_string(i * 60 + k);
            text += " = x";
            text += std::to_string(k);
            text += ";\n";
        }
        files.push_back(std::string("v") += std::to_string(i));
        files.back() += ".c";
        dir.write(files.back(), text);
    }
    expect_same_under_limits(dir, shape_of({"-a", "int"}, files));
}

// -a over files of some thousand words of their own each: the words a
// worker collected for the files ahead must go back to the system when the
// workers are stopped for memory, as their occurrences do.  They stayed in
// the heap, below what the merge took after them, and a run at the stated
// margin ended for memory now and then (at 2, 4 and 8 threads in 1 run of
// 20 to 1 of 3); so did the spare chunks of a slab mapped after a worker
// first ran short, more seldom.
TEST(Limits, TheWordsOfAllWordsGoBackWhenTheWorkersStop)
{
    Scratch dir;
    std::vector<std::string> files;
    for (int i = 0; i < 64; i++) {
        std::string text;
        for (int k = 0; k < 500; k++) {
            text += "int w";
            text += std::to_string(i * 500 + k);
            text += " = x";
            text += std::to_string(k);
            text += " + some_word_";
            text += std::to_string(k % 97);
            text += ";\n";
        }
        files.push_back(std::string("w").append(std::to_string(i)).append(".c"));
        dir.write(files.back(), text);
    }
    for (const char* keep_lines : {"-m-", "-m"}) {
        SCOPED_TRACE(keep_lines);
        expect_complete_at_stated_margin(dir, shape_of({"-v-", "-a", keep_lines}, files), 100);
    }
}

// A file whose occurrences alone take far more memory than a worker's
// share, between small files.
TEST(Limits, OneFileWithMillionsOfOccurrences)
{
    Scratch dir;
    dir.write("many.c", repeated("int int int int int int int int int int\n", 60000));
    auto files = write_files(dir, "s", 3, "int\n");
    files.insert(files.begin() + 1, "many.c");
    expect_same_under_limits(dir, shape_of({"-x", "int"}, files));
}

// Files that are each one line of megabytes: a reader's buffer grows to
// hold the line.
TEST(Limits, FilesOfOneLongLine)
{
    Scratch dir;
    auto files = write_files(dir, "line", 4, repeated("int a_longer_word; ", 1 << 17));
    files.insert(files.begin() + 2, "a.c");
    expect_same_under_limits(dir, shape_of({"-x", "main", "int"}, files));
}

// With -m every reference repeats its line: 2,000 lines of 1 kB, each
// holding a word 20 times, give a report of 40 MB from 2 MB.
TEST(Limits, AReportFarLargerThanItsInput)
{
    Scratch dir;
    std::string line = repeated("x = 1;  ", 20);
    line += std::string(1000 - line.size(), 'z') + "\n";
    dir.write("wide.c", repeated(line, 2000));
    expect_same_under_limits(dir, shape_of({"-m", "x", "main"}, {"a.c", "wide.c", "b.c"}));
}

TEST(Limits, ThousandsOfNames)
{
    Scratch dir;
    auto files =
        write_files(dir, "a_longer_name_for_a_header_", 3000, "#define main int\nmain x;\n");
    expect_same_under_limits(dir, shape_of({"main", "int", "x"}, files));
}

// A line of megabytes that a worker hands back, read by the merging thread
// while the workers hold the small files ahead of it and the index has
// grown: stopping them must give back their address space, not only free
// their memory inside the heap.
TEST(Limits, ALongLineHandedBackBehindThousandsOfFiles)
{
    Scratch dir;
    auto files = write_files(dir, "s", 3000, "#define main int\nmain x;\n");
    dir.write("big.c", repeated("int int int int int int int int int int\n", 300000));
    dir.write("long.c", repeated("a_longer_word  foo_bar ", (16 << 20) / 23));
    files.insert(files.begin() + 1500, {"big.c", "long.c"});
    std::string list;
    for (const std::string& name : files)
        list += name + "\n";
    dir.write("names.txt", list);
    // Once the workers are stopped, the heap can lie a few MB tighter than
    // one thread's (the allocator trims the top they freed), so that many
    // threads may still complete there: the point below is further down.
    expect_same_under_limits(dir, {{"-v-", "int", "foo", "--", "@names.txt"}}, 8);
}

// -r over a tree of many folders: the walk starts threads of its own, which
// must fit where one thread fits, and a thread that cannot be started must
// not leave the run unable to end in the memory message.
TEST(Limits, AWalkedTreeOfManyFolders)
{
    Scratch dir;
    mkdir(dir.file("tree").c_str(), 0755);
    for (int i = 0; i < 40; i++) {
        std::string folder = "tree/d" + std::to_string(i);
        mkdir(dir.file(folder).c_str(), 0755);
        write_files(dir, folder + "/f", 20, repeated("int main(x);\n", 20));
    }
    expect_same_under_limits(dir, shape_of({"-r", "main", "x"}, {"tree"}), 16, true);
}

// -k -r over a work tree with a .gitignore in every folder: the rules files
// that reading a folder opens take descriptors too, and a walk at any
// thread count takes what one thread takes.
TEST(Limits, AWalkedWorkTreeWithRulesInEveryFolder)
{
    Scratch dir;
    mkdir(dir.file("tree").c_str(), 0755);
    mkdir(dir.file("tree/.git").c_str(), 0755);
    dir.write("tree/.git/HEAD", "ref: refs/heads/main\n");
    for (int i = 0; i < 40; i++) {
        std::string folder = "tree/d" + std::to_string(i);
        mkdir(dir.file(folder).c_str(), 0755);
        dir.write(folder + "/.gitignore", "f1*.c\n!f15.c\n");
        write_files(dir, folder + "/f", 20, repeated("int main(x);\n", 20));
    }
    expect_same_under_limits(dir, shape_of({"-k", "-r", "main", "x"}, {"tree"}), 16, true);
}

}  // namespace
