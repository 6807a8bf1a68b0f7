// Whole-program runs under hostile conditions: memory that runs out at
// any point, limits on file size, standard output closed, and names that
// lead by links or other paths to files of the run.  Whatever happens, a
// run ends with its report and status 0 or with one message and status 1,
// never by a signal, and never writes over a file it was not meant to.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness.h"

namespace {

const std::vector<std::string> small_run = {"main", "--", "a.c"};

[[maybe_unused]] std::string small_run_report()
{
    Scratch dir;
    return dir.run(small_run).out;
}

// Out of memory is one message and status 1, after whatever part of the
// normal output (the progress line) came before; anything else must be
// the run's normal output.
[[maybe_unused]] void expect_report_or_no_memory(const RunResult& r, const std::string& report)
{
    const std::string no_memory = dos("メモリが足りない\n");
    if (r.status == 1) {
        size_t before = r.out.size() - std::min(r.out.size(), no_memory.size());
        EXPECT_BYTES(r.out, report.substr(0, before) + no_memory);
    } else {
        EXPECT_EQ(r.status, 0);
        EXPECT_BYTES(r.out, report);
    }
    EXPECT_EQ(r.err, "");
}

TEST(Reliability, RunningOutOfMemoryAtStartUpIsAMessageNotAnAbort)
{
#ifdef KOVRA_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit here";
#else
    const std::string report = small_run_report();
    Scratch dir;
    // Below some limit the program cannot even be loaded: the loader
    // fails, or the kernel kills it in exec, before any code of kovra runs.
    // Find the first limit at which kovra itself answers, then sweep the
    // start-up range above it.
    const rlim_t step = 4096;
    rlim_t limit = 1 << 20;
    RunSetup setup;
    for (;; limit += 16 * step) {
        ASSERT_LT(limit, rlim_t(64) << 20) << "kovra never started";
        setup.address_space = limit;
        RunResult r = dir.run(small_run, setup);
        if (r.status == 0 || (r.status == 1 && r.out != "") || r.status == 128 + 6)
            break;
    }
    limit = limit > 16 * step ? limit - 16 * step : step;
    int no_memory = 0;
    RunResult r;
    for (rlim_t top = limit + (rlim_t(3) << 20); limit < top; limit += step) {
        setup.address_space = limit;
        r = dir.run(small_run, setup);
        if (r.status == 127 && r.out == "")
            continue;  // not loaded
        SCOPED_TRACE("address space " + std::to_string(limit));
        expect_report_or_no_memory(r, report);
        no_memory += r.status == 1;
    }
    EXPECT_GT(no_memory, 0);
    EXPECT_EQ(r.status, 0) << "the sweep ends below the memory a run needs";
#endif
}

TEST(Reliability, AnAllocationThatFailsAtAnyCallIsAMessageNotAnAbort)
{
#ifdef KOVRA_SANITIZED
    GTEST_SKIP() << "the sanitizers bring their own allocator";
#else
    const std::vector<std::vector<std::string>> runs = {
        small_run,
        {"-m", "-x1", "@list.rsp"},
        {"-x4", "main", "int", "--", "a.c", "b.c"},
        {"-x3", "-ofile.txt", "int", "x", "--", "b.c"},
        // A report large enough to be formatted in parts on the workers
        // (only there: its run is not swept on one thread).
        {"-v-", "-x1", "main", "int", "--", "a.c", "big.c"},
        // git's rules made and matched on the walk's threads.
        {"-v-", "-k", "-r", "main", "int", "--", "tree"},
    };
    // With threads, a worker's failure must end the run the same way.
    for (const char* threads : {"KOVRA_THREADS=1", "KOVRA_THREADS=3"}) {
        for (const std::vector<std::string>& args : runs) {
            if (args.back() == "big.c" && std::string(threads) == "KOVRA_THREADS=1")
                continue;
            Scratch dir;
            dir.write("list.rsp", "main int ; words\n-- a.c b.c\n");
            std::string big;
            for (int i = 0; i < 12000; i++)
                big += "int main int main;\n";
            dir.write("big.c", big);
            dir.write("tree/.git/HEAD", "ref: refs/heads/main\n");
            dir.write("tree/.gitignore", "b.c\n[[:digit:]]*\n**/x/**\n!s/x/keep.c\n");
            for (const char* name : {"a.c", "b.c", "1.c", "s/a.c", "s/x/b.c", "s/x/keep.c"})
                dir.write(std::string("tree/") + name, "int main;\n");
            const std::string report = dir.run(args).out;
            // How many allocations a run makes, counted in one that fails
            // none; the sweep goes past it (by half: with threads the
            // count varies a little from run to run), so the last runs
            // fail none.
            RunSetup setup;
            setup.environment = {threads, "LD_PRELOAD=" KOVRA_FAIL_ALLOC,
                "FAIL_ALLOC_COUNT=" + dir.file("count.txt")};
            ASSERT_EQ(dir.run(args, setup).status, 0);
            const int count = std::stoi(dir.read("count.txt"));
            std::remove(dir.file("count.txt").c_str());
            int no_memory = 0;
            RunResult r;
            for (int k = 1; k <= count + count / 2 + 5; k++) {
                SCOPED_TRACE(args[0] + ", " + threads + ": allocation " + std::to_string(k) +
                    " fails");
                setup.environment = {threads, "LD_PRELOAD=" KOVRA_FAIL_ALLOC,
                    "FAIL_ALLOC_AT=" + std::to_string(k)};
                r = dir.run(args, setup);
                expect_report_or_no_memory(r, report);
                no_memory += r.status == 1;
            }
            EXPECT_GT(no_memory, 5) << args[0];
            EXPECT_EQ(r.status, 0) << args[0];
        }
    }
#endif
}

// A read that fails part-way through a file gives the number of lines
// read before it: each read of the failing file returns one line (every
// line of a file here is as long as the piece), so read k fails after k - 1
// of them.  A named file or a response file ends the run there; a file
// the walk found keeps what was read of it, and the run goes on.
TEST(Reliability, AReadThatFailsPartWayCountsTheLinesBeforeIt)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string failing_file;  // the name the shim matches
        int fail_at;
        int piece;
        std::string out;
        int status;
    };
    const std::string six_lines = "main 1\nmain 2\nmain 3\nmain 4\nmain 5\nmain 6\n";
    const std::vector<Case> cases = {
        {"a named file, at its fourth read", {"-v-", "main", "--", "six.c"}, "six.c", 4, 7,
            dos("six.c 3 : リードエラーが起きました。\n"), 1},
        {"a named file, at the read that would find its end", {"-v-", "main", "--", "six.c"},
            "six.c", 7, 7, dos("six.c 6 : リードエラーが起きました。\n"), 1},
        {"a named file after another", {"main", "--", "a.c", "six.c"}, "six.c", 2, 7,
            "[a.c]\r\n[six.c]\r\n" + dos("six.c 1 : リードエラーが起きました。\n"), 1},
        {"a response file", {"-v-", "@list.rsp"}, "list.rsp", 3, 4,
            dos("list.rsp 2 : リードエラー\n"), 1},
        {"a NUL-separated list", {"-0", "-v-", "main", "@list.nul"}, "list.nul", 3, 4,
            dos("list.nul 2 : リードエラー\n"), 1},
        {"a walked file: the run goes on", {"-x1", "-r", "main", "--", "tree", "a.c"}, "six.c", 3,
            7,
            "[tree/six.c]\r\n" + dos("tree/six.c 2 : リードエラーが起きました。\n") +
                "[tree/z.c]\r\n[a.c]\r\n"
                "tree/six.c\t     1 : main\r\n"
                "tree/six.c\t     2 : main\r\n"
                "tree/z.c  \t     1 : main\r\n"
                "a.c       \t     3 : main\r\n",
            1},
    };
    for (const char* threads : {"KOVRA_THREADS=1", "KOVRA_THREADS=4"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + threads);
            Scratch dir;
            dir.write("six.c", six_lines);
            dir.write("list.rsp", "one\ntwo\n-- \na.c\n");
            dir.write("list.nul", std::string("a.c\0b.c\0a.c\0", 12));
            dir.write("tree/six.c", six_lines);
            dir.write("tree/z.c", "main\n");
            RunSetup setup;
            setup.environment = {threads, "LD_PRELOAD=" KOVRA_FAIL_READ,
                "FAIL_READ_NAME=" + c.failing_file, "FAIL_READ_AT=" + std::to_string(c.fail_at),
                "FAIL_READ_PIECE=" + std::to_string(c.piece)};
#ifdef KOVRA_SANITIZED
            // The sanitizer's runtime is loaded after the shim.
            const char* options = getenv("ASAN_OPTIONS");
            setup.environment.push_back(std::string("ASAN_OPTIONS=") +
                (options != nullptr ? options : "") + ":verify_asan_link_order=0");
#endif
            RunResult r = dir.run(c.args, setup);
            EXPECT_BYTES(r.out, c.out);
            EXPECT_BYTES(r.err, "");
            EXPECT_EQ(r.status, c.status);
        }
    }
}

