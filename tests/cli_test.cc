// Whole-program runs: the default report, names, messages and the faults
// that the reading and writing paths must not have.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness.h"

using namespace std::string_literals;

namespace {

// An empty argument list is no error: the usage text goes to standard output and the status is 0.
TEST(Cli, UsageTextWithoutArguments)
{
    Scratch dir;
    RunResult r = dir.run({});
    EXPECT_BYTES(r.out, usage_bytes());
    EXPECT_EQ(r.status, 0);
    // 表 is 0x95 0x5C: its second byte is a backslash.
    EXPECT_NE(r.out.find("\x95\x5C\x8E\xA6\r\n"), std::string::npos);
}

// Each case compares the whole output, so the progress lines, the order of the words and the
// padding count too. Words come in byte order, capitals before small letters (Zeta, alpha, x),
// while files keep their command-line order. Names are padded to the longest one, at least 4:
// "a.c" gets one space alone but four beside "words.c".
TEST(Cli, DefaultRunsAndNames)
{
    // "--" makes the arguments after it file names and "++" goes back to words, which is how alpha
    // becomes a word between two files. A word found nowhere still gets its "; " line. A repeated
    // word costs only a warning, with status 0, but a missing file list or an unreadable file
    // gives 1.
    run_cases({
        {"the typical run", {"main", "foo", "--", "a.c", "b.c"},
            "[a.c]\r\n[b.c]\r\n; foo\r\n; main\r\n\ta.c \t     3\r\n", 0},
        {"words and files in any mix",
            {"Zeta", "x", "--", "words.c", "b.c", "++", "alpha", "--", "a.c"},
            "[words.c]\r\n[b.c]\r\n[a.c]\r\n"
            "; Zeta\r\n\twords.c\t     4\r\n"
            "; alpha\r\n\twords.c\t     4\r\n"
            "; x\r\n\twords.c\t     1\r\n\tb.c    \t     1\r\n\tb.c    \t     3\r\n",
            0},
        {"a word found twice on a line, and runs that are no words",
            {"foo", "abc123", "ABC", "1st", "--", "words.c"},
            "[words.c]\r\n; 1st\r\n; ABC\r\n\twords.c\t     4\r\n"
            "; abc123\r\n\twords.c\t     3\r\n"
            "; foo\r\n\twords.c\t     1\r\n\twords.c\t     2\r\n\twords.c\t     2\r\n",
            0},
        {"after -- an option is a file name", {"foo", "--", "-q"},
            "[-q]\r\n" + dos("ファイル -q をオープンできません\n"), 1},
        {"files but no search word", {"--", "a.c"}, "[a.c]\r\n", 0},
        {"a file named twice is scanned and reported twice", {"main", "--", "a.c", "a.c"},
            "[a.c]\r\n[a.c]\r\n; main\r\n\ta.c \t     3\r\n\ta.c \t     3\r\n", 0},
        {"CR LF lines read as LF lines", {"helper", "return", "--", "b.c"},
            "[b.c]\r\n; helper\r\n\tb.c \t     1\r\n; return\r\n\tb.c \t     3\r\n", 0},
        {"Ctrl-Z ends the file", {"foo", "hidden", "--", "ctrlz.c"},
            "[ctrlz.c]\r\n; foo\r\n\tctrlz.c\t     1\r\n\tctrlz.c\t     2\r\n; hidden\r\n", 0},
        {"no file named", {"foo"}, dos("ファイル名を指定してください\n"), 1},
        {"the same word twice gives a warning and one entry", {"foo", "foo", "--", "tail.c"},
            dos("foo         \t     0 : foo が多重定義かも\n") +
                "[tail.c]\r\n; foo\r\n\ttail.c\t     1\r\n\ttail.c\t     2\r\n",
            0},
    });
}

// The first bad input ends the run: b.c comes after missing.c and gets no progress line, and no
// reference is reported for a.c although it was scanned. The progress line of the bad file itself
// is already out, so the message follows it.
TEST(Cli, OpenAndReadErrorsStopTheRun)
{
    Scratch probe;
    run_cases({
        {"an input that cannot be opened",
            {"main", "-oreport.txt", "--", "a.c", "missing.c", "b.c"},
            "[a.c]\r\n[missing.c]\r\n" + dos("ファイル missing.c をオープンできません\n"), 1,
            {"report.txt"}},
        {"without progress lines", {"-v-", "main", "--", "missing.c"},
            dos("ファイル missing.c をオープンできません\n"), 1},
        {"a directory reads as a read error", {"main", "-oreport.txt", "--", "a.c", "."},
            "[a.c]\r\n[.]\r\n" + dos(". 0 : リードエラーが起きました。\n"), 1, {"report.txt"}},
    });
}

// The same two files go through each word-order layout, so the cases differ only in options and
// words. The layouts sort by word first and by file second: in the flat case with lines, "last"
// from tail.c precedes "x" from words.c, though words.c is named first.
TEST(Cli, WordOrderLayouts)
{
    // Not in alphabetical order, so that a report sorting its files by name would fail.
    const std::vector<std::string> files = {"--", "words.c", "tail.c"};
    // Takes the arguments by value and adds the files behind them; the "--" that leads the files
    // ends the options and words of the case.
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), files.begin(), files.end());
        return args;
    };
    // No case here passes -v-, so each expected output starts with these lines, even with -q or
    // -n.
    const std::string progress = "[words.c]\r\n[tail.c]\r\n";
    run_cases({
        {"grouped", with({"foo", "nothing"}),
            progress +
                "; foo\r\n\twords.c\t     1\r\n\twords.c\t     2\r\n\twords.c\t     2\r\n"
                "\ttail.c \t     1\r\n\ttail.c \t     2\r\n; nothing\r\n",
            0},
        {"grouped and quiet", with({"-q", "foo", "nothing"}),
            progress +
                "; foo\r\n\twords.c\t     1\r\n\twords.c\t     2\r\n\twords.c\t     2\r\n"
                "\ttail.c \t     1\r\n\ttail.c \t     2\r\n",
            0},
        {"grouped with lines; a last line without newline still ends one",
            with({"-m", "Zeta", "last"}),
            progress +
                "; Zeta\r\n\twords.c\t     4 : \x83"
                "ABC and Zeta alpha\r\n"
                "; last\r\n\ttail.c \t     2 : last foo\r\n",
            0},
        {"names only, whatever else is set",
            with({"-n", "-q", "-m", "-x2", "nothing", "foo", "alpha"}),
            progress + "alpha\r\nfoo\r\n", 0},
        {"flat", with({"-x", "foo", "nothing"}),
            progress +
                "words.c\t     1 : foo\r\nwords.c\t     2 : foo\r\nwords.c\t     2 : foo\r\n"
                "tail.c \t     1 : foo\r\ntail.c \t     2 : foo\r\n",
            0},
        {"flat with lines", with({"-x1", "-m", "last", "x"}),
            progress +
                "tail.c \t     2 [last] : last foo\r\n"
                "words.c\t     1 [x] : x=foo_bar2+foo;\r\n",
            0},
        {"any other number is flat", with({"-x7", "alpha"}),
            progress + "words.c\t     4 : alpha\r\n", 0},
        {"file-and-word pairs, once per reference, lines or not", with({"-x2", "-m", "foo"}),
            progress +
                "words.c : foo\r\nwords.c : foo\r\nwords.c : foo\r\ntail.c  : foo\r\ntail.c  : "
                "foo\r\n",
            0},
    });
}

