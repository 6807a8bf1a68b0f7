// Whole-program runs of the options for Unix users: -g (the lines editors
// read), -u (LF line ends, messages on standard error), the English
// messages and the locale, --help and --version.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "text/shift_jis_for_tests.h"
#include "tests/harness.h"

using namespace std::string_literals;

namespace {

// The locale of a run that should not depend on the test's own.
const std::vector<std::string> c_locale = {"LC_ALL=", "LC_MESSAGES=", "LANG=C"};
const std::vector<std::string> ja_locale = {"LC_ALL=", "LC_MESSAGES=", "LANG=ja_JP.UTF-8"};

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::string usage_english =
    "[kovra] searches several files for several words and shows where each was found\n"
    "usage kovra [-option(s)] <file(s)>\n"
    "  -oNAME    the output file's name\n"
    "  --        the names after this are file names\n"
    "  ++        the names after this are search words\n"
    "  -q        do not show the words that have no reference\n"
    "  -n        show no references, only the words found\n"
    "  -m        keep the text of the lines found (needs much memory)\n"
    "  -v-       messages off\n"
    "  @RESFILE  read a response file\n";

// Files with tabs, CR bytes, NUL bytes and long lines for the columns.
const Files column_files = {
    {"cr.c", "ab\rc foo\r\n\r\n\rfoo\r\t\rfoo\n"},
    {"nul.c", "one\0foo two\nfoo\0\n"s},
    {"long.c", std::string(300000, ' ') + "foo " + std::string(70000, '+') + "foo\nfoo"},
};

// Every case of the flat layout (-x, -x1, -x7 and the other numbers) as
// editor lines, with and without the lines' text.
TEST(EditorLines, EveryFlatCaseAsEditorLines)
{
    const std::string progress = "[words.c]\r\n[tail.c]\r\n";
    const std::vector<std::string> files = {"--", "words.c", "tail.c"};
    std::string word(300, 'w');
    const std::vector<CliCase> cases = {
        {"the flat case", joined({"-g", "foo", "nothing"}, files),
            progress +
                "words.c:1:12:foo\r\nwords.c:2:1:foo\r\nwords.c:2:5:foo\r\n"
                "tail.c:1:7:foo\r\ntail.c:2:6:foo\r\n"},
        {"the flat case with lines", joined({"-g", "-m", "foo", "nothing"}, files),
            progress +
                "words.c:1:12:foo:x=foo_bar2+foo;\r\nwords.c:2:1:foo:foo foo\r\n"
                "words.c:2:5:foo:foo foo\r\ntail.c:1:7:foo:first foo\r\n"
                "tail.c:2:6:foo:last foo\r\n"},
        {"flat with lines, a last line without newline", joined({"-m", "-g", "last", "x"}, files),
            progress + "tail.c:2:1:last:last foo\r\nwords.c:1:1:x:x=foo_bar2+foo;\r\n"},
        {"flat without lines", joined({"-g", "last", "x"}, files),
            progress + "tail.c:2:1:last\r\nwords.c:1:1:x\r\n"},
        {"after a byte above 0x7F", joined({"-g", "alpha"}, files),
            progress + "words.c:4:15:alpha\r\n"},
        {"after a byte above 0x7F, with lines", joined({"-G", "-m", "alpha"}, files),
            progress +
                "words.c:4:15:alpha:\x83"
                "ABC and Zeta alpha\r\n"},
        {"-g takes no value", {"-gxyz", "-v-", "foo", "--", "tail.c"},
            "tail.c:1:7:foo\r\ntail.c:2:6:foo\r\n"},
        {"-m- takes the lines away again", {"-g", "-m", "-m-", "-v-", "foo", "--", "tail.c"},
            "tail.c:1:7:foo\r\ntail.c:2:6:foo\r\n"},
        {"long words compare whole", {"-v-", "-g", word, word.substr(0, 259), "--", "long.c"},
            "long.c:3:1:" + word.substr(0, 259) + "\r\nlong.c:1:1:" + word + "\r\n"},
        {"a Shift_JIS line, its bytes counted", {"-v-", "-g", "-m", "foo", "--", "テスト.c", "a.c"},
            "テスト.c:1:8:foo:\x83\x65\x83\x58\x83\x67 foo\r\n"},
    };
    run_cases(cases,
        {{"long.c", word + "\n" + word + "w\n" + word.substr(0, 259) + "\n"},
            {"テスト.c", "\x83\x65\x83\x58\x83\x67 foo\n"}});
}

TEST(EditorLines, ColumnsAreBytesInTheLineAsRead)
{
    const std::vector<CliCase> cases = {
        {"a tab counts one byte; CR LF lines", {"-v-", "-g", "return", "x", "helper", "--", "b.c"},
            "b.c:1:12:helper\r\nb.c:3:2:return\r\nb.c:1:23:x\r\nb.c:3:9:x\r\n"},
        {"CR bytes inside a line are dropped", {"-v-", "-g", "-m", "foo", "--", "cr.c"},
            "cr.c:1:5:foo:abc foo\r\ncr.c:3:1:foo:foo\tfoo\r\ncr.c:3:5:foo:foo\tfoo\r\n"},
        {"a NUL byte is one byte", {"-v-", "-g", "foo", "two", "--", "nul.c"},
            "nul.c:1:5:foo\r\nnul.c:2:1:foo\r\nnul.c:1:9:two\r\n"},
        {"a NUL byte in the line shown", {"-v-", "-g", "-m", "two", "--", "nul.c"},
            "nul.c:1:9:two:one\0foo two\r\n"s},
        {"Ctrl-Z ends the file", {"-v-", "-g", "foo", "hidden", "--", "ctrlz.c"},
            "ctrlz.c:1:1:foo\r\nctrlz.c:2:1:foo\r\n"},
        {"far into a long line, and at its end", {"-v-", "-g", "foo", "--", "long.c"},
            "long.c:1:300001:foo\r\nlong.c:1:370005:foo\r\nlong.c:2:1:foo\r\n"},
        {"a file named twice", {"-v-", "-g", "main", "--", "a.c", "a.c"},
            "a.c:3:5:main\r\na.c:3:5:main\r\n"},
    };
    run_cases(cases, column_files);
}

// -g is a layout: the latest of -g and -x chooses; -n comes first of all,
// and -q changes nothing.
TEST(EditorLines, TheLatestLayoutOptionChooses)
{
    const std::vector<std::string> run = {"-v-", "foo", "nothing", "--", "tail.c"};
    const std::string editor = "tail.c:1:7:foo\r\ntail.c:2:6:foo\r\n";
    const std::vector<CliCase> cases = {
        {"-x3, then -g", joined({"-x3", "-g"}, run), editor},
        {"-x2, then -g", joined({"-x2", "-g"}, run), editor},
        {"-g, then -x0", joined({"-g", "-x0"}, run),
            "; foo\r\n\ttail.c\t     1\r\n\ttail.c\t     2\r\n; nothing\r\n"},
        {"-g, then -x", joined({"-g", "-x"}, run),
            "tail.c\t     1 : foo\r\ntail.c\t     2 : foo\r\n"},
        {"-g, then -x3", joined({"-g", "-x3"}, run), "tail.c\r\n\tfoo\r\n"},
        {"-g and -n", joined({"-g", "-n"}, run), "foo\r\n"},
        {"-n and -g", joined({"-n", "-g"}, run), "foo\r\n"},
        {"-g and -q", joined({"-g", "-q"}, run), editor},
        {"nothing found", {"-v-", "-g", "nothing", "--", "tail.c"}, ""},
    };
    run_cases(cases);
}

TEST(EditorLines, IntoReportFiles)
{
    Scratch dir;
    RunResult r = dir.run({"-v-", "-g", "-oreport.txt", "main", "--", "a.c"});
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES(dir.read("report.txt"), "a.c:3:5:main\r\n");
    // Layout 4 after -g writes its report files, and uses no -o.
    r = dir.run({"-v-", "-g", "-x4", "-oother.txt", "main", "--", "a.c"});
    EXPECT_BYTES(dir.read("a.___"), "\tmain\r\n");
    EXPECT_FALSE(dir.exists("other.txt"));
}

// -u: LF line ends everywhere, the report alone on standard output, the
// progress lines on standard error only when -v asks for them (it is no
// terminal here).
TEST(Unix, LfLineEndsAndAReportAloneOnStandardOutput)
{
    const std::vector<std::string> files = {"--", "words.c", "tail.c"};
    const std::vector<CliCase> cases = {
        {"the editor lines for a quickfix list", joined({"-u", "-g", "foo"}, files),
            "words.c:1:12:foo\nwords.c:2:1:foo\nwords.c:2:5:foo\ntail.c:1:7:foo\ntail.c:2:6:foo\n",
            0, {}, c_locale, ""},
        {"grouped, quiet", joined({"-u", "-q", "foo", "nothing"}, files),
            "; foo\n\twords.c\t     1\n\twords.c\t     2\n\twords.c\t     2\n"
            "\ttail.c \t     1\n\ttail.c \t     2\n",
            0, {}, c_locale, ""},
        {"grouped with lines", joined({"-u", "-m", "last"}, files),
            "; last\n\ttail.c \t     2 : last foo\n", 0, {}, c_locale, ""},
        {"flat with lines", joined({"-u", "-x", "-m", "x"}, files),
            "words.c\t     1 [x] : x=foo_bar2+foo;\n", 0, {}, c_locale, ""},
        {"pairs", joined({"-u", "-x2", "last"}, files), "tail.c  : last\n", 0, {}, c_locale, ""},
        {"names only", joined({"-u", "-n", "foo", "nothing"}, files), "foo\n", 0, {}, c_locale, ""},
        {"file order", joined({"-x3", "-u", "foo", "Zeta"}, files),
            "words.c\n\tZeta\n\tfoo\ntail.c\n\tfoo\n", 0, {}, c_locale, ""},
        {"-v asks for the progress lines", joined({"-u", "-v", "-g", "last"}, files),
            "tail.c:2:1:last\n", 0, {}, c_locale, "[words.c]\n[tail.c]\n"},
        {"-v before -u asks too", joined({"-v", "-u", "-n", "last"}, files), "last\n", 0, {},
            c_locale, "[words.c]\n[tail.c]\n"},
        {"-v- after -v", joined({"-u", "-v", "-v-", "-n", "last"}, files), "last\n", 0, {},
            c_locale, ""},
        {"a CR LF input", {"-u", "-g", "-m", "return", "--", "b.c"},
            "b.c:3:2:return:\treturn x * 2;\n", 0, {}, c_locale, ""},
    };
    run_cases(cases);
}

// -u reads the inputs as Unix text, whatever its place on the command
// line: a CR separates words as a blank does, a CR before LF is no part
// of a kept line, Ctrl-Z is a byte like any other, and a UTF-8 byte-order
// mark is no part of the first line (a column counts from the byte after
// it, as vim and ripgrep count).  Without -u the inputs stay DOS text.
TEST(Unix, InputIsUnixText)
{
    const Files files = {{"cr.c", "a = 1\rfoo = 2\r\nfoo\x1A foo\n"},
        {"bom.c", "\xEF\xBB\xBF" "foo(x);\r\n  foo\n"}};
    const std::vector<CliCase> cases = {
        {"a lone CR and a Ctrl-Z separate", {"-u", "-g", "-m", "foo", "--", "cr.c"},
            "cr.c:1:7:foo:a = 1\rfoo = 2\ncr.c:2:1:foo:foo\x1A foo\ncr.c:2:6:foo:foo\x1A foo\n",
            0, {}, c_locale, ""},
        {"-u after the files", {"-g", "foo", "--", "cr.c", "++", "-u"},
            "cr.c:1:7:foo\ncr.c:2:1:foo\ncr.c:2:6:foo\n", 0, {}, c_locale, ""},
        {"the byte-order mark", {"-u", "-g", "-m", "foo", "--", "bom.c"},
            "bom.c:1:1:foo:foo(x);\nbom.c:2:3:foo:  foo\n", 0, {}, c_locale, ""},
        {"grouped with lines", {"-u", "-m", "foo", "--", "bom.c", "cr.c"},
            "; foo\n\tbom.c\t     1 : foo(x);\n\tbom.c\t     2 :   foo\n"
            "\tcr.c \t     1 : a = 1\rfoo = 2\n\tcr.c \t     2 : foo\x1A foo\n"
            "\tcr.c \t     2 : foo\x1A foo\n",
            0, {}, c_locale, ""},
        {"DOS text without -u: 1foo is no word", {"-v-", "-g", "-m", "foo", "--", "cr.c", "bom.c"},
            "cr.c:2:1:foo:foo\r\n"
            "bom.c:1:4:foo:\xEF\xBB\xBF" "foo(x);\r\nbom.c:2:3:foo:  foo\r\n",
            0, {}, c_locale},
    };
    run_cases(cases, files);
}

TEST(Unix, ReportFilesHaveLfLineEnds)
{
    Scratch dir;
    RunResult r = dir.run({"-u", "-oreport.txt", "foo", "main", "--", "a.c", "tail.c"});
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES(r.out, "");
    EXPECT_BYTES(r.err, "");
    EXPECT_BYTES(dir.read("report.txt"),
        "; foo\n\ttail.c\t     1\n\ttail.c\t     2\n; main\n\ta.c   \t     3\n");
    r = dir.run({"-u", "-x4", "foo", "main", "int", "--", "a.c", "tail.c"});
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES(dir.read("a.___"), "\tint\n\tmain\n");
    EXPECT_BYTES(dir.read("tail.___"), "\tfoo\n");
}

// A report large enough to be formatted in parts on worker threads ends
// its lines, the word lines too, as one thread's does.
TEST(Unix, AReportMadeInPartsHasLfLineEnds)
{
    Scratch dir;
    std::string text;
    for (int i = 0; i < 40000; i++)
        text += "foo bar;\n";
    dir.write("big.c", text);
    for (const char* layout : {"-x0", "-g"}) {
        SCOPED_TRACE(layout);
        RunResult r = dir.run({"-u", layout, "-m", "bar", "foo", "--", "big.c", "big.c"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.find('\r'), std::string::npos);
        EXPECT_EQ(
            std::count(r.out.begin(), r.out.end(), '\n'), 4 * 40000 + (layout == "-x0"s ? 2 : 0));
    }
}

// The messages with -u, each on standard error with a LF line end, in
// English for the C locale; none of them on standard output.
TEST(Unix, EveryMessageOnStandardErrorInEnglish)
{
    const std::vector<CliCase> cases = {
        {"the usage text", {"-u", "-?"}, "", 0, {}, c_locale, usage_english + "\n"},
        {"the usage text from a lone -", {"foo", "-u", "-"}, "", 0, {}, c_locale,
            usage_english + "\n"},
        {"no file named", {"-u", "foo"}, "", 2, {}, c_locale, "kovra: Please name a file\n"},
        {"an input that cannot be opened, and the report", {"-u", "foo", "--", "missing.c"},
            "; foo\n", 2, {}, c_locale, "kovra: missing.c: No such file or directory\n"},
        {"with its progress line", {"-u", "-v", "foo", "--", "a.c", "missing.c"}, "; foo\n", 2,
            {}, c_locale, "[a.c]\n[missing.c]\nkovra: missing.c: No such file or directory\n"},
        {"a read error", {"-u", "foo", "--", "."}, "; foo\n", 2, {}, c_locale,
            "kovra: .: Is a directory\n"},
        {"a response-file read error", {"-u", "foo", "@."}, "", 2, {}, c_locale,
            "kovra: .: Is a directory\n"},
        {"a missing response file", {"-u", "@missing.rsp"}, "", 2, {}, c_locale,
            "kovra: missing.rsp: No such file or directory\n"},
        {"the duplicate warning, and the report", {"-u", "foo", "foo", "--", "tail.c"},
            "; foo\n\ttail.c\t     1\n\ttail.c\t     2\n", 0, {}, c_locale,
            "kovra: warning: the search word foo is given more than once\n"},
        {"an incorrect option", {"-u", "-h"}, "", 2, {}, c_locale,
            "kovra: unknown option -h; see kovra --help\n"},
        {"-o naming an input", {"-u", "main", "-oa.c", "--", "a.c"}, "", 2, {}, c_locale,
            "kovra: The output file a.c is an input file\n"},
        {"a layout-4 report over an input", {"-u", "-x4", "main", "--", "a.c", "a.___"}, "", 2, {},
            c_locale, "kovra: a.c has the report file a.___, which is an input file\n"},
        {"two inputs sharing a report", {"-u", "-x4", "main", "--", "a.c", "a.h"}, "", 2, {},
            c_locale, "kovra: a.c and a.h have the same report file a.___\n"},
        {"an output file that cannot be created", {"-u", "-onone/r.txt", "main", "--", "a.c"}, "",
            2, {}, c_locale, "kovra: none/r.txt: No such file or directory\n"},
    };
    run_cases(cases, {{"a.___", ""}, {"a.h", ""}});
}

// Without -u, KOVRA_MESSAGES=English gives the same texts the DOS way:
// on standard output with CR LF line ends.
TEST(Unix, EnglishMessagesWithoutUnixConventions)
{
    const std::vector<std::string> english = {"KOVRA_MESSAGES=English"};
    const std::vector<CliCase> cases = {
        {"the usage text", {}, crlf(usage_english + "\n"), 0, {}, english, ""},
        {"no file named", {"foo"}, "Please name a file\r\n", 1, {}, english, ""},
        {"an input that cannot be opened", {"foo", "--", "missing.c"},
            "[missing.c]\r\nCannot open file missing.c\r\n", 1, {}, english, ""},
        {"a bad thread count", {"foo", "--", "a.c"},
            "The value x of the environment variable KOVRA_THREADS is not a whole number from "
            "1 to 1024\r\n",
            1, {}, {"KOVRA_MESSAGES=en", "KOVRA_THREADS=x"}, ""},
    };
    run_cases(cases);
}

// Options take effect when met: what came before -u was written the DOS
// way, and the environment is read before any option.
TEST(Unix, WhatComesBeforeUnixConventions)
{
    const std::vector<CliCase> cases = {
        {"a duplicate warning before -u", {"foo", "foo", "-u", "--", "tail.c"},
            dos("foo         \t     0 : foo が多重定義かも\n") +
                "; foo\n\ttail.c\t     1\n\ttail.c\t     2\n",
            0, {}, c_locale, ""},
        {"a bad thread count", {"-u", "foo", "--", "a.c"},
            dos("環境変数 KOVRA_THREADS の値 x は 1 から 1024 までの整数ではありません\n"), 1, {},
            joined(c_locale, {"KOVRA_THREADS=x"}), ""},
        {"an unknown KOVRA_MESSAGES", {"-u", "foo", "--", "a.c"},
            "The value x of the environment variable KOVRA_MESSAGES is none of Shift_JIS, SJIS, "
            "UTF-8, English and en\r\n",
            1, {}, joined(c_locale, {"KOVRA_MESSAGES=x"}), ""},
        {"-u after -- is a file name", {"foo", "--", "-u"},
            "[-u]\r\n" + dos("ファイル -u をオープンできません\n"), 1, {}, c_locale, ""},
    };
    run_cases(cases);
}

// With -u and KOVRA_MESSAGES unset, the locale chooses as GNU programs
// do; KOVRA_MESSAGES, when set, chooses for every run.
TEST(Unix, TheLocaleOrKovraMessagesChooseTheLanguage)
{
    const std::string japanese = "ファイル名を指定してください\n";
    const std::string english = "Please name a file\n";
    const struct {
        std::vector<std::string> environment;
        std::string err;
    } cases[] = {
        {ja_locale, japanese},
        {{"LC_ALL=", "LC_MESSAGES=ja_JP.UTF-8", "LANG=C"}, japanese},
        {{"LC_ALL=C", "LC_MESSAGES=ja_JP.UTF-8", "LANG=ja_JP.UTF-8"}, english},
        {{"LC_ALL=POSIX", "LC_MESSAGES=", "LANG="}, english},
        {{"LC_ALL=", "LC_MESSAGES=", "LANG=de_DE.UTF-8"}, english},
        {{"LC_ALL=", "LC_MESSAGES=", "LANG="}, english},
        {joined(ja_locale, {"KOVRA_MESSAGES=English"}), english},
        {joined(c_locale, {"KOVRA_MESSAGES=utf8"}), japanese},
        {joined(c_locale, {"KOVRA_MESSAGES=SJIS"}), to_shift_jis(japanese)},
        {joined(c_locale, {"KOVRA_MESSAGES="}), english},
    };
    std::vector<CliCase> runs;
    for (const auto& c : cases) {
        std::string name;
        for (const std::string& v : c.environment)
            name += v + " ";
        runs.push_back({name, {"-u", "foo"}, "", 2, {}, c.environment, "kovra: " + c.err});
    }
    run_cases(runs);
}

// A write error on standard output is told once, on standard error, with
// the name of the stream in the run's language.
TEST(Unix, AWriteErrorIsToldOnceOnStandardError)
{
    Scratch dir;
    ASSERT_EQ(symlink("/dev/full", dir.file("full.txt").c_str()), 0);
    const struct {
        std::vector<std::string> args;
        std::string stdout_to;
        std::vector<std::string> environment;
        std::string err;
    } cases[] = {
        {{"-u", "main", "--", "a.c"}, "/dev/full", c_locale,
            "kovra: standard output: No space left on device\n"},
        {{"-u", "main", "--", "a.c"}, "/dev/full", ja_locale,
            "kovra: 標準出力: No space left on device\n"},
        {{"-u", "-ofull.txt", "main", "--", "a.c"}, "", c_locale,
            "kovra: full.txt: No space left on device\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        RunSetup setup;
        setup.stdout_to = c.stdout_to;
        setup.environment = c.environment;
        RunResult r = dir.run(c.args, setup);
        EXPECT_EQ(r.status, 2);
        EXPECT_BYTES(r.out, "");
        EXPECT_BYTES(r.err, c.err);
    }
}

// Running out of memory anywhere after -u is the message on standard
// error and status 2; the report, whole or in part, is all standard output
// holds.  Before -u (the first allocations of a run) it is the DOS message
// and status 1.
TEST(Unix, RunningOutOfMemoryIsAMessageOnStandardError)
{
#ifdef KOVRA_SANITIZED
    GTEST_SKIP() << "the sanitizers bring their own allocator";
#else
    const std::vector<std::string> args = {"-u", "-g", "-m", "main", "int", "--", "a.c", "b.c"};
    const std::string report =
        "a.c:3:1:int:int main(void)\nb.c:1:8:int:static int helper(int x)\n"
        "b.c:1:19:int:static int helper(int x)\na.c:3:5:main:int main(void)\n";
    Scratch dir;
    int no_memory = 0;
    RunResult r;
    for (int k = 1; k <= 150; k++) {
        SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
        RunSetup setup;
        setup.environment = joined(c_locale,
            {"LD_PRELOAD=" KOVRA_FAIL_ALLOC, "FAIL_ALLOC_AT=" + std::to_string(k),
                k % 2 ? "KOVRA_THREADS=1" : "KOVRA_THREADS=3"});
        r = dir.run(args, setup);
        if (r.status == 1 && r.err.empty()) {
            EXPECT_BYTES(r.out, dos("メモリが足りない\n"));
        } else if (r.status == 2) {
            no_memory++;
            EXPECT_BYTES(r.err, "kovra: Not enough memory\n");
            EXPECT_BYTES(r.out, report.substr(0, r.out.size()));
        } else {
            EXPECT_EQ(r.status, 0);
            EXPECT_BYTES(r.out, report);
            EXPECT_BYTES(r.err, "");
        }
    }
    EXPECT_GT(no_memory, 5);
    EXPECT_EQ(r.status, 0) << "the sweep ends below the allocations a run makes";
#endif
}

// The far end of a pseudo-terminal, for a run's standard error: raw, so
// that the bytes read are the bytes written.
class Terminal {
public:
    Terminal()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        name_ = ptsname(master_);
        near_ = open(name_.c_str(), O_RDWR | O_NOCTTY);
        termios t;
        if (near_ < 0 || tcgetattr(near_, &t) != 0)
            return;
        cfmakeraw(&t);
        tcsetattr(near_, TCSANOW, &t);
        fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    ~Terminal()
    {
        close(near_);
        close(master_);
    }
    bool ready() const { return near_ >= 0; }
    const std::string& name() const { return name_; }
    // What was written on it since the last call.
    std::string written()
    {
        std::string bytes;
        char buf[4096];
        ssize_t n;
        while ((n = read(master_, buf, sizeof buf)) > 0)
            bytes.append(buf, n);
        return bytes;
    }

private:
    int master_ = -1;
    int near_ = -1;
    std::string name_;
};

// The drawings of the progress line after the first: whether a run takes
// long enough between two files for one is the machine's.
std::string without_redraws(std::string bytes)
{
    size_t at = bytes.find("\x1b[K");
    while (at != std::string::npos && (at = bytes.find('\r', at)) != std::string::npos) {
        size_t end = bytes.find("\x1b[K", at);
        bool redraw = end != std::string::npos && end > at + 1 &&
            bytes.find_first_of("\r\n", at + 1) >= end;
        if (redraw)
            bytes.erase(at, end + 3 - at);
        else
            at++;
    }
    return bytes;
}

// With -u the progress is one line on a terminal, drawn at the first file,
// erased at the end and before a message; -v asks for a line per file.
TEST(Unix, ProgressShowsOnATerminalUnlessVMinusSaysNo)
{
    Terminal terminal;
    if (!terminal.ready())
        GTEST_SKIP() << "no pseudo-terminal";
    Scratch dir;
    const struct {
        std::vector<std::string> args;
        std::string out, err;
    } cases[] = {
        {{"-u", "-g", "main", "--", "a.c", "tail.c"}, "a.c:3:5:main\n",
            "\r0/2  0.0 MB  a.c\x1b[K\r\x1b[K"},
        {{"-u", "-v-", "-g", "main", "--", "a.c", "tail.c"}, "a.c:3:5:main\n", ""},
        {{"-u", "-v", "-g", "main", "--", "a.c", "tail.c"}, "a.c:3:5:main\n",
            "[a.c]\n[tail.c]\n"},
        {{"-u", "-g", "main", "--", "a.c", "missing.c"}, "a.c:3:5:main\n",
            "\r0/2  0.0 MB  a.c\x1b[K\r\x1b[Kkovra: missing.c: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        for (const char* threads : {"KOVRA_THREADS=1", "KOVRA_THREADS=4"}) {
            RunSetup setup;
            setup.stderr_to = terminal.name();
            setup.environment = joined(c_locale, {threads});
            RunResult r = dir.run(c.args, setup);
            EXPECT_BYTES(without_redraws(terminal.written()), c.err) << threads;
            EXPECT_BYTES(r.out, c.out) << threads;
        }
    }
}

// The full help's lines for the options, made from the option table as
// the tool makes them: the synopsis in a column of 10, or on a line of
// its own when longer, then the help line.
std::string option_lines(bool english)
{
    struct Row {
        const char* synopsis;
        const char* utf8;
        const char* english;
    };
    static const Row rows[] = {
#define KOVRA_OPTION(name, value, handler, completion, listed, synopsis, utf8, english)            \
    {synopsis, utf8, english},
#include "driver/option_list.h"
#undef KOVRA_OPTION
    };
    std::string lines;
    for (const Row& row : rows) {
        std::string synopsis = row.synopsis;
        lines += "  " + synopsis +
            (synopsis.size() < 10 ? std::string(10 - synopsis.size(), ' ') : "\n            ") +
            (english ? row.english : row.utf8) + "\n";
    }
    return lines;
}

const std::string full_help_english =
    "[kovra] searches several files for several words and shows where each was found\n"
    "usage: kovra [options] word... -- file... [++ word... -- file...]\n"
    "       kovra -r[PATTERNS] [options] word... -- folder... [file...]\n"
    "\n"
    "Options (a value is glued to its letter: -oREPORT, -x2; upper or lower case alike):\n" +
    option_lines(true) +
    "  --        the names after this are file names\n"
    "  ++        the names after this are search words\n"
    "  @FILE     read more names from the response file FILE (also after --)\n"
    "\n"
    "Environment:\n"
    "  KOVRA_MESSAGES  the messages' form: Shift_JIS, UTF-8 or English\n"
    "                  (unset: Shift_JIS; after -u, the locale's language)\n"
    "  KOVRA_THREADS   the number of threads, 1 to 1024 (unset: one per CPU)\n"
    "  LC_ALL, LC_MESSAGES, LANG\n"
    "                  after -u with no KOVRA_MESSAGES: a ja locale gives\n"
    "                  Japanese (UTF-8), any other English\n"
    "\n"
    "Config file (options read before the command line):\n"
    "  KOVRA_CONFIG    the config file's name (empty: none is read); unset:\n"
    "                  $XDG_CONFIG_HOME/kovra/config (~/.config/kovra/config)\n"
    "  this run reads none (KOVRA_CONFIG is empty)\n"
    "\n"
    "More in the manual page: man kovra\n";

const std::string full_help_utf8 =
    "[kovra] 複数のファイルから複数の単語を検索し、各々の見つかった位置を表示\n"
    "使い方: kovra [options] word... -- file... [++ word... -- file...]\n"
    "        kovra -r[PATTERNS] [options] word... -- folder... [file...]\n"
    "\n"
    "オプション (値は文字の直後に続ける: -oREPORT, -x2。大文字も小文字も同じ):\n" +
    option_lines(false) +
    "  --        これより後ろの名前はファイル名\n"
    "  ++        これより後ろの名前は検索単語名\n"
    "  @FILE     レスポンス・ファイル FILE から名前を読む (-- の後でも)\n"
    "\n"
    "環境変数:\n"
    "  KOVRA_MESSAGES  メッセージの形式: Shift_JIS、UTF-8 または English\n"
    "                  (無ければ Shift_JIS、-u の後ではロケールの言語)\n"
    "  KOVRA_THREADS   スレッドの数、1 から 1024 まで (無ければ CPU の数)\n"
    "  LC_ALL, LC_MESSAGES, LANG\n"
    "                  -u の後で KOVRA_MESSAGES が無ければ、ja のロケールは\n"
    "                  日本語 (UTF-8)、ほかは英語\n"
    "\n"
    "設定ファイル (コマンド行の前に読むオプション):\n"
    "  KOVRA_CONFIG    設定ファイルの名前 (空なら読まない)。無ければ\n"
    "                  $XDG_CONFIG_HOME/kovra/config (~/.config/kovra/config)\n"
    "  この実行では読まない (KOVRA_CONFIG が空)\n"
    "\n"
    "詳しい説明は man kovra\n";

// --help and --version: whole names, wherever search words stand.  The
// help is in the user's language with or without -u (checked below with
// the full text); here, where it is met.
TEST(HelpAndVersion, AnywhereAmongTheWords)
{
    const std::string version = "kovra " KOVRA_VERSION "\n";
    const std::string help = crlf(full_help_english);
    const std::vector<CliCase> cases = {
        {"--help", {"--help"}, help, 0, {}, c_locale, ""},
        {"--help after words and options", {"-m", "foo", "--help", "--", "a.c"}, help, 0, {},
            c_locale, ""},
        {"--help in a response file", {"@help.rsp", "--", "a.c"}, help, 0, {}, c_locale, ""},
        {"--help after ++", {"foo", "--", "a.c", "++", "--help"}, help, 0, {}, c_locale, ""},
        {"--help before -u: the run's CR LF", {"--help", "-u"}, help, 0, {}, c_locale, ""},
        {"--version", {"--version"}, crlf(version), 0, {}, {}, ""},
        {"--version after words", {"foo", "--version", "--help"}, crlf(version), 0, {}, {}, ""},
        {"--version with -u", {"-u", "--version"}, version, 0, {}, c_locale, ""},
        {"after -- a file name", {"foo", "--", "--help"},
            "[--help]\r\n" + dos("ファイル --help をオープンできません\n"), 1, {}, {}, ""},
        {"-h is an incorrect option", {"-h"}, "Incorrect command line option : -h\r\n", 1, {}, {},
            ""},
        {"--HELP is an incorrect option", {"--HELP"}, "Incorrect command line option : --HELP\r\n",
            1, {}, {}, ""},
        {"--helpme is an incorrect option", {"--helpme"},
            "Incorrect command line option : --helpme\r\n", 1, {}, {}, ""},
        {"--versio is an incorrect option", {"--versio"},
            "Incorrect command line option : --versio\r\n", 1, {}, {}, ""},
    };
    run_cases(cases, {{"help.rsp", "foo --help\n"}});
}

// After -u, --help is the full help: every option of the table, in the
// language KOVRA_MESSAGES names or else the locale's, with LF line ends;
// the harness's KOVRA_CONFIG is empty, which the config lines tell.
TEST(HelpAndVersion, AfterUTheFullHelpInTheUsersLanguage)
{
    const std::string version = "kovra " KOVRA_VERSION "\n";
    const std::vector<CliCase> cases = {
        {"a C locale: English", {"-u", "--help"}, full_help_english, 0, {}, c_locale, ""},
        {"no locale at all: English", {"-u", "--help"}, full_help_english, 0, {},
            {"LC_ALL=", "LC_MESSAGES=", "LANG="}, ""},
        {"an en_US.UTF-8 locale: English", {"-u", "--help"}, full_help_english, 0, {},
            {"LC_ALL=", "LC_MESSAGES=", "LANG=en_US.UTF-8"}, ""},
        {"a ja locale: Japanese in UTF-8", {"-u", "--help"}, full_help_utf8, 0, {}, ja_locale, ""},
        {"LC_MESSAGES before LANG", {"-U", "--help"}, full_help_utf8, 0, {},
            {"LC_ALL=", "LC_MESSAGES=ja_JP.UTF-8", "LANG=C"}, ""},
        {"KOVRA_MESSAGES before the locale", {"-u", "--help"}, full_help_english, 0, {},
            joined(ja_locale, {"KOVRA_MESSAGES=en"}), ""},
        {"KOVRA_MESSAGES=UTF-8", {"-u", "--help"}, full_help_utf8, 0, {},
            joined(c_locale, {"KOVRA_MESSAGES=UTF-8"}), ""},
        {"KOVRA_MESSAGES=Shift_JIS", {"-u", "--help"}, to_shift_jis(full_help_utf8), 0, {},
            joined(ja_locale, {"KOVRA_MESSAGES=Shift_JIS"}), ""},
        {"after words and other options", {"-u", "-m", "foo", "--help", "--", "a.c"},
            full_help_english, 0, {}, c_locale, ""},
        {"in a response file", {"-u", "@help.rsp"}, full_help_english, 0, {}, c_locale, ""},
        {"--version after -u in a ja locale", {"-u", "--version"}, version, 0, {}, ja_locale, ""},
    };
    run_cases(cases, {{"help.rsp", "foo --help\n"}});
}

// The help without -u: the same full help in the user's language, the
// locale's when KOVRA_MESSAGES names none, with CR LF; the DOS usage
// text's calls keep their bytes.
TEST(HelpAndVersion, WithoutUTheHelpInTheUsersLanguage)
{
    const std::vector<CliCase> cases = {
        {"a ja locale: Japanese in UTF-8", {"--help"}, crlf(full_help_utf8), 0, {}, ja_locale, ""},
        {"a C locale: English", {"--help"}, crlf(full_help_english), 0, {}, c_locale, ""},
        {"KOVRA_MESSAGES before the locale", {"--help"}, dos(full_help_utf8), 0, {},
            joined(c_locale, {"KOVRA_MESSAGES=sjis"}), ""},
        {"-? keeps the DOS bytes", {"-?"}, usage_bytes(), 0, {}, ja_locale, ""},
        {"a lone - too", {"-"}, usage_bytes(), 0, {}, ja_locale, ""},
        {"and kovra alone", {}, usage_bytes(), 0, {}, ja_locale, ""},
    };
    run_cases(cases);
    for (const char* line : {"\n  -r[PATTERNS], -r-\n", "\n  -0, -0-   "})
        EXPECT_NE(full_help_english.find(line), std::string::npos) << line;
}

// A config file read asks for the full help as -u does, in the user's
// language, with the line ends of the run (CR LF without -u).
TEST(HelpAndVersion, AConfigFileReadAsksForTheFullHelp)
{
    const std::string none = "  this run reads none (KOVRA_CONFIG is empty)\n";
    const std::string read = "  this run read my.cfg\n";
    std::string english = full_help_english;
    english.replace(english.find(none), none.size(), read);
    std::string japanese = full_help_utf8;
    const std::string none_ja = "  この実行では読まない (KOVRA_CONFIG が空)\n";
    japanese.replace(japanese.find(none_ja), none_ja.size(), "  この実行では my.cfg を読んだ\n");
    std::string looked_for_ja = full_help_utf8;
    looked_for_ja.replace(looked_for_ja.find(none_ja), none_ja.size(),
        "  この実行では home/.config/kovra/config を探したが無い\n");
    std::string unix_english = english;
    unix_english.replace(unix_english.find(read), read.size(), "  this run read unix.cfg\n");
    const std::vector<CliCase> cases = {
        {"a C locale: English", {"--help"}, crlf(english), 0, {},
            joined(c_locale, {"KOVRA_CONFIG=my.cfg"}), ""},
        {"a ja locale: Japanese in UTF-8", {"--help"}, crlf(japanese), 0, {},
            joined(ja_locale, {"KOVRA_CONFIG=my.cfg"}), ""},
        {"KOVRA_MESSAGES before the locale", {"--help"}, dos(japanese), 0, {},
            joined(c_locale, {"KOVRA_CONFIG=my.cfg", "KOVRA_MESSAGES=sjis"}), ""},
        {"with -u in it: LF", {"--help"}, unix_english, 0, {},
            joined(c_locale, {"KOVRA_CONFIG=unix.cfg"}), ""},
        {"a config file looked for and not there: the same help", {"--help"},
            crlf(looked_for_ja), 0, {},
            joined(ja_locale, {"KOVRA_CONFIG", "XDG_CONFIG_HOME", "HOME=home"}), ""},
    };
    run_cases(cases, {{"my.cfg", "-m\n"}, {"unix.cfg", "-u\n"}});
}

// A few lines as they stand, so that the layout of the option lines is
// held too, not only made the same way twice.
TEST(HelpAndVersion, TheFullHelpsOptionLines)
{
    for (const char* line :
        {"\n  -xN       the report layout N (0-4)\n",
            "\n  -r[PATTERNS], -r-\n            read the files under the folders named",
            "\n  -0, -0-   the response files after this hold names separated by NUL bytes / lines\n",
            "\n  -m, -m-   show the text of every line found / do not\n",
            "\n  --version the version\n"})
        EXPECT_NE(full_help_english.find(line), std::string::npos) << line;
}

}  // namespace
