// Whole-program runs of -r: the folders of the file list walked, on a tree
// built in each case's folder.
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness.h"

using namespace std::string_literals;

namespace {

// The tree the cases walk.  What the walk takes, in its order: Z.c, a.c,
// empty.c, nul4096.c, s/x.h, s-t.c, s.c ("s" sorts before "s-t.c", and
// its files come in its place).  What it skips: names beginning with ".",
// the links, the FIFO, and the binary files: a NUL among the first 4096
// bytes (nul4095.c, z.c, whose NUL comes after a Ctrl-Z, and the longest
// name, whose width the report then leaves out).
void make_tree(const Scratch& dir)
{
    for (const char* folder : {"tree", "tree/s", "tree/.git", "tree/nothing"})
        ASSERT_EQ(mkdir(dir.file(folder).c_str(), 0755), 0) << folder;
    const Files files = {
        {"tree/Z.c", "main\n"},
        {"tree/a.c", "int main;\n"},
        {"tree/binary-object-file.o",
            "\x7F"
            "ELF\0main\n"s},
        {"tree/empty.c", ""},
        {"tree/nul4095.c", "main\n" + std::string(4090, ' ') + "\0main\n"s},
        {"tree/nul4096.c", "main\n" + std::string(4091, ' ') + "\0main\n"s},
        {"tree/s/x.h", "main\n"},
        {"tree/s/.hidden.h", "main\n"},
        {"tree/s-t.c", "main\n"},
        {"tree/s.c", "main\r\n"},
        {"tree/z.c", "x\x1A\0main\n"s},
        {"tree/.git/config", "main\n"},
        {"tree/.dot.c", "main\n"},
    };
    for (const auto& [name, bytes] : files)
        dir.write(name, bytes);
    ASSERT_EQ(symlink("a.c", dir.file("tree/link.c").c_str()), 0);
    ASSERT_EQ(symlink("s", dir.file("tree/linkdir").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.file("tree/fifo").c_str(), 0644), 0);
}

void run_walk_cases(const std::vector<CliCase>& cases)
{
    for (const CliCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        make_tree(dir);
        RunSetup setup;
        setup.environment = c.environment;
        RunResult r = dir.run(c.args, setup);
        EXPECT_BYTES(r.out, c.out);
        EXPECT_EQ(r.status, c.status);
        for (const std::string& name : c.absent)
            EXPECT_FALSE(dir.exists(name)) << name;
    }
}

const std::string progress =
    "[tree/Z.c]\r\n[tree/a.c]\r\n[tree/empty.c]\r\n[tree/nul4096.c]\r\n[tree/s/x.h]\r\n"
    "[tree/s-t.c]\r\n[tree/s.c]\r\n";
const std::string grouped = "; main\r\n"
                            "\ttree/Z.c      \t     1\r\n"
                            "\ttree/a.c      \t     1\r\n"
                            "\ttree/nul4096.c\t     1\r\n"
                            "\ttree/nul4096.c\t     2\r\n"
                            "\ttree/s/x.h    \t     1\r\n"
                            "\ttree/s-t.c    \t     1\r\n"
                            "\ttree/s.c      \t     1\r\n";

TEST(Walk, TheWalksOrderWhatItSkipsAndTheLayouts)
{
    const std::vector<CliCase> cases = {
        {"layout 0: the walk's order, binary files, dot names, links and the FIFO skipped",
            {"-r", "main", "--", "tree"}, progress + grouped},
        {"layout 1", {"-x1", "-v-", "-R", "main", "--", "tree"},
            "tree/Z.c      \t     1 : main\r\n"
            "tree/a.c      \t     1 : main\r\n"
            "tree/nul4096.c\t     1 : main\r\n"
            "tree/nul4096.c\t     2 : main\r\n"
            "tree/s/x.h    \t     1 : main\r\n"
            "tree/s-t.c    \t     1 : main\r\n"
            "tree/s.c      \t     1 : main\r\n"},
        {"layout 3: no binary file among the files", {"-x3", "-r", "main", "--", "tree"},
            progress +
                "tree/Z.c\r\n\tmain\r\ntree/a.c\r\n\tmain\r\ntree/empty.c\r\n"
                "tree/nul4096.c\r\n\tmain\r\ntree/s/x.h\r\n\tmain\r\ntree/s-t.c\r\n\tmain\r\n"
                "tree/s.c\r\n\tmain\r\n"},
        {"layout 4: no report file for a binary file", {"-x4", "-r", "main", "--", "tree"},
            progress, 0,
            {"tree/binary-object-file.___", "tree/nul4095.___", "tree/z.___", "tree/link.___",
                "tree/.dot.___", "tree/.git/config.___", "tree/fifo.___"}},
        {"a folder's name ending in /, and a named file beside it",
            {"-v-", "-x1", "-r", "main", "--", "tree/s/", "tree/a.c"},
            "tree/s/x.h\t     1 : main\r\ntree/a.c  \t     1 : main\r\n"},
        {"a folder named twice is walked twice",
            {"-v-", "-x1", "-r", "main", "--", "tree/s", "tree/s"},
            "tree/s/x.h\t     1 : main\r\ntree/s/x.h\t     1 : main\r\n"},
        {"named, a dot folder, a link to a folder and a binary file are read",
            {"-x1", "-r", "main", "--", "tree/.git", "tree/linkdir", "tree/binary-object-file.o"},
            "[tree/.git/config]\r\n[tree/linkdir/x.h]\r\n[tree/binary-object-file.o]\r\n"
            "tree/.git/config         \t     1 : main\r\n"
            "tree/linkdir/x.h         \t     1 : main\r\n"
            "tree/binary-object-file.o\t     1 : main\r\n"},
        {"a binary file the walk found is an input: -o is refused over it",
            {"-otree/z.c", "-r", "main", "--", "tree"},
            dos("出力ファイル tree/z.c は入力ファイルです\n"), 1},
        {"an empty folder stands for no file", {"-r", "main", "--", "tree/nothing"}, "; main\r\n"},
        {"-r- turns the walk off: a folder is the read error again",
            {"-r", "-r-", "main", "--", "tree"},
            "[tree]\r\n" + dos("tree 0 : リードエラーが起きました。\n"), 1},
        {"without -r, the same", {"main", "--", "tree/s"},
            "[tree/s]\r\n" + dos("tree/s 0 : リードエラーが起きました。\n"), 1},
    };
    run_walk_cases(cases);
}

TEST(Walk, Patterns)
{
    const std::vector<CliCase> cases = {
        {"shell patterns on the last name", {"-x3", "-v-", "-r*.h,s*", "main", "--", "tree"},
            "tree/s/x.h\r\n\tmain\r\ntree/s-t.c\r\n\tmain\r\ntree/s.c\r\n\tmain\r\n"},
        {"matched with case", {"-x3", "-v-", "-R*.H", "main", "--", "tree"}, ""},
        {"a binary file is skipped whatever the patterns say",
            {"-x3", "-v-", "-r*.o,[Z]*", "main", "--", "tree"}, "tree/Z.c\r\n\tmain\r\n"},
        {"the later -r counts", {"-x3", "-v-", "-r*.c", "-r*.h", "main", "--", "tree"},
            "tree/s/x.h\r\n\tmain\r\n"},
        {"-r alone after patterns takes every file",
            {"-x3", "-v-", "-r*.h", "-r", "main", "--", "tree/s"}, "tree/s/x.h\r\n\tmain\r\n"},
        {"empty items are left out", {"-x3", "-v-", "-r,,*.h,", "main", "--", "tree"},
            "tree/s/x.h\r\n\tmain\r\n"},
        {"patterns leave the folders walked and the named files alone",
            {"-x3", "-v-", "-r*.h", "main", "--", "tree/a.c", "tree"},
            "tree/a.c\r\n\tmain\r\ntree/s/x.h\r\n\tmain\r\n"},
    };
    run_walk_cases(cases);
}

// A tree with a folder that cannot be opened, one that can be entered but
// not read, and a file that cannot be opened; the run may write in "t".
void make_locked_tree(const Scratch& dir)
{
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    for (const char* folder : {"t", "t/listless", "t/locked"})
        ASSERT_EQ(mkdir(dir.file(folder).c_str(), 0755), 0) << folder;
    ASSERT_EQ(chmod(dir.file("t").c_str(), 0777), 0);
    for (const char* file : {"t/a.c", "t/listless/y.c", "t/locked/x.c", "t/secret.c", "t/z.c"})
        dir.write(file, "main\n");
    ASSERT_EQ(chmod(dir.file("t/locked").c_str(), 0), 0);
    ASSERT_EQ(chmod(dir.file("t/listless").c_str(), 0311), 0);
    ASSERT_EQ(chmod(dir.file("t/secret.c").c_str(), 0), 0);
}

TEST(Walk, WhatCannotBeOpenedIsReportedInItsPlaceAndTheRunGoesOn)
{
    const std::string cannot_open_all = dos("ファイル t/listless をオープンできません\n"
                                            "ファイル t/locked をオープンできません\n"
                                            "ファイル t/secret.c をオープンできません\n");
    const std::vector<CliCase> cases = {
        {"layout 0", {"-r", "main", "--", "t"},
            "[t/a.c]\r\n" + cannot_open_all +
                "[t/z.c]\r\n; main\r\n\tt/a.c\t     1\r\n"
                "\tt/z.c\t     1\r\n",
            1},
        {"layout 3 leaves them out; the messages come without progress lines too",
            {"-x3", "-v-", "-r", "main", "--", "t"},
            cannot_open_all + "t/a.c\r\n\tmain\r\nt/z.c\r\n\tmain\r\n", 1},
        {"layout 4 writes the other reports", {"-x4", "-v-", "-r", "main", "--", "t"},
            cannot_open_all, 1, {"t/secret.___", "t/locked.___", "t/listless.___"}},
        {"a named folder that cannot be opened",
            {"-v-", "-x1", "-r", "main", "--", "t/locked", "t/a.c"},
            dos("ファイル t/locked をオープンできません\n") + "t/a.c\t     1 : main\r\n", 1},
        {"a named file that cannot be opened ends the run, as without -r",
            {"-r", "main", "--", "t/a.c", "t/secret.c", "t/z.c"},
            "[t/a.c]\r\n[t/secret.c]\r\n" + dos("ファイル t/secret.c をオープンできません\n"), 1},
    };
    // Each run in a fresh folder, at one thread and at four: the harness's
    // copy of a folder for its second run could not read the locked one.
    TestUser user;
    RUN_AS_TEST_USER(user.user, user.group);
    for (const CliCase& c : cases) {
        for (const char* threads : {"KOVRA_THREADS=1", "KOVRA_THREADS=4"}) {
            SCOPED_TRACE(c.name + " with " + threads);
            Scratch dir;
            make_locked_tree(dir);
            RunSetup setup;
            setup.user = user.user;
            setup.group = user.group;
            setup.environment = {threads};
            RunResult r = dir.run(c.args, setup);
            EXPECT_BYTES(r.out, c.out);
            EXPECT_EQ(r.status, c.status);
            for (const std::string& name : c.absent)
                EXPECT_FALSE(dir.exists(name)) << name;
        }
    }
}

TEST(Walk, ReportFilesOfTheFilesKept)
{
    Scratch dir;
    make_tree(dir);
    RunResult r = dir.run({"-x4", "-v-", "-r", "main", "--", "tree"});
    EXPECT_EQ(r.status, 0);
    for (const char* report : {"tree/Z.___", "tree/a.___", "tree/nul4096.___", "tree/s/x.___",
             "tree/s-t.___", "tree/s.___"})
        EXPECT_BYTES(dir.read(report), "\tmain\r\n") << report;
    EXPECT_TRUE(dir.exists("tree/empty.___"));
    EXPECT_BYTES(dir.read("tree/empty.___"), "");
}

// The walk and the scan on many threads give the one-thread bytes (the
// harness compares one and four threads; here more files than threads,
// and folders enough for the walk's workers to start).
TEST(Walk, AWideTreeIsTheSameAtEveryThreadCount)
{
    Scratch dir;
    std::string expected = "; main\r\n";
    std::vector<std::string> names;
    for (int i = 0; i < 40; i++) {
        std::string folder = "w/" + std::to_string(100 + i);
        ASSERT_EQ(mkdir(dir.file("w").c_str(), 0755) == 0 || errno == EEXIST, true);
        ASSERT_EQ(mkdir(dir.file(folder).c_str(), 0755), 0);
        for (int j = 0; j < 5; j++) {
            std::string name = folder + "/f" + std::to_string(j) + ".c";
            dir.write(name, j == 3 ? "main\0"s : std::string(j + 1, '\n') + "main\n");
            if (j != 3)
                expected += "\t" + name + "\t     " + std::to_string(j + 2) + "\r\n";
        }
    }
    for (const char* threads : {"KOVRA_THREADS=2", "KOVRA_THREADS=3", "KOVRA_THREADS=16"}) {
        RunSetup setup;
        setup.environment = {threads};
        RunResult r = dir.run({"-v-", "-r", "main", "--", "w"}, setup);
        EXPECT_BYTES(r.out, expected) << threads;
        EXPECT_EQ(r.status, 0);
    }
}

// Removes the folder name of the folder parent and everything under it,
// by descriptors: a tree deeper than PATH_MAX cannot be removed by names.
void remove_tree_at(int parent, const char* name)
{
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        unlinkat(parent, name, 0);
        return;
    }
    DIR* d = fdopendir(fd);
    std::vector<std::string> entries;
    while (dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            entries.push_back(e->d_name);
    for (const std::string& e : entries)
        remove_tree_at(dirfd(d), e.c_str());
    closedir(d);
    unlinkat(parent, name, AT_REMOVEDIR);
}

// A tree whose paths are longer than PATH_MAX: the walk reaches every
// file, the scan opens it, and layout 4 writes its report beside it.
TEST(Walk, ATreeDeeperThanTheLongestPathIsWalkedWhole)
{
    Scratch dir;
    const std::string level(200, 'd');
    const int levels = 24;  // 4,800 bytes of path below "deep"
    ASSERT_EQ(mkdir(dir.file("deep").c_str(), 0755), 0);
    int folder = open(dir.file("deep").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string name = "deep";
    std::vector<std::string> found;
    for (int i = 0; i < levels; i++) {
        ASSERT_EQ(mkdirat(folder, level.c_str(), 0755), 0);
        int next = openat(folder, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(folder);
        folder = next;
        name += "/" + level;
        if (i == 1 || i == levels - 1) {
            int fd = openat(folder, "x.c", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_EQ(write(fd, "main\n", 5), 5);
            close(fd);
            found.push_back(name + "/x.c");
        }
    }
    ASSERT_GT(found.back().size(), 4096u);
    // A folder's entries in byte order: "ddd..." before "x.c", so the
    // deepest file comes first.
    std::reverse(found.begin(), found.end());
    for (const char* threads : {"KOVRA_THREADS=1", "KOVRA_THREADS=4"}) {
        SCOPED_TRACE(threads);
        RunSetup setup;
        setup.environment = {threads};
        // The patterns leave the reports of the first round out.
        RunResult r = dir.run({"-x1", "-v-", "-r*.c", "main", "--", "deep"}, setup);
        std::string expected;
        for (const std::string& f : found)
            expected += f + std::string(found.front().size() - f.size(), ' ') + "\t     1 : main\r\n";
        EXPECT_BYTES(r.out, expected);
        EXPECT_EQ(r.status, 0);
        r = dir.run({"-x4", "-v-", "-r*.c", "main", "--", "deep"}, setup);
        EXPECT_BYTES(r.out.substr(0, 300), "");
        EXPECT_EQ(r.status, 0);
        char report[16] = {};
        int fd = openat(folder, "x.___", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(read(fd, report, sizeof report - 1), 7);
        close(fd);
        EXPECT_BYTES(report, "\tmain\r\n");
        unlinkat(folder, "x.___", 0);
    }
    close(folder);
    int top = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    remove_tree_at(top, "deep");
    close(top);
}

// Running out of memory anywhere in the walk or the scan of what it found
// is the memory message and status 1, after a part of the normal output.
TEST(Walk, AnAllocationThatFailsAtAnyCallIsTheMemoryMessage)
{
#ifdef KOVRA_SANITIZED
    GTEST_SKIP() << "the sanitizers bring their own allocator";
#else
    const std::string no_memory = dos("メモリが足りない\n");
    for (const char* threads : {"KOVRA_THREADS=1", "KOVRA_THREADS=3"}) {
        Scratch dir;
        // More folders than the calling thread reads before a worker starts.
        ASSERT_EQ(mkdir(dir.file("w").c_str(), 0755), 0);
        for (int i = 0; i < 12; i++) {
            std::string folder = "w/" + std::to_string(10 + i);
            ASSERT_EQ(mkdir(dir.file(folder).c_str(), 0755), 0);
            dir.write(folder + "/a.c", "int main;\n");
            dir.write(folder + "/b.o", "main\0"s);
        }
        const std::vector<std::string> args = {"-x1", "-r*.c,*.o", "main", "--", "w"};
        const std::string report = dir.run(args).out;
        // The number of allocations a run makes is found from the runs: the
        // sweep ends once many in a row were past the last one.
        int clean = 0, no_memory_runs = 0, k = 1;
        for (; clean < 50 && k < 5000; k++) {
            SCOPED_TRACE(std::string(threads) + ": allocation " + std::to_string(k) + " fails");
            RunSetup setup;
            setup.environment = {
                threads, "LD_PRELOAD=" KOVRA_FAIL_ALLOC, "FAIL_ALLOC_AT=" + std::to_string(k)};
            RunResult r = dir.run(args, setup);
            if (r.status == 1) {
                size_t before = r.out.size() - std::min(r.out.size(), no_memory.size());
                EXPECT_BYTES(r.out, report.substr(0, before) + no_memory);
                no_memory_runs++;
                clean = 0;
            } else {
                EXPECT_EQ(r.status, 0);
                EXPECT_BYTES(r.out, report);
                clean++;
            }
            EXPECT_EQ(r.err, "");
        }
        EXPECT_GT(no_memory_runs, 20) << threads;
        EXPECT_LT(k, 5000) << threads << ": the runs never stopped failing";
    }
#endif
}

}  // namespace
