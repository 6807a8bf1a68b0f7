// Whole-program runs of -t: the definitions a tags file names, marked in
// every layout; the tags' names as the search words; -l's dead code; and
// every kind of bad tags file, each one message while the run goes on.
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness.h"

namespace {

const std::string a_c = "int alpha(int n);\nint alpha(int n)\n{\n\treturn beta(n) + GAMMA;\n}\n";
const std::string b_c =
    "#define GAMMA 3\nint beta(int n) { return n; }\nstatic int unused_helper(void) { return GAMMA; }\n";

// What Universal Ctags writes for them (ctags a.c b.c in src), headers
// and all, and with --fields=+n.
const std::string tags =
    "!_TAG_FILE_FORMAT\t2\t/extended format; --format=1 will not append ;\" to lines/\n"
    "!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n"
    "!_TAG_PROGRAM_NAME\tUniversal Ctags\t/Derived from Exuberant Ctags/\n"
    "GAMMA\tb.c\t/^#define GAMMA /;\"\td\tfile:\n"
    "alpha\ta.c\t/^int alpha(int n)$/;\"\tf\ttyperef:typename:int\n"
    "beta\tb.c\t/^int beta(int n) { return n; }$/;\"\tf\ttyperef:typename:int\n"
    "unused_helper\tb.c\t/^static int unused_helper(void) { return GAMMA; }$/;\"\tf\t"
    "typeref:typename:int\tfile:\n";
const std::string tags_with_lines =
    "GAMMA\tb.c\t/^#define GAMMA /;\"\td\tline:1\tfile:\n"
    "alpha\ta.c\t/^int alpha(int n)$/;\"\tf\tline:2\ttyperef:typename:int\n"
    "beta\tb.c\t/^int beta(int n) { return n; }$/;\"\tf\tline:2\ttyperef:typename:int\n"
    "unused_helper\tb.c\t/^static int unused_helper(void) { return GAMMA; }$/;\"\tf\tline:3\n";

const Files sources = {{"src/a.c", a_c}, {"src/b.c", b_c}, {"src/tags", tags},
    {"src/tags.n", tags_with_lines},
    // The same tags, written at the top: their files are named from there.
    {"top.tags", "alpha\tsrc/a.c\t2;\"\tf\nbeta\t./src//b.c\t2;\"\tf\n"},
    // Exuberant Ctags' old format, unsorted, line numbers (--excmd=number).
    {"src/old.tags", "beta\tb.c\t2\nalpha\ta.c\t2\n"}};

const std::string grouped =
    "; GAMMA\n\tsrc/a.c\t     4\n\tsrc/b.c\t     1*\n\tsrc/b.c\t     3\n"
    "; alpha\n\tsrc/a.c\t     1\n\tsrc/a.c\t     2*\n"
    "; beta\n\tsrc/a.c\t     4\n\tsrc/b.c\t     2*\n"
    "; unused_helper\n\tsrc/b.c\t     3*\n";
const std::string editor_lines =
    "src/a.c:4:19:GAMMA\nsrc/b.c:1:9:GAMMA*\nsrc/b.c:3:41:GAMMA\n"
    "src/a.c:1:5:alpha\nsrc/a.c:2:5:alpha*\nsrc/a.c:4:9:beta\nsrc/b.c:2:5:beta*\n"
    "src/b.c:3:12:unused_helper*\n";

// Every layout, the tags' names the search words (none is named).
TEST(Tags, DefinitionsAreMarkedInEveryLayout)
{
    const std::vector<std::string> files = {"--", "src/a.c", "src/b.c"};
    auto args = [&](std::vector<std::string> options) {
        options.insert(options.begin(), {"-u", "-tsrc/tags"});
        options.insert(options.end(), files.begin(), files.end());
        return options;
    };
    run_cases({
        {"grouped", args({}), grouped},
        {"flat", args({"-x1"}),
            "src/a.c\t     4 : GAMMA\nsrc/b.c\t     1* : GAMMA\nsrc/b.c\t     3 : GAMMA\n"
            "src/a.c\t     1 : alpha\nsrc/a.c\t     2* : alpha\nsrc/a.c\t     4 : beta\n"
            "src/b.c\t     2* : beta\nsrc/b.c\t     3* : unused_helper\n"},
        {"flat with lines", args({"-x1", "-m", "alpha"}),
            "src/a.c\t     1 [alpha] : int alpha(int n);\n"
            "src/a.c\t     2* [alpha] : int alpha(int n)\n"},
        {"grouped with lines", args({"-m", "alpha"}),
            "; alpha\n\tsrc/a.c\t     1 : int alpha(int n);\n\tsrc/a.c\t     2* : int alpha(int n)\n"},
        {"pairs", args({"-x2"}),
            "src/a.c : GAMMA\nsrc/b.c : GAMMA*\nsrc/b.c : GAMMA\nsrc/a.c : alpha\n"
            "src/a.c : alpha*\nsrc/a.c : beta\nsrc/b.c : beta*\nsrc/b.c : unused_helper*\n"},
        {"editor lines", args({"-g"}), editor_lines},
        {"editor lines with their text", args({"-g", "-m", "GAMMA"}),
            "src/a.c:4:19:GAMMA:\treturn beta(n) + GAMMA;\nsrc/b.c:1:9:GAMMA*:#define GAMMA 3\n"
            "src/b.c:3:41:GAMMA:static int unused_helper(void) { return GAMMA; }\n"},
        {"counts", args({"-c"}), "GAMMA\t3\t2\t1\nalpha\t2\t1\t1\nbeta\t2\t2\t1\nunused_helper\t1\t1\t1\n"},
        {"words per file", args({"-x3"}),
            "src/a.c\n\tGAMMA\n\talpha*\n\tbeta\nsrc/b.c\n\tGAMMA*\n\tbeta*\n\tunused_helper*\n"},
        {"dead code", args({"-l"}), "unused_helper\n"},
        // -n lists the words found, unmarked.
        {"names", args({"-n"}), "GAMMA\nalpha\nbeta\nunused_helper\n"},
        // A word named: the tags mark its places, and name no other word.
        {"a word named", args({"beta", "missing"}),
            "; beta\n\tsrc/a.c\t     4\n\tsrc/b.c\t     2*\n; missing\n"},
        // -l with -t: only the words found at their definitions alone; a
        // word found nowhere is not dead code.
        {"dead code among the words named", args({"-l", "alpha", "unused_helper", "missing"}),
            "unused_helper\n"},
        // Without -u: CR LF, and every byte as the DOS layouts have it.
        {"DOS grouped", {"-v-", "-tsrc/tags", "alpha", "--", "src/a.c"},
            crlf("; alpha\n\tsrc/a.c\t     1\n\tsrc/a.c\t     2*\n")},
        // -t- drops the tags before it: the bytes of a run without -t.
        {"dropped", args({"-t-", "-c", "alpha"}), "alpha\t2\t1\n"},
        {"dropped dead code", args({"-t-", "-l", "alpha", "missing"}), "missing\n"},
    }, sources);
}

// The line: field and line-number addresses mark the same places; the
// files of a tags file are relative to its folder, and are matched to the
// inputs by their plain names, as given or as walked.
TEST(Tags, TagsFilesAndTheirFilesNames)
{
    run_cases({
        {"line fields", {"-u", "-tsrc/tags.n", "-g", "--", "src/a.c", "src/b.c"}, editor_lines},
        {"old format, unsorted", {"-u", "-tsrc/old.tags", "-g", "--", "src/a.c", "src/b.c"},
            "src/a.c:1:5:alpha\nsrc/a.c:2:5:alpha*\nsrc/a.c:4:9:beta\nsrc/b.c:2:5:beta*\n"},
        {"names made plain", {"-u", "-tsrc/tags", "-g", "alpha", "--", "./src/a.c"},
            "./src/a.c:1:5:alpha\n./src/a.c:2:5:alpha*\n"},
        {"a tags file at the top", {"-u", "-ttop.tags", "-g", "--", "src/a.c", "src/b.c"},
            "src/a.c:1:5:alpha\nsrc/a.c:2:5:alpha*\nsrc/a.c:4:9:beta\nsrc/b.c:2:5:beta*\n"},
        // Walked, the tags files left out by the pattern.
        {"walked", {"-u", "-tsrc/tags", "-g", "-r*.c", "--", "src"}, editor_lines},
        // A file that is no input: its tags mark nothing, their names are
        // still the search words.
        {"a file that is no input", {"-u", "-tsrc/tags", "-g", "--", "src/a.c"},
            "src/a.c:4:19:GAMMA\nsrc/a.c:1:5:alpha\nsrc/a.c:2:5:alpha*\nsrc/a.c:4:9:beta\n"},
        // A file named twice is two inputs, each marked.
        {"a file named twice", {"-u", "-tsrc/tags", "-g", "alpha", "--", "src/a.c", "src/a.c"},
            "src/a.c:1:5:alpha\nsrc/a.c:2:5:alpha*\nsrc/a.c:1:5:alpha\nsrc/a.c:2:5:alpha*\n"},
        // Several -t add up; a name in both is one search word.
        {"several", {"-u", "-tsrc/old.tags", "-ttop.tags", "-tsrc/tags", "-c", "--", "src/a.c", "src/b.c"},
            "GAMMA\t3\t2\t1\nalpha\t2\t1\t1\nbeta\t2\t2\t1\nunused_helper\t1\t1\t1\n"},
        // -a: every word a search word, the tags marking theirs.
        {"every word", {"-u", "-a", "-tsrc/tags", "-c", "int", "return", "static", "void", "n", "--",
             "src/a.c", "src/b.c"},
            "GAMMA\t3\t2\t1\nalpha\t2\t1\t1\nbeta\t2\t2\t1\ndefine\t1\t1\t0\n"
            "unused_helper\t1\t1\t1\n"},
        {"every word's dead code", {"-u", "-a", "-tsrc/tags", "-l", "int", "--", "src/a.c", "src/b.c"},
            "unused_helper\n"},
        // -i: a tag's name in any case is its word.
        {"case folded", {"-u", "-i", "-tup.tags", "-g", "--", "src/a.c"},
            "src/a.c:1:5:ALPHA\nsrc/a.c:2:5:ALPHA*\n"},
        // -t alone is the file tags.
        {"-t alone", {"-u", "-t", "-c", "--", "a.c"}, "f\t2\t1\t1\n"},
    }, {{"a.c", "int f(void);\nint f(void) { return 0; }\n"}, {"tags", "f\ta.c\t/^int f(void) { return 0; }$/\n"},
        {"src/a.c", a_c}, {"src/b.c", b_c}, {"src/tags", tags}, {"src/tags.n", tags_with_lines},
        {"top.tags", "alpha\tsrc/a.c\t2;\"\tf\nbeta\t./src//b.c\t2;\"\tf\n"},
        {"src/old.tags", "beta\tb.c\t2\nalpha\ta.c\t2\n"}, {"up.tags", "ALPHA\tsrc/a.c\t2\n"}});
}

// Patterns as vim reads them: the first line that matches (the prototype
// line differs), escapes, a "$" that ends the line, "?" patterns, a CR
// before the newline, a line cut off by ctags' length limit; a word
// twice on its line is marked once, at its first place.
TEST(Tags, PatternsNameTheLinesVimJumpsTo)
{
    const std::string c =
        "int dup(void);\n"
        "int dup(void);\n"
        "char *path = \"a/b\\\\c\"; int slash;\n"
        "int cost = 1; /* $ */ int dollar; $\n"
        "int crlf(void)\r\n"
        "int twice(int twice);\n"
        "static const struct very_long_type_name *a_long_name_that_goes_on = 0; int cut_off;\n";
    const std::string t =
        "dup\tc.c\t/^int dup(void);$/;\"\tp\n"
        "slash\tc.c\t/^char *path = \"a\\/b\\\\\\\\c\"; int slash;$/;\"\tv\n"
        "dollar\tc.c\t?^int cost = 1; \\/* $ *\\/ int dollar; \\$$?;\"\tv\n"
        "crlf\tc.c\t/^int crlf(void)$/;\"\tf\n"
        "twice\tc.c\t/^int twice(int twice);$/;\"\tp\n"
        "cut_off\tc.c\t/^static const struct very_long_type_name *a_long_name/;\"\tv\n";
    run_cases({
        {"patterns", {"-u", "-tt", "-g", "--", "c.c"},
            "c.c:5:5:crlf*\nc.c:7:76:cut_off*\nc.c:4:27:dollar*\nc.c:1:5:dup*\nc.c:2:5:dup\n"
            "c.c:3:28:slash*\nc.c:6:5:twice*\nc.c:6:15:twice\n"},
    }, {{"c.c", c}, {"t", t}});
}

// Each problem is one message with the tags file's name and line, and the
// run goes on with the rest; its status is the failure's.
TEST(Tags, BadTagsFilesAreToldAndTheRunGoesOn)
{
    const std::string bad_lines =
        "alpha\ta.c\t2;\"\tf\n"
        "no tag here\n"
        "ex\ta.c\t:call Jump()\n"
        "~Alpha\ta.c\t2;\"\tf\n"
        "operator ==\ta.c\t2;\"\tf\n"
        "regex\ta.c\t/^a\\.b$/\n"
        "beta\ta.c\t/^int beta(long n)$/;\"\tf\n"
        "gamma\ta.c\t99;\"\tv\n"
        "__anon1f2e3d\ta.c\t/^struct {$/;\"\ts\n";
    run_cases({
        {"missing", {"-u", "-tnone", "-g", "alpha", "--", "a.c"}, "a.c:1:5:alpha\na.c:2:5:alpha\n", 2,
            {}, {}, "kovra: none: No such file or directory\n"},
        {"a folder", {"-u", "-tsub", "-g", "alpha", "--", "a.c"}, "a.c:1:5:alpha\na.c:2:5:alpha\n", 2,
            {}, {}, "kovra: sub: Is a directory\n"},
        {"binary", {"-u", "-tbinary", "-g", "alpha", "--", "a.c"}, "a.c:1:5:alpha\na.c:2:5:alpha\n", 2,
            {}, {}, "kovra: binary cannot be read as a tags file: it is a binary file\n"},
        {"bad lines", {"-u", "-tbad", "-g", "--", "a.c"},
            "a.c:1:5:alpha\na.c:2:5:alpha*\na.c:4:9:beta\n", 2, {}, {},
            "kovra: bad:2: not a tag line\n"
            "kovra: bad:3: the address is no line number and no search pattern kovra reads\n"
            "kovra: bad:4: ~Alpha can never be a word under the word rules in force\n"
            "kovra: bad:5: operator == can never be a word under the word rules in force\n"
            "kovra: bad:6: the address is no line number and no search pattern kovra reads\n"
            "kovra: bad:7: the pattern of beta matches no line of a.c where it is a word\n"
            "kovra: bad:8: gamma: its line 99 is past the end of a.c (5 lines)\n"},
        // The same in the DOS form: in Shift_JIS on standard output, after
        // the file's progress line where the scan tells it.
        {"bad lines, DOS", {"-tbad", "-c", "alpha", "beta", "--", "a.c"},
            dos("bad:2: タグの行ではありません\n"
                "bad:3: アドレスが行番号でも検索パターンでもありません\n"
                "bad:4: ~Alpha は今の単語の規則では一つの単語になりません\n"
                "bad:5: operator == は今の単語の規則では一つの単語になりません\n"
                "bad:6: アドレスが行番号でも検索パターンでもありません\n"
                "[a.c]\n"
                "bad:7: beta のパターンに合う行が a.c にありません\n"
                "alpha\t2\t1\t1\nbeta\t1\t1\t0\n"),
            1},
        // A tags file is an input: no report goes over it.
        {"-o onto the tags file", {"-u", "-tgood", "-ogood", "alpha", "--", "a.c"}, "", 2, {}, {},
            "kovra: The output file good is an input file\n"},
    }, {{"a.c", a_c}, {"sub/x", ""}, {"binary", std::string("alpha\ta.c\t2\n\0\n", 14)},
        {"bad", bad_lines}, {"good", "alpha\ta.c\t2\n"}});
}

// A FIFO named as the tags file is never opened to wait for a writer:
// it is told and passed over at once.
TEST(Tags, AFifoIsNeverWaitedFor)
{
    for (const char* threads : {"1", "4"}) {
        Scratch dir;
        dir.write("a.c", a_c);
        ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
        RunSetup setup;
        setup.environment = {std::string("KOVRA_THREADS=") + threads};
        setup.timeout = 60;
        const RunResult r = dir.run({"-u", "-tfifo", "-g", "alpha", "--", "a.c"}, setup);
        EXPECT_EQ(r.status, 2);
        EXPECT_BYTES(r.out, "a.c:1:5:alpha\na.c:2:5:alpha\n");
        EXPECT_BYTES(r.err, "kovra: fifo cannot be read as a tags file: it is not a regular file\n");
    }
}

}  // namespace

