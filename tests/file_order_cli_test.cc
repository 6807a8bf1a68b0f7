// Whole-program runs of the file-order layouts: one stream (-x3) and one
// report file per input (-x4).
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness.h"

namespace {

TEST(FileOrder, OneStreamListsEachFilesWordsOnce)
{
    Scratch dir;
    RunResult r = dir.run({"-x3", "-v-", "-q", "-n", "-m", "x", "foo", "Zeta", "int", "--",
        "words.c", "a.c", "b.c", "a.c"});
    EXPECT_BYTES(r.out,
        "words.c\r\n\tZeta\r\n\tfoo\r\n\tx\r\n"
        "a.c\r\n\tint\r\n"
        "b.c\r\n\tint\r\n\tx\r\n"
        "a.c\r\n\tint\r\n");
    EXPECT_EQ(r.status, 0);
}

TEST(FileOrder, OneStreamWithoutWordsListsTheNames)
{
    Scratch dir;
    RunResult r = dir.run({"-x3", "--", "a.c", "tail.c"});
    EXPECT_BYTES(r.out, "[a.c]\r\n[tail.c]\r\na.c\r\ntail.c\r\n");
}

TEST(FileOrder, AFileNamedTwiceIsTwoFilesInAnOutputFile)
{
    Scratch dir;
    RunResult r = dir.run({"-x3", "-v-", "-ofile.txt", "helper", "--", "b.c", "b.c"});
    EXPECT_BYTES(dir.read("file.txt"), "b.c\r\n\thelper\r\nb.c\r\n\thelper\r\n");
}

TEST(ReportFiles, OnePerInputBesideIt)
{
    Scratch dir;
    ASSERT_EQ(mkdir(dir.file("src").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("dir.x").c_str(), 0755), 0);
    const std::vector<std::pair<std::string, std::string>> names = {
        {"src/main.c", "src/main.___"},
        {"README", "README.___"},
        {"a.b.c", "a.b.___"},
        {"dir.x/file", "dir.x/file.___"},
        {".profile", ".___"},
        {"x.\x95\x5C", "x.___"},
        {"dir\x95\x5C\\file", "dir\x95\x5C\\file.___"},
    };
    std::vector<std::string> args = {"-x4", "-v-", "-oignored.txt", "foo", "main", "--"};
    for (const auto& [input, report] : names) {
        dir.write(input, "int main(void) { foo(); }\n");
        args.push_back(input);
    }
    args.push_back("a.c");
    args.push_back("a.c");
    args.push_back("b.c");
    RunResult r = dir.run(args);
    EXPECT_BYTES(r.out, "");
    EXPECT_EQ(r.status, 0);
    for (const auto& [input, report] : names)
        EXPECT_BYTES(dir.read(report), "\tfoo\r\n\tmain\r\n");
    EXPECT_BYTES(dir.read("a.___"), "\tmain\r\n");
    EXPECT_TRUE(dir.exists("b.___"));
    EXPECT_BYTES(dir.read("b.___"), "");
    EXPECT_FALSE(dir.exists("ignored.txt"));
}

// Each refusal comes before any report file is written, so every file
// stays as it was and no report file appears.
TEST(ReportFiles, RefusesToReplaceAnInputOrAnotherReport)
{
    struct Refusal {
        const char* name;
        std::vector<std::string> inputs;  // a.c and b.c are fixtures; others are made
        std::string message;
    };
    const std::vector<Refusal> refusals = {
        {"an input that is its own report", {"a.c", "x.___"},
            dos("x.___ のレポートファイル x.___ は入力ファイルです\n")},
        {"a report that is another input", {"a.c", "a.___"},
            dos("a.c のレポートファイル a.___ は入力ファイルです\n")},
        {"the same file under another name", {"a.c", "./a.___"},
            dos("a.c のレポートファイル a.___ は入力ファイルです\n")},
        {"two inputs sharing a report", {"b.c", "a.c", "a.h"},
            dos("a.c と a.h のレポートファイル a.___ が同じです\n")},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        std::vector<std::string> args = {"-x4", "-v-", "main", "--"};
        for (const std::string& input : c.inputs) {
            if (!dir.exists(input))
                dir.write(input, input + " holds main\n");
            args.push_back(input);
        }
        RunResult r = dir.run(args);
        EXPECT_BYTES(r.out, c.message);
        EXPECT_EQ(r.status, 1);
        for (const std::string& input : c.inputs) {
            if (input.find(".___") != std::string::npos) {
                EXPECT_BYTES(dir.read(input), input + " holds main\n");
            }
        }
        EXPECT_FALSE(dir.exists("b.___"));
        EXPECT_BYTES(dir.read("a.h"), c.inputs.back() == "a.h" ? "a.h holds main\n" : "");
        EXPECT_EQ(dir.exists("a.___"), c.inputs.back().ends_with("a.___"));
    }
}

// A report whose folder takes no new file stops the run at that report;
// those written before it stay.
TEST(ReportFiles, AReportThatCannotBeCreatedStopsTheRun)
{
    // Root creates files whatever the folder's mode says.
    TestUser user;
    RUN_AS_TEST_USER(user.user, user.group);
    // Each thread count in a folder of its own: the harness's copy for a
    // second run would not keep the folders' modes.
    for (const char* threads : {"KOVRA_THREADS=1", "KOVRA_THREADS=4"}) {
        SCOPED_TRACE(threads);
        Scratch dir;
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        for (const char* folder : {"w", "ro"})
            ASSERT_EQ(mkdir(dir.file(folder).c_str(), 0755), 0);
        for (const char* input : {"w/a.c", "ro/tail.c", "w/b.c"})
            dir.write(input, "main\n");
        ASSERT_EQ(chmod(dir.file("w").c_str(), 0777), 0);
        ASSERT_EQ(chmod(dir.file("ro").c_str(), 0555), 0);
        RunSetup setup;
        setup.environment = {threads};
        setup.user = user.user;
        setup.group = user.group;
        RunResult r = dir.run({"-x4", "-v-", "main", "--", "w/a.c", "ro/tail.c", "w/b.c"}, setup);
        EXPECT_BYTES(r.out, dos("ファイル ro/tail.___ をオープンできません\n"));
        EXPECT_EQ(r.status, 1);
        EXPECT_BYTES(dir.read("w/a.___"), "\tmain\r\n");
        EXPECT_FALSE(dir.exists("w/b.___"));
    }
}

TEST(ReportFiles, AReportWhoseWritesFailStopsTheRun)
{
    Scratch dir;
    std::string words;
    for (int i = 0; i < 100; i++) {
        words += 'w';
        words += std::to_string(i);
        words += '\n';
    }
    dir.write("a.c", words);
    dir.write("words.rsp", words);
    RunSetup setup;
    setup.file_size = 100;  // the message fits, the report does not
    RunResult r = dir.run({"-x4", "-v-", "@words.rsp", "--", "a.c", "b.c"}, setup);
    EXPECT_BYTES(r.out, dos("a.___ : ライトエラーが起きました。\n"));
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(dir.exists("a.___"));
    EXPECT_FALSE(dir.exists("b.___"));
}

// A report name is made up by the tool, not chosen by the user: only a
// regular file or nothing may stand there.  A symbolic link (which could
// lead out of the tree: a tree unpacked from an archive can hold one), a
// FIFO (which would block the run), a device, a socket or a folder is
// refused before any report is written, and nothing they lead to changes.
TEST(ReportFiles, RefusesAReportNameThatIsNoRegularFile)
{
    struct Case {
        const char* name;
        const char* report;  // t/a.___ or t/b.___
        void (*make)(const std::string& path);
    };
    const std::vector<Case> cases = {
        {"a link to a file outside the tree", "t/a.___",
            [](const std::string& p) { ASSERT_EQ(symlink("../outside.txt", p.c_str()), 0); }},
        {"a dangling link", "t/b.___",
            [](const std::string& p) { ASSERT_EQ(symlink("../nowhere.txt", p.c_str()), 0); }},
        {"a link to a device", "t/b.___",
            [](const std::string& p) { ASSERT_EQ(symlink("/dev/full", p.c_str()), 0); }},
        {"a FIFO", "t/b.___", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
        {"a folder", "t/b.___", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); }},
        {"a socket", "t/b.___",
            [](const std::string& p) { ASSERT_EQ(mknod(p.c_str(), S_IFSOCK | 0644, 0), 0); }},
        {"a device", "t/b.___",
            [](const std::string& p) {
                if (geteuid() == 0)
                    ASSERT_EQ(mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
                else
                    ASSERT_EQ(mknod(p.c_str(), S_IFSOCK | 0644, 0), 0);
            }},
    };
    for (const Case& c : cases) {
        for (bool walk : {false, true}) {
            for (const char* threads : {"KOVRA_THREADS=1", "KOVRA_THREADS=4"}) {
                SCOPED_TRACE(std::string(c.name) + (walk ? " with -r, " : ", ") + threads);
                Scratch dir;
                ASSERT_EQ(mkdir(dir.file("t").c_str(), 0755), 0);
                dir.write("t/a.c", "main\n");
                dir.write("t/b.c", "main\n");
                dir.write("outside.txt", "outside\n");
                c.make(dir.file(c.report));
                const std::string input = std::string(c.report).substr(0, 4) + "c";
                std::vector<std::string> args = {"-x4", "-v-", "main", "--"};
                if (walk)
                    args.insert(args.begin(), "-r");
                args.push_back(walk ? "t" : "t/a.c");
                if (!walk)
                    args.push_back("t/b.c");
                RunSetup setup;
                setup.environment = {threads};
                setup.timeout = 30;
                RunResult r = dir.run(args, setup);
                EXPECT_BYTES(r.out,
                    dos(input + " のレポートファイル " + c.report +
                        " は通常のファイルではありません\n"));
                EXPECT_EQ(r.status, 1);
                EXPECT_BYTES(dir.read("outside.txt"), "outside\n");
                EXPECT_FALSE(dir.exists("nowhere.txt"));
                for (const char* report : {"t/a.___", "t/b.___"})
                    EXPECT_EQ(dir.exists(report), report == std::string(c.report)) << report;
            }
        }
    }
}

}  // namespace
