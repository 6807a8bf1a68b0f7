// Whole-program runs of the file-order layouts: one stream (-x3) and one
// report file per input (-x4).
#include <string>
#include <sys/stat.h>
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

TEST(ReportFiles, AReportThatCannotBeCreatedStopsTheRun)
{
    Scratch dir;
    ASSERT_EQ(mkdir(dir.file("tail.___").c_str(), 0755), 0);
    RunResult r = dir.run({"-x4", "-v-", "main", "--", "a.c", "tail.c", "b.c"});
    EXPECT_BYTES(r.out, dos("ファイル tail.___ をオープンできません\n"));
    EXPECT_EQ(r.status, 1);
    EXPECT_BYTES(dir.read("a.___"), "\tmain\r\n");
    EXPECT_FALSE(dir.exists("b.___"));
}

TEST(ReportFiles, AReportWhoseWritesFailStopsTheRun)
{
    Scratch dir;
    ASSERT_EQ(symlink("/dev/full", dir.file("a.___").c_str()), 0);
    RunResult r = dir.run({"-x4", "-v-", "main", "--", "a.c", "b.c"});
    EXPECT_BYTES(r.out, dos("a.___ : ライトエラーが起きました。\n"));
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(dir.exists("b.___"));
}

}  // namespace
