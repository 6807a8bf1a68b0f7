// Whole-program runs of -j: the report as JSON Lines, its records in
// every layout and with the options that choose them, names and lines
// of any bytes, and standard output left to the records.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness.h"

using namespace std::string_literals;

namespace {

// The records, as the manual page gives them; name is a JSON value.
std::string word(const std::string& w, int places, int files)
{
    return R"({"type":"word","word":")" + w + R"(","places":)" + std::to_string(places) +
        R"(,"files":)" + std::to_string(files) + "}\n";
}

std::string place(const std::string& w, const std::string& name, int line, int column,
    const std::string& text = "")
{
    return R"({"type":"place","word":")" + w + R"(","file":)" + name + R"(,"line":)" +
        std::to_string(line) + R"(,"column":)" + std::to_string(column) +
        (text.empty() ? "" : R"(,"text":)" + text) + "}\n";
}

const std::string words_c = R"("words.c")", tail_c = R"("tail.c")";
// foo in words.c and tail.c, nothing nowhere.
const std::string foo = word("foo", 5, 2) + place("foo", words_c, 1, 12) +
    place("foo", words_c, 2, 1) + place("foo", words_c, 2, 5) + place("foo", tail_c, 1, 7) +
    place("foo", tail_c, 2, 6);
const std::string nothing = word("nothing", 0, 0);
const std::string zeta = word("Zeta", 1, 1) + place("Zeta", words_c, 4, 10);

std::vector<std::string> with_files(std::vector<std::string> args)
{
    for (const char* f : {"--", "words.c", "tail.c"})
        args.push_back(f);
    return args;
}

TEST(JsonLines, TheRecordsOfEveryWordOrderLayout)
{
    const std::string records = zeta + foo + nothing;
    std::vector<CliCase> cases;
    // The layout does not change the records, nor -g; no progress on a
    // standard error that is no terminal.
    for (std::vector<std::string> layout : std::vector<std::vector<std::string>>{
             {}, {"-x0"}, {"-x"}, {"-x2"}, {"-x9"}, {"-g"}, {"-x3", "-g"}, {"-g", "-x1"}}) {
        std::vector<std::string> args = layout;
        args.insert(args.end(), {"-j", "Zeta", "foo", "nothing"});
        cases.push_back({"layout " + (layout.empty() ? "0" : layout[0]), with_files(args), records,
            0, {}, {}, ""s});
    }
    run_cases(cases);
}

TEST(JsonLines, TheOptionsChooseTheRecords)
{
    const std::string ft = R"({"bytes":"g0FCQyBhbmQgWmV0YSBhbHBoYQ=="})";
    run_cases({
        {"-q leaves out the words found nowhere",
            with_files({"-j", "-q", "Zeta", "foo", "nothing"}), zeta + foo},
        {"-c: the word records alone", with_files({"-j", "-c", "Zeta", "foo", "nothing"}),
            word("Zeta", 1, 1) + word("foo", 5, 2) + nothing},
        {"-c -q", with_files({"-c", "-q", "-j", "foo", "nothing"}), word("foo", 5, 2)},
        {"-n: the word records of the words found",
            with_files({"-j", "-n", "Zeta", "foo", "nothing"}),
            word("Zeta", 1, 1) + word("foo", 5, 2)},
        {"-l: those of the words found nowhere",
            with_files({"-j", "-l", "-n", "-c", "Zeta", "foo", "nothing"}), nothing},
        {"-l in place of layout 4, on standard output",
            with_files({"-j", "-x4", "-l", "Zeta", "nothing"}), nothing, 0,
            {"words.___", "tail.___"}},
        {"-m: the text of the line, bytes that are no UTF-8 in base64",
            with_files({"-j", "-m", "Zeta", "last"}),
            word("Zeta", 1, 1) + place("Zeta", words_c, 4, 10, ft) + word("last", 1, 1) +
                place("last", tail_c, 2, 1, R"("last foo")")},
        {"-j- after -j: the text report", with_files({"-j", "-v-", "-j-", "-c", "foo"}),
            "foo\t5\t2\r\n"},
        {"-u: the same records, and grep's status", with_files({"-u", "-j", "nothing"}), nothing,
            1},
    });
}

TEST(JsonLines, FileOrderGivesTheWordRecordsThenThePlacesByFile)
{
    // foo in words.c and tail.c, last in tail.c: tail.c's places by word.
    const std::string words = word("foo", 5, 2) + word("last", 1, 1) + nothing;
    const std::string places = place("foo", words_c, 1, 12) + place("foo", words_c, 2, 1) +
        place("foo", words_c, 2, 5) + place("foo", tail_c, 1, 7) + place("foo", tail_c, 2, 6) +
        place("last", tail_c, 2, 1);
    run_cases(
        {
            {"-x3", with_files({"-j", "-x3", "nothing", "last", "foo"}), words + places},
            {"-x3 -q", with_files({"-j", "-x3", "-q", "nothing", "last", "foo"}),
                word("foo", 5, 2) + word("last", 1, 1) + places},
            {"-x3 -n", with_files({"-j", "-x3", "-n", "nothing", "last", "foo"}),
                word("foo", 5, 2) + word("last", 1, 1)},
            // A walked binary file is in no file's list.
            {"-x3 with files passed over",
                {"-j", "-x3", "-r", "foo", "--", "tail.c", "bin", "words.c"},
                word("foo", 6, 3) + place("foo", tail_c, 1, 7) + place("foo", tail_c, 2, 6) +
                    place("foo", R"("bin/t.c")", 1, 1) + place("foo", words_c, 1, 12) +
                    place("foo", words_c, 2, 1) + place("foo", words_c, 2, 5)},
        },
        {{"bin/b.c", "foo\0"s}, {"bin/t.c", "foo\n"}});
}

TEST(JsonLines, Layout4WritesAReportOfRecordsBesideEachInput)
{
    for (bool names_only : {false, true}) {
        SCOPED_TRACE(names_only ? "-n" : "");
        Scratch dir;
        dir.write("c.c", "no word here\n");
        std::vector<std::string> args = {"-j", "-x4", "-oignored", "-m", "foo", "last", "nothing"};
        if (names_only)
            args.push_back("-n");
        for (const char* f : {"--", "words.c", "tail.c", "c.c"})
            args.push_back(f);
        RunResult r = dir.run(args);
        EXPECT_BYTES(r.out, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_FALSE(dir.exists("ignored"));
        const std::string tail_words = word("foo", 2, 1) + word("last", 1, 1);
        if (names_only) {
            EXPECT_BYTES(dir.read("words.___"), word("foo", 3, 1));
            EXPECT_BYTES(dir.read("tail.___"), tail_words);
        } else {
            EXPECT_BYTES(dir.read("words.___"),
                word("foo", 3, 1) + place("foo", words_c, 1, 12, R"("x=foo_bar2+foo;")") +
                    place("foo", words_c, 2, 1, R"("foo foo")") +
                    place("foo", words_c, 2, 5, R"("foo foo")"));
            EXPECT_BYTES(dir.read("tail.___"),
                word("foo", 2, 1) + place("foo", tail_c, 1, 7, R"("first foo")") +
                    place("foo", tail_c, 2, 6, R"("last foo")") + word("last", 1, 1) +
                    place("last", tail_c, 2, 1, R"("last foo")"));
        }
        EXPECT_TRUE(dir.exists("c.___"));
        EXPECT_BYTES(dir.read("c.___"), "");
    }
}

// Names of any bytes, and lines with control bytes, a backslash and
// quotes: every value a JSON string with its escapes, or its bytes.
TEST(JsonLines, NamesAndLinesOfAnyBytes)
{
    const Files files = {{"new\nline.c", "hit\n"}, {"q\"uo\\te.c", "\"hit\\\" \x01\x1f\x7f\n"},
        {"tab\tcr\r.c", "hit\r\n"}, {"\x95\x5c.c", "\x95\x5chit\n"},
        {"caf\xc3\xa9\xc2\x85.c", "caf\xc3\xa9 hit\n"}, {"bad\xc3.c", "hit\xc3\xa9\n"}};
    std::vector<std::string> args = {"-j", "-m", "-eSJIS", "hit", "--"};
    for (const auto& [name, bytes] : files)
        args.push_back(name);
    const std::string records = word("hit", 6, 6) +
        place("hit", R"("new\nline.c")", 1, 1, R"("hit")") +
        place("hit", R"("q\"uo\\te.c")", 1, 2, R"("\"hit\\\" \u0001\u001f\u007f")") +
        // The CR of a DOS line is dropped; the one in a name is kept.
        place("hit", R"("tab\tcr\r.c")", 1, 1, R"("hit")") +
        place("hit", R"({"bytes":"lVwuYw=="})", 1, 3, R"({"bytes":"lVxoaXQ="})") +
        place("hit", "\"caf\xc3\xa9\\u0085.c\"", 1, 7, "\"caf\xc3\xa9 hit\"") +
        place("hit", R"({"bytes":"YmFkwy5j"})", 1, 1, "\"hit\xc3\xa9\"");
    run_cases({{"names of any bytes", args, records}}, files);
}

TEST(JsonLines, StandardOutputHoldsTheRecordsAlone)
{
    run_cases({
        // The duplicate warning after -j goes to standard error, in its
        // DOS form; before it, to standard output.
        {"a warning after -j", with_files({"-j", "foo", "foo"}), foo, 0, {}, {},
            dos("foo         \t     0 : foo が多重定義かも\n")},
        {"a warning before -j", with_files({"foo", "foo", "-j"}),
            dos("foo         \t     0 : foo が多重定義かも\n") + foo, 0, {}, {}, ""s},
        // -v asks for the progress lines, which go to standard error.
        {"progress lines", with_files({"-j", "-v", "nothing"}), nothing, 0, {}, {},
            "[words.c]\r\n[tail.c]\r\n"s},
        {"an error", {"-j", "foo", "--", "missing.c"}, "", 1, {}, {},
            dos("ファイル missing.c をオープンできません\n")},
        {"-o: the records in the file", with_files({"-j", "-oreport.json", "foo"}), "", 0, {}, {},
            ""s},
    });
    Scratch dir;
    RunResult r = dir.run(with_files({"-j", "-oreport.json", "Zeta", "foo", "nothing"}));
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES(dir.read("report.json"), zeta + foo + nothing);
}

TEST(JsonLines, WithTheWordRulesAndTheWalk)
{
    const Files files = {{"src/a.c", "Main MAIN main\n"},
        {"src/b.py",
            "gr\xc3\xb6\xc3\x9f"
            "e = 1\n"},
        {"src/.git/HEAD", "main\n"}, {"src/.gitignore", "ignored.c\n"},
        {"src/ignored.c", "main\n"}};
    const std::string a_c = R"("src/a.c")";
    run_cases(
        {
            {"-i: the word as given, every spelling's places",
                {"-j", "-i", "-r*.c", "main", "--", "src"},
                word("main", 4, 2) + place("main", a_c, 1, 1) + place("main", a_c, 1, 6) +
                    place("main", a_c, 1, 11) + place("main", R"("src/ignored.c")", 1, 1)},
            {"-k: what git ignores is passed over", {"-j", "-k", "-r*.c", "main", "--", "src"},
                word("main", 1, 1) + place("main", a_c, 1, 11)},
            {"-a -c: the vocabulary", {"-j", "-a", "-c", "-eUTF-8", "-r", "--", "src"},
                word("MAIN", 1, 1) + word("Main", 1, 1) +
                    word("gr\xc3\xb6\xc3\x9f"
                         "e",
                        1, 1) +
                    word("main", 2, 2)},
            {"-eUTF-8: byte columns",
                {"-j", "-eUTF-8", "-r*.py", "e",
                    "gr\xc3\xb6\xc3\x9f"
                    "e",
                    "--", "src"},
                word("e", 0, 0) +
                    word("gr\xc3\xb6\xc3\x9f"
                         "e",
                        1, 1) +
                    place("gr\xc3\xb6\xc3\x9f"
                          "e",
                        R"("src/b.py")", 1, 1)},
        },
        files);
}

}  // namespace
