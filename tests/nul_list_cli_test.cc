// Whole-program runs of -0: response files of NUL-separated names, as
// find -print0 and git ls-files -z write them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness.h"

using namespace std::string_literals;

namespace {

// Files whose names a text response file cannot hold, each with "main" on
// its second line, and lists of them.
const Files files = {
    {"my file.c", "x\nint main;\n"},
    {";semi.c", "x\nint main;\n"},
    {"two\nlines.c", "x\nint main;\n"},
    {"cr\r.c", "x\nint main;\n"},
    {"ctrl\x1Az.c", "x\nint main;\n"},
    {"odd.lst", "my file.c\0;semi.c\0two\nlines.c\0"s},
    {"bytes.lst", "cr\r.c\0ctrl\x1Az.c"s},
    {"empty.lst", "\0\0a.c\0\0\0tail.c\0\0"s},
    {"routed.lst", "-v-\0main\0++\0--\0a.c\0++\0foo\0--\0tail.c\0"s},
    {"text.rsp", "a.c\ntail.c\n"},
    {"nul.rsp", "-0\n"},
};

// File names in the report are padded to the longest one, counted in bytes with control characters
// included. The name with the newline has 11, so my file.c, with 9, gets two blanks before its
// tab.
TEST(NulLists, NamesHoldEveryByteButNul)
{
    // In routed.lst the second ++ goes back from file names to search words, so foo joins main as
    // a word and tail.c joins a.c as a file. The last case expects the progress lines up to
    // missing.c and then the message, with no report at all.
    const std::vector<CliCase> cases = {
        {"blanks, a leading ; and a newline belong to the names",
            {"-v-", "-0", "main", "--", "@odd.lst"},
            crlf("; main\n\tmy file.c  \t     2\n\t;semi.c    \t     2\n\ttwo\nlines.c\t     2\n")},
        {"CR and Ctrl-Z too, and the last name needs no NUL",
            {"-v-", "-0", "main", "--", "@bytes.lst"},
            "; main\r\n\tcr\r.c   \t     2\r\n\tctrl\x1Az.c\t     2\r\n"},
        {"empty names are left out", {"-0", "main", "foo", "--", "@empty.lst"},
            "[a.c]\r\n[tail.c]\r\n; foo\r\n\ttail.c\t     1\r\n\ttail.c\t     2\r\n"
            "; main\r\n\ta.c   \t     3\r\n"},
        {"options, words, -- and ++ are routed as on the command line", {"-0", "@routed.lst"},
            "; foo\r\n\ttail.c\t     1\r\n\ttail.c\t     2\r\n; main\r\n\ta.c   \t     3\r\n"},
        {"progress lines and messages show the names as they are",
            {"-0", "main", "--", "@odd.lst", "missing.c"},
            crlf("[my file.c]\n[;semi.c]\n[two\nlines.c]\n[missing.c]\n") +
                dos("ファイル missing.c をオープンできません\n"),
            1},
    };
    run_cases(cases, files);
}

TEST(NulLists, OnlyTheResponseFilesAfterIt)
{
    // Both lists name a.c and tail.c, and main occurs only in a.c. A file named twice is reported
    // twice, hence two equal lines if each list is split by its own rule.
    const std::string both = "; main\r\n\ta.c   \t     3\r\n\ta.c   \t     3\r\n";
    // The ++ in the first case ends the file names, so that -0 is read as an option again. In the
    // third case text.rsp holds no NUL, so its whole content, the final newline included, becomes
    // one name that cannot be opened.
    const std::vector<CliCase> cases = {
        {"a text list before -0 is read as text",
            {"-v-", "main", "--", "@text.rsp", "++", "-0", "--", "@empty.lst"}, both},
        {"-0- reads text again", {"-v-", "-0", "-0-", "main", "--", "@text.rsp"},
            "; main\r\n\ta.c   \t     3\r\n"},
        {"a text list read as -0 is one name", {"-v-", "-0", "main", "--", "@text.rsp"},
            dos("ファイル a.c\ntail.c\n をオープンできません\n"), 1},
        {"-0 from a response file holds for those after it",
            {"-v-", "@nul.rsp", "main", "--", "@empty.lst"}, "; main\r\n\ta.c   \t     3\r\n"},
        {"a list that cannot be read", {"-0", "main", "@."}, dos(". 0 : リードエラー\n"), 1},
        {"a missing list", {"-0", "main", "@none.lst"},
            dos("ファイル none.lst をオープンできません\n"), 1},
    };
    run_cases(cases, files);
}

// The recipe of the README: git ls-files -z | kovra -0 ... -- @/dev/stdin.
TEST(NulLists, AListFromStandardInput)
{
    Scratch dir;
    dir.write("my file.c", "int main;\n");
    // The s suffix keeps the NULs in the string; a plain literal converted to std::string would
    // stop after a.c.
    dir.write("names", "a.c\0my file.c\0"s);
    RunSetup setup;
    setup.stdin_from = "names";
    RunResult r = dir.run({"-0", "main", "--", "@/dev/stdin"}, setup);
    // a.c is not written above: it comes with the scratch folder.
    EXPECT_BYTES(
        r.out, "[a.c]\r\n[my file.c]\r\n; main\r\n\ta.c      \t     3\r\n\tmy file.c\t     1\r\n");
    EXPECT_EQ(r.status, 0);
}

}  // namespace