namespace {

// A tags file of some megabytes is cut on the workers in pieces of a
// megabyte: the lines across their ends, a line longer than a piece and
// the bad lines among them are read as one thread reads them, and told
// in order with their numbers (the harness holds 4 threads to 1).
TEST(Tags, ALargeTagsFileReadsAsOnOneThread)
{
    constexpr int lines = 90000;
    std::string big;
    std::string err;
    for (int i = 1; i <= lines; i++) {
        const std::string number = std::to_string(i);
        if (i % 10007 == 0) {
            big.append("junk ").append(number).append("\n");
            err.append("kovra: big:").append(number).append(": not a tag line\n");
        } else if (i == 40000) {
            big.append(1536 << 10, 'x').append("\n");
            err.append("kovra: big:40000: not a tag line\n");
        } else {
            big.append("w").append(number).append("\ta.c\t");
            big.append(i % 2 == 0 ? "1;\"\tf\n" : "/^w5 w77777$/\n");
        }
    }
    ASSERT_GT(big.size(), size_t{3} << 20);
    run_cases({
        {"large", {"-u", "-tbig", "-c", "w5", "w77777", "w88888", "--", "a.c"},
            "w5\t1\t1\t1\nw77777\t1\t1\t1\nw88888\t0\t0\t0\n", 2, {}, {}, err},
        // No word named: all of its names are, each once; the patterns
        // that hold w7, w77 and so on name no line where they are words.
        {"its names", {"-u", "-tbig", "-n", "--", "a.c"}, "w5\nw77777\n", 2, {}, {},
            err + "kovra: big:7: the pattern of w7 matches no line of a.c where it is a word\n"
                  "kovra: big:77: the pattern of w77 matches no line of a.c where it is a word\n"
                  "kovra: big:777: the pattern of w777 matches no line of a.c where it is a word\n"
                  "kovra: big:7777: the pattern of w7777 matches no line of a.c where it is a word\n"},
    }, {{"a.c", "w5 w77777\n"}, {"big", big}});
}

}  // namespace