// The mended faults of the reading path: nothing is cut, nothing wraps.
TEST(Cli, LongLinesAreReadWhole)
{
    Scratch dir;
    // A word across byte 1023, a long line, then a short one.
    dir.write(
        "long.c", std::string(1020, ' ') + "abcdefgh" + std::string(3000, '-') + " foo\nfoo\n");
    RunResult r = dir.run({"abcdefgh", "abc", "efgh", "foo", "--", "long.c"});
    EXPECT_BYTES(r.out,
        "[long.c]\r\n; abc\r\n; abcdefgh\r\n\tlong.c\t     1\r\n; efgh\r\n"
        "; foo\r\n\tlong.c\t     1\r\n\tlong.c\t     2\r\n");
    EXPECT_EQ(r.status, 0);
}

TEST(Cli, LineNumbersDoNotWrap)
{
    Scratch dir;
    std::string lines(1000000, '\n');
    dir.write("many.c", std::string(65535, '\n') + "foo\n" + lines + "foo\n");
    RunResult r = dir.run({"-v-", "foo", "--", "many.c"});
    // The number column is six wide and grows for a seventh digit instead of cutting it.
    EXPECT_BYTES(r.out, "; foo\r\n\tmany.c\t 65536\r\n\tmany.c\t1065537\r\n");
}