// A write past the file-size limit fails like a write to a full disk,
// instead of the limit's signal killing the run half-way.
TEST(Reliability, AFileSizeLimitIsAWriteErrorNotASignal)
{
    struct Case {
        std::vector<std::string> args;
        std::string stdout_to;
        std::string out, err;
    };
    const std::vector<Case> cases = {
        {{"-v-", "-x1", "-oreport.txt", "@words.rsp", "--", "big.c"}, "",
            dos("report.txt : ライトエラーが起きました。\n"), ""},
        {{"-v-", "-x4", "@words.rsp", "--", "a.c", "big.c"}, "",
            dos("big.___ : ライトエラーが起きました。\n"), ""},
        {{"-v-", "-x1", "@words.rsp", "--", "big.c"}, "report.txt", "",
            dos("標準出力 : ライトエラーが起きました。\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2]);
        Scratch dir;
        // A thousand words found, one per line: reports of 8 kB and more.
        std::string text;
        for (int i = 0; i < 1000; i++) {
            text += 'w';
            text += std::to_string(i);
            text += '\n';
        }
        dir.write("big.c", text);
        dir.write("words.rsp", text);
        RunSetup setup;
        setup.file_size = 4096;
        setup.stdout_to = c.stdout_to.empty() ? "" : dir.file(c.stdout_to);
        RunResult r = dir.run(c.args, setup);
        EXPECT_BYTES(r.out, c.out);
        EXPECT_BYTES(r.err, c.err);
        EXPECT_EQ(r.status, 1);
    }
}

// With descriptor 1 closed at start, a run that writes nothing on
// standard output succeeds, and its report file does not take the
// descriptor of standard output; a run that does write there fails with
// the write-error message on standard error.
TEST(Reliability, StandardOutputClosedAtStartIsAnErrorOnlyWhenWrittenTo)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string report_file;  // checked when not empty
        std::string report;
    };
    const std::string report = "; main\r\n\ta.c \t     3\r\n";
    const std::vector<Case> cases = {
        {{"-v-", "-oreport.txt", "main", "--", "a.c"}, 0, "report.txt", report},
        {{"-v-", "-x4", "main", "--", "a.c"}, 0, "a.___", "\tmain\r\n"},
        {{"-oreport.txt", "main", "--", "a.c"}, 1, "report.txt", report},
        {{"-v-", "main", "--", "a.c"}, 1, "", ""},
        {{"-v-", "-oreport.txt", "main", "--", "none.c"}, 1, "", ""},
        {{}, 1, "", ""},
    };
    const std::string write_error = dos("標準出力 : ライトエラーが起きました。\n");
    for (const Case& c : cases) {
        std::string shown_args;
        for (const std::string& a : c.args)
            shown_args += " " + a;
        SCOPED_TRACE("kovra" + shown_args);
        Scratch dir;
        RunSetup setup;
        setup.stdout_closed = true;
        RunResult r = dir.run(c.args, setup);
        EXPECT_EQ(r.status, c.status);
        EXPECT_BYTES(r.err, c.status == 0 ? "" : write_error);
        if (!c.report_file.empty()) {
            EXPECT_BYTES(dir.read(c.report_file), c.report);
        }
    }
}