namespace {

// The pieces a large tags file is cut in give their memory back once
// taken: at 4 threads the run holds no more than at 1 but for the pieces
// in flight (an assignment of an empty piece once kept every piece's
// bytes, as much memory again as the file).
TEST(Tags, ALargeTagsFileIsReadInTheMemoryOfAFewPieces)
{
    Scratch dir;
    dir.write("a.c", "w1\n");
    std::string big;
    for (int i = 0; big.size() < (size_t{96} << 20); i++) {
        const std::string name = std::string("w").append(std::to_string(i % 1000));
        big.append(name).append("\tother/file.c\t/^static int ").append(name);
        big.append("(struct a_long_type_name *first_argument, int second_argument)$/;\"\tf\n");
    }
    dir.write("big", big);
    big = {};
    long peak[2] = {};
    int k = 0;
    for (const char* threads : {"1", "4"}) {
        RunSetup setup;
        setup.environment = {std::string("KOVRA_THREADS=") + threads};
        const RunResult r = dir.run({"-u", "-tbig", "-c", "w1", "--", "a.c"}, setup);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_BYTES(r.out, "w1\t1\t1\t0\n");
        peak[k++] = r.peak_kb;
    }
    EXPECT_LT(peak[1], peak[0] + 48 * 1024) << "KB at 4 threads against 1";
}

}  // namespace
