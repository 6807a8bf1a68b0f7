// Whole-program runs of the options and of response files.
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness.h"

using namespace std::string_literals;

namespace {

// The response files in the folder of every case.
const Files response_files = {
    {"words.rsp", "; search words\n-m foo bar ; rest ignored\n\n   \n"},
    {"files.rsp", "--\r\na.c\r\n"},
    {"usage.rsp", "foo -? bar\n"},
    {"nested.rsp", "@words.rsp main\n"},
    // As find -print0 writes a list: NUL bytes separate the names.
    {"print0.lst", "./a.c\0./tail.c\0"s},
    {"mixed.lst", "main\0--\0a.c tail.c\0; a comment\0missing.c\n++\0foo\0"s},
};

// Words stand before -- and files after it. Option letters match in either case, as -Q, -M and -V
// show, and of two options that contradict each other the later one wins.
TEST(Options, TheOptionTable)
{
    // The default form: a progress line, then the grouped report. Cases that must end up at layout
    // 0 share it.
    const std::string found = "[tail.c]\r\n; foo\r\n\ttail.c\t     1\r\n\ttail.c\t     2\r\n";
    // Layout numbers that differ by 65536 are the same layout: 65539 - 65536 = 3 and 65536 - 65536
    // = 0. The name of -o must be attached, so in "-o out.txt" the name becomes a search word,
    // reported without references. The last case expects the progress line before the message,
    // which shows that the output file is opened only after the inputs are scanned.
    const std::vector<CliCase> cases = {
        {"-q, -Q and -quiet all leave out words without references", {"-Q", "nothing", "--", "a.c"},
            "[a.c]\r\n"},
        {"-quiet", {"-quiet", "nothing", "--", "a.c"}, "[a.c]\r\n"},
        {"-n, its rest ignored", {"-nothing", "main", "foo", "--", "a.c"}, "[a.c]\r\nmain\r\n"},
        {"-m keeps the lines", {"-M", "-v-", "return", "--", "a.c"},
            "; return\r\n\ta.c \t     5 :     return 0;\r\n"},
        {"-m- turns it off again", {"-m", "-m-", "-v-", "return", "--", "a.c"},
            "; return\r\n\ta.c \t     5\r\n"},
        {"-v- and -v", {"-v-", "-V", "foo", "--", "tail.c"}, found},
        {"-v- silences the progress lines", {"-v-", "foo", "--", "tail.c"},
            "; foo\r\n\ttail.c\t     1\r\n\ttail.c\t     2\r\n"},
        {"-x3abc is layout 3", {"-x3abc", "foo", "--", "tail.c"},
            "[tail.c]\r\ntail.c\r\n\tfoo\r\n"},
        {"-xabc is layout 0", {"-xabc", "foo", "--", "tail.c"}, found},
        {"-x0 after -x is the default", {"-x", "-x0", "foo", "--", "tail.c"}, found},
        {"-x65539 is layout 3", {"-x65539", "foo", "--", "tail.c"},
            "[tail.c]\r\ntail.c\r\n\tfoo\r\n"},
        {"-x65536 is layout 0", {"-x65536", "foo", "--", "tail.c"}, found},
        {"-x-2 is flat", {"-x-2", "-v-", "foo", "--", "tail.c"},
            "tail.c\t     1 : foo\r\ntail.c\t     2 : foo\r\n"},
        {"-x010 is ten, flat", {"-x010", "-v-", "foo", "--", "tail.c"},
            "tail.c\t     1 : foo\r\ntail.c\t     2 : foo\r\n"},
        {"-x99999999999 saturates to -1, flat", {"-x99999999999", "-v-", "foo", "--", "tail.c"},
            "tail.c\t     1 : foo\r\ntail.c\t     2 : foo\r\n"},
        {"-o with a separate name sets nothing", {"-o", "out.txt", "-v-", "--", "tail.c"},
            "; out.txt\r\n"},
        {"-o alone clears an earlier -o", {"-oout.txt", "-o", "-v-", "foo", "--", "tail.c"},
            "; foo\r\n\ttail.c\t     1\r\n\ttail.c\t     2\r\n"},
        {"-? prints the usage even after names", {"foo", "-?", "--", "a.c"}, usage_bytes()},
        {"a lone - prints the usage", {"foo", "-"}, usage_bytes()},
        {"-q alone names no file", {"-q"}, dos("ファイル名を指定してください\n"), 1},
        {"an output file that cannot be created, after the scan",
            {"-onone/r.txt", "main", "--", "a.c"},
            "[a.c]\r\n" + dos("ファイル none/r.txt をオープンできません\n"), 1},
    };
    run_cases(cases, response_files);
}

// The message is the whole expected output: no progress line for a.c comes before it, so a bad
// option stops the run before the scan.
TEST(Options, IncorrectOptions)
{
    std::vector<CliCase> cases;
    // The last option is a two-byte Shift_JIS character whose second byte, 0x5C, is also the code
    // of the backslash. Both bytes must come back unchanged in the message.
    for (const char* option : {"---", "--x", "-+", "-z", "-\x95\x5C"}) {
        cases.push_back({option, {"foo", option, "--", "a.c"},
            "Incorrect command line option : "s + option + "\r\n", 1});
    }
    run_cases(cases, response_files);
}

TEST(Options, ReportGoesToTheOutputFileInTextMode)
{
    Scratch dir;
    RunResult r = dir.run({"-oreport.txt", "foo", "main", "--", "a.c", "tail.c"});
    // With -o only the report moves to the file; the progress lines stay on standard output.
    EXPECT_BYTES(r.out, "[a.c]\r\n[tail.c]\r\n");
    // The file is compared byte by byte, so the CR LF line ends are checked too.
    EXPECT_BYTES(dir.read("report.txt"),
        "; foo\r\n\ttail.c\t     1\r\n\ttail.c\t     2\r\n; main\r\n\ta.c   \t     3\r\n");
    EXPECT_EQ(r.status, 0);
}

TEST(Options, OutputNameIsKeptWhole)
{
    Scratch dir;
    std::string path;
    // Each folder name has 51 characters and a slash follows it, so six levels give 6 * 52 = 312,
    // and report.txt makes 322. The length is spread over folders because a single file name may
    // not be that long on common file systems.
    for (int i = 0; i < 6; i++) {
        path += std::string(50, 'd') + std::to_string(i);
        // mkdir creates one level at a time, so every parent has to exist before the next pass.
        ASSERT_EQ(mkdir(dir.file(path).c_str(), 0755), 0);
        path += "/";
    }
    path += "report.txt";
    // Guards the point of the test: with a shorter path a cut name would go unnoticed.
    ASSERT_GT(path.size(), 300u);
    RunResult r = dir.run({"-o" + path, "-v-", "main", "--", "a.c"});
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES(dir.read(path), "; main\r\n\ta.c \t     3\r\n");
}

TEST(ResponseFiles, NamesAsIfOnTheCommandLine)
{
    const std::string usage = usage_bytes();
    // A response file's contents take the place of its @ argument, so -m, -- and ++ in it act on
    // what follows. In mixed.lst the comment runs past the NUL to the newline, so missing.c is
    // skipped; ++ then makes foo a word. In nested.rsp, @words.rsp is itself taken as a search
    // word. A lone @ leaves an empty name between the two blanks of the message.
    const std::vector<CliCase> cases = {
        {"options and words, a comment, empty lines", {"@words.rsp", "--", "tail.c"},
            "[tail.c]\r\n; bar\r\n; foo\r\n\ttail.c\t     1 : first foo\r\n"
            "\ttail.c\t     2 : last foo\r\n"},
        {"-- in a response file holds for the command line after it", {"main", "@files.rsp", "a.c"},
            "[a.c]\r\n[a.c]\r\n; main\r\n\ta.c \t     3\r\n\ta.c \t     3\r\n"},
        {"@ after -- still names a response file", {"main", "--", "@files.rsp"},
            "[a.c]\r\n; main\r\n\ta.c \t     3\r\n"},
        {"response files do not nest", {"-v-", "@nested.rsp", "--", "a.c"},
            "; @words.rsp\r\n; main\r\n\ta.c \t     3\r\n"},
        {"-? in a response file", {"@usage.rsp", "--", "a.c"}, usage},
        {"a missing response file", {"foo", "@missing.rsp"},
            dos("ファイル missing.rsp をオープンできません\n"), 1},
        {"a lone @ names the empty name", {"foo", "@"}, dos("ファイル  をオープンできません\n"), 1},
        {"a directory after @ reads as an error", {"foo", "@."}, dos(". 0 : リードエラー\n"), 1},
        {"a NUL separates names: a find -print0 list names every file",
            {"-v-", "main", "foo", "--", "@print0.lst"},
            "; foo\r\n\t./tail.c\t     1\r\n\t./tail.c\t     2\r\n; main\r\n\t./a.c   \t     3\r\n"},
        {"a NUL separates as a blank does, and a ; after it begins a comment",
            {"-v-", "@mixed.lst"},
            "; foo\r\n\ttail.c\t     1\r\n\ttail.c\t     2\r\n; main\r\n\ta.c   \t     3\r\n"},
    };
    run_cases(cases, response_files);
}

TEST(ResponseFiles, AFindPrint0ListFromAPipeNamesEveryFile)
{
    Scratch dir;
    dir.write("names", "./a.c\0./b.c\0./tail.c\0"s);
    RunSetup setup;
    setup.stdin_from = "names";
    // No -0 is given: the list is read as text, where a NUL separates names too. helper is named
    // after main but reported first, since the report sorts the words.
    RunResult r = dir.run({"main", "helper", "--", "@/dev/stdin"}, setup);
    EXPECT_BYTES(r.out,
        "[./a.c]\r\n[./b.c]\r\n[./tail.c]\r\n; helper\r\n\t./b.c   \t     1\r\n"
        "; main\r\n\t./a.c   \t     3\r\n");
    EXPECT_EQ(r.status, 0);
}

TEST(ResponseFiles, LongLinesAndNamesAreReadWhole)
{
    Scratch dir;
    std::string word(400, 'w');
    // The end of the long comment looks like arguments. If the line were read in pieces, -z would
    // be refused as an option or @x opened as a response file. The -- after the word makes long.c
    // on the next line a file name.
    dir.write(
        "long.rsp", "; " + std::string(2000, 'c') + " -z @x -- never\n" + word + " --\nlong.c\n");
    dir.write("long.c", "x " + word + " y\n");
    RunResult r = dir.run({"-v-", "@long.rsp"});
    // The heading shows that the 400-character word came whole from the response file, and the
    // reference that it was matched whole in long.c.
    EXPECT_BYTES(r.out, "; " + word + "\r\n\tlong.c\t     1\r\n");
    EXPECT_EQ(r.status, 0);
}

}  // namespace