TEST(Reliability, ReportBesideAnInputInAUtf8FolderStaysInThatFolder)
{
    Scratch dir;
    const std::string folder = "v1.\xE3\x81\x82";  // v1.あ in UTF-8
    ASSERT_EQ(mkdir(dir.file(folder).c_str(), 0755), 0);
    dir.write(folder + "/readme", "main\n");
    dir.write("v1.___", "another file\n");
    RunResult r = dir.run({"-x4", "-v-", "main", "--", folder + "/readme"});
    EXPECT_BYTES(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES(dir.read(folder + "/readme.___"), "\tmain\r\n");
    EXPECT_BYTES(dir.read("v1.___"), "another file\n");
}

// Names that lead to one file by links or other paths: a run that would
// write its report over an input (a file it scans or a response file it
// reads), or two reports onto one file, stops before scanning or writing
// anything.  Every input stays as it was.
TEST(Reliability, AReportOverAnInputOrAnotherReportIsRefusedWhateverThePath)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // name, target
        std::vector<std::string> args;
        std::string out;
        std::string stdin_from = "";  // a file of the folder; else /dev/null
    };
    const std::vector<Case> cases = {
        // -o naming an input
        {"-o names an input", {}, {"-oa.c", "main", "--", "a.c"},
            dos("出力ファイル a.c は入力ファイルです\n")},
        {"-o names an input by another path", {}, {"-x3", "-o./a.c", "main", "--", "b.c", "a.c"},
            dos("出力ファイル ./a.c は入力ファイルです\n")},
        {"-o names a link to an input", {{"link.c", "a.c"}},
            {"-olink.c", "main", "--", "b.c", "a.c"},
            dos("出力ファイル link.c は入力ファイルです\n")},
        {"-o names an input through a linked folder", {{"here", "."}},
            {"-ohere/b.c", "main", "--", "b.c"}, dos("出力ファイル here/b.c は入力ファイルです\n")},
        // -o naming a response file
        {"-o names a response file", {}, {"-olist", "int", "--", "@list"},
            dos("出力ファイル list は入力ファイルです\n")},
        {"-o names a link to a response file", {{"link.rsp", "list"}},
            {"-olink.rsp", "main", "--", "@list"},
            dos("出力ファイル link.rsp は入力ファイルです\n")},
        {"-o and the response file both standard input", {},
            {"-o/dev/stdin", "main", "--", "@/dev/stdin"},
            dos("出力ファイル /dev/stdin は入力ファイルです\n"), "list"},
        // layout 4: a dangling link leads a report onto another one
        {"a dangling link to another report", {{"b.___", "a.___"}},
            {"-x4", "-v-", "alpha", "beta", "--", "a.c", "b.c"},
            dos("a.c と b.c のレポートファイル b.___ が同じです\n")},
        {"a chain of dangling links", {{"b.___", "c.___"}, {"c.___", "sub/../a.___"}},
            {"-x4", "-v-", "main", "--", "a.c", "b.c"},
            dos("a.c と b.c のレポートファイル b.___ が同じです\n")},
        {"a dangling link read from its own folder",
            {{"sub/b.___", "a.___"}, {"sub/a.c", "../a.c"}, {"sub/b.c", "../b.c"}},
            {"-x4", "-v-", "main", "--", "sub/a.c", "sub/b.c"},
            dos("sub/a.c と sub/b.c のレポートファイル sub/b.___ が同じです\n")},
        {"a link to an input", {{"b.___", "a.c"}}, {"-x4", "-v-", "main", "--", "a.c", "b.c"},
            dos("b.c のレポートファイル b.___ は入力ファイルです\n")},
        {"a report over a response file", {{"b.___", "list"}},
            {"-x4", "-v-", "main", "--", "a.c", "@b.___", "b.c"},
            dos("b.c のレポートファイル b.___ は入力ファイルです\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
        dir.write("list", "a.c\n");
        const std::string a = dir.read("a.c"), b = dir.read("b.c");
        for (const auto& [name, target] : c.links)
            ASSERT_EQ(symlink(target.c_str(), dir.file(name).c_str()), 0) << name;
        RunSetup setup;
        setup.stdin_from = c.stdin_from;
        RunResult r = dir.run(c.args, setup);
        EXPECT_BYTES(r.out, c.out);
        EXPECT_EQ(r.status, 1);
        EXPECT_BYTES(dir.read("a.c"), a);
        EXPECT_BYTES(dir.read("b.c"), b);
        EXPECT_BYTES(dir.read("list"), "a.c\n");
        EXPECT_FALSE(dir.exists("a.___"));
        EXPECT_FALSE(dir.exists("sub/a.___"));
    }
}

// The -o name is not used in layout 4, so naming an input there is no harm.
TEST(Reliability, AnOutputNameThatIsAnInputIsIgnoredInLayout4)
{
    Scratch dir;
    const std::string a = dir.read("a.c");
    RunResult r = dir.run({"-x4", "-v-", "-oa.c", "main", "--", "a.c"});
    EXPECT_BYTES(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES(dir.read("a.c"), a);
    EXPECT_BYTES(dir.read("a.___"), "\tmain\r\n");
}

}  // namespace