TEST(Cli, NulBytesSeparateWords)
{
    Scratch dir;
    // The s suffix gives the string its full length; as a plain literal it would end at the first
    // NUL.
    dir.write("nul.c", "one\0foo two\nfoo\0\n"s);
    RunResult r = dir.run({"-v-", "-m", "foo", "two", "--", "nul.c"});
    // A NUL ends a word but not the line: foo is found right after one and right before one, and
    // the lines shown keep their NUL bytes.
    EXPECT_BYTES(r.out,
        "; foo\r\n\tnul.c\t     1 : one\0foo two\r\n"
        "\tnul.c\t     2 : foo\0\r\n"
        "; two\r\n\tnul.c\t     1 : one\0foo two\r\n"s);
}

TEST(Cli, WordsCompareWhole)
{
    Scratch dir;
    std::string word(300, 'w');
    // Lines of 300, 301 and 259 letters, all alike, so only the length tells the words apart. The
    // 301-letter word was not asked for and must match neither of the others.
    dir.write("long.c", word + "\n" + word + "w\n" + word.substr(0, 259) + "\n");
    RunResult r = dir.run({"-v-", "-x1", word, word.substr(0, 259), "--", "long.c"});
    EXPECT_BYTES(r.out,
        "long.c\t     3 : " + word.substr(0, 259) + "\r\n" + "long.c\t     1 : " + word + "\r\n");
}

TEST(Cli, FailedWritesAreReported)
{
    Scratch dir;
    // /dev/full opens normally and fails each write for lack of space. Standard output cannot
    // carry the message about its own failure, so it is expected on standard error.
    RunResult r = dir.run({"main", "--", "a.c"}, "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_BYTES(r.err, dos("標準出力 : ライトエラーが起きました。\n"));

    // The link lets -o name a file in the scratch folder whose writes fail.
    ASSERT_EQ(symlink("/dev/full", dir.file("full.txt").c_str()), 0);
    r = dir.run({"-ofull.txt", "main", "--", "a.c"});
    EXPECT_EQ(r.status, 1);
    // Here standard output still works, so the message goes there, after the progress line, and
    // standard error stays empty.
    EXPECT_BYTES(r.out, "[a.c]\r\n" + dos("full.txt : ライトエラーが起きました。\n"));
    EXPECT_EQ(r.err, "");
}

TEST(Cli, RunningOutOfMemoryIsAMessage)
{
#ifdef KOVRA_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#else
    Scratch dir;
    // 12.8 M references with their lines: far more than 96 MB holds.
    std::string line;
    for (int i = 0; i < 32; i++)
        line += "foo ";
    line += "\n";
    std::string text;
    for (int i = 0; i < 400000; i++)
        text += line;
    // 400000 lines of 129 bytes, about 52 MB: the text alone is below the limit, and it is the
    // references kept on top that exceed it.
    dir.write("big.c", text);
    RunResult r = dir.run({"-v-", "-m", "foo", "--", "big.c"}, "", 96 << 20);
    // The message is the whole output: no part of a report comes before it.
    EXPECT_BYTES(r.out, dos("メモリが足りない\n"));
    EXPECT_EQ(r.status, 1);

    // A 40 MB name in a response file: the line fits, but the C++ string
    // that carries the name does not.  No abort from an uncaught bad_alloc.
    dir.write("big.rsp", std::string(40 << 20, 'x') + "\n");
    r = dir.run({"@big.rsp", "--", "a.c"}, "", 96 << 20);
    // No "[a.c]" line is expected, because the run ends while the arguments are still being read,
    // before any scan.
    EXPECT_BYTES(r.out, dos("メモリが足りない\n"));
    EXPECT_EQ(r.status, 1);
#endif
}

}  // namespace
