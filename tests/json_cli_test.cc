// Whole-program runs of -j: the report as JSON Lines, its records in
// every layout and with the options that choose them, names and lines
// of any bytes, and standard output left to the records.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness.h"

using namespace std::string_literals;

namespace {

// The records, as the manual page gives them; name is a JSON value.
std::string word(const std::string& w, int places, int files)
{
    // The word is put in as given, without escaping, so w must need none. The record ends in
    // "}\n", and the cases with -t rely on that to insert a key before those two characters.
    return R"({"type":"word","word":")" + w + R"(","places":)" + std::to_string(places) +
        R"(,"files":)" + std::to_string(files) + "}\n";
}

// Unlike w, name and text must come as finished JSON values with their own quotes, or as an
// object. An empty text leaves the key out, so an empty line would have to be passed as two quote
// characters.
std::string place(const std::string& w, const std::string& name, int line, int column,
    const std::string& text = "")
{
    return R"({"type":"place","word":")" + w + R"(","file":)" + name + R"(,"line":)" +
        std::to_string(line) + R"(,"column":)" + std::to_string(column) +
        (text.empty() ? "" : R"(,"text":)" + text) + "}\n";
}

// These carry the JSON quotes that place() expects. They must stay above foo and zeta, as globals
// of one source file are initialized in the order they are written.
const std::string words_c = R"("words.c")", tail_c = R"("tail.c")";
// foo in words.c and tail.c, nothing nowhere.
const std::string foo = word("foo", 5, 2) + place("foo", words_c, 1, 12) +
    place("foo", words_c, 2, 1) + place("foo", words_c, 2, 5) + place("foo", tail_c, 1, 7) +
    place("foo", tail_c, 2, 6);
// A word found nowhere still has a record, with both counts 0 and no place after it.
const std::string nothing = word("nothing", 0, 0);
const std::string zeta = word("Zeta", 1, 1) + place("Zeta", words_c, 4, 10);

// Takes a copy of args and appends to it. The "--" parts the search words from the input files, so
// options and words have to be in args already.
std::vector<std::string> with_files(std::vector<std::string> args)
{
    // The order matters: the places of foo are expected in words.c first and then in tail.c, as
    // the files are named here.
    for (const char* f : {"--", "words.c", "tail.c"})
        args.push_back(f);
    return args;
}

TEST(JsonLines, TheRecordsOfEveryWordOrderLayout)
{
    // Zeta stands before foo since capitals sort before small letters in byte order. The words are
    // given in that same order here; the file order test gives them in another one.
    const std::string records = zeta + foo + nothing;
    std::vector<CliCase> cases;
    // The layout does not change the records, nor -g; no progress on a
    // standard error that is no terminal.
    for (std::vector<std::string> layout : std::vector<std::vector<std::string>>{
             {}, {"-x0"}, {"-x"}, {"-x2"}, {"-x9"}, {"-g"}, {"-x3", "-g"}, {"-g", "-x1"}}) {
        // The layout goes ahead of -j: {"-x3", "-g"} becomes -x3 -g -j Zeta foo nothing -- words.c
        // tail.c. Layout 3 is in the list only with -g, as alone it gives the places by file, and
        // layout 4 is absent because it writes beside the inputs.
        std::vector<std::string> args = layout;
        args.insert(args.end(), {"-j", "Zeta", "foo", "nothing"});
        // The last field is an empty string and not {}: {} would leave err unset and standard
        // error unchecked, while ""s demands that nothing was written there. The name shows the
        // first option alone, so the two lists that begin with -g share one.
        cases.push_back({"layout " + (layout.empty() ? "0" : layout[0]), with_files(args), records,
            0, {}, {}, ""s});
    }
    run_cases(cases);
}

TEST(JsonLines, TheOptionsChooseTheRecords)
{
    // An object in place of a JSON string. place() adds no quotes to its text, so it can be handed
    // over as it is.
    const std::string ft = R"({"bytes":"g0FCQyBhbmQgWmV0YSBhbHBoYQ=="})";
    // The cases differ mainly in what becomes of nothing, the word with no places: -c keeps its
    // zero record, -q and -n drop it, and -l keeps it alone, even with -n and -c beside it.
    // Finding nothing ends in status 0 except with -u, which gives 1. Where -l or -c meets layout
    // 4, the absent files show that no report was written beside the inputs.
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
        {"-n before -g", with_files({"-j", "-n", "-g", "Zeta", "nothing"}), word("Zeta", 1, 1)},
        {"-c in place of layout 4, on standard output",
            with_files({"-j", "-x4", "-c", "Zeta", "nothing"}), word("Zeta", 1, 1) + nothing, 0,
            {"words.___", "tail.___"}},
        {"-m with layout 3", with_files({"-j", "-x3", "-m", "Zeta"}),
            word("Zeta", 1, 1) + place("Zeta", words_c, 4, 10, ft)},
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
    // The words are given as nothing, last, foo, but their records come in byte order, while the
    // files keep the order of the command line: tail.c, bin, words.c. In the walked case bin/t.c
    // adds one to foo's 5 places and 2 files, giving 6 and 3; bin/b.c adds none. Its content needs
    // the s suffix, without which the literal would end at the NUL.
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
        // -o is given to show that layout 4 does not use it: no file "ignored" may appear. The
        // word nothing is in none of the inputs, so no report may hold a record of it.
        std::vector<std::string> args = {"-j", "-x4", "-oignored", "-m", "foo", "last", "nothing"};
        if (names_only)
            args.push_back("-n");
        for (const char* f : {"--", "words.c", "tail.c", "c.c"})
            args.push_back(f);
        RunResult r = dir.run(args);
        EXPECT_BYTES(r.out, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_FALSE(dir.exists("ignored"));
        // Each report counts its own input only: foo has 3 places in words.c and 2 here, which
        // make up the 5 of a common report, and the file count is 1.
        const std::string tail_words = word("foo", 2, 1) + word("last", 1, 1);
        if (names_only) {
            EXPECT_BYTES(dir.read("words.___"), word("foo", 3, 1));
            EXPECT_BYTES(dir.read("tail.___"), tail_words);
        } else {
            // The first line is x=foo_bar2+foo; and its foo is at column 12. The one at column 3
            // is part of the longer word foo_bar2 and is no place. The word last is not in words.c
            // and gets no record here, not even one of zeros.
            EXPECT_BYTES(dir.read("words.___"),
                word("foo", 3, 1) + place("foo", words_c, 1, 12, R"("x=foo_bar2+foo;")") +
                    place("foo", words_c, 2, 1, R"("foo foo")") +
                    place("foo", words_c, 2, 5, R"("foo foo")"));
            // A report of layout 4 is grouped by word: the places of foo follow its record before
            // the record of last begins, unlike layout 3, where the word records all come first.
            EXPECT_BYTES(dir.read("tail.___"),
                word("foo", 2, 1) + place("foo", tail_c, 1, 7, R"("first foo")") +
                    place("foo", tail_c, 2, 6, R"("last foo")") + word("last", 1, 1) +
                    place("last", tail_c, 2, 1, R"("last foo")"));
        }
        // An input without any of the words still gets its report, an empty one. Existence is
        // asked separately because an empty string alone would not show that the file was made.
        EXPECT_TRUE(dir.exists("c.___"));
        EXPECT_BYTES(dir.read("c.___"), "");
    }
}

// Names of any bytes, and lines with control bytes, a backslash and
// quotes: every value a JSON string with its escapes, or its bytes.
TEST(JsonLines, NamesAndLinesOfAnyBytes)
{
    // The bytes 0x95 0x5c are one Shift_JIS character whose second byte is the code of a
    // backslash, so a reader going byte by byte would take it for one. The name with a lone 0xc3
    // is no UTF-8, though the line in that file is: name and line are judged apart.
    const Files files = {{"new\nline.c", "hit\n"}, {"q\"uo\\te.c", "\"hit\\\" \x01\x1f\x7f\n"},
        {"tab\tcr\r.c", "hit\r\n"}, {"\x95\x5c.c", "\x95\x5chit\n"},
        {"caf\xc3\xa9\xc2\x85.c", "caf\xc3\xa9 hit\n"}, {"bad\xc3.c", "hit\xc3\xa9\n"}};
    std::vector<std::string> args = {"-j", "-m", "-eSJIS", "hit", "--"};
    for (const auto& [name, bytes] : files)
        args.push_back(name);
    // The places follow the order of the arguments, not that of the names. Columns count bytes
    // from 1: the two bytes before hit put it at column 3, and the four letters of the accented
    // word, five bytes, with a space put it at column 7. DEL and U+0085 are escaped like the
    // controls below 0x20, while other characters beyond ASCII stay as UTF-8.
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
    // A word given twice is reported once: the records are those of foo alone, with 5 places and
    // not 10. With an input that cannot be opened, not even the word record is written.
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
    // A CliCase can check that a file is absent but not what it holds, so the content of the -o
    // report needs a run of its own.
    Scratch dir;
    RunResult r = dir.run(with_files({"-j", "-oreport.json", "Zeta", "foo", "nothing"}));
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES(dir.read("report.json"), zeta + foo + nothing);
}

TEST(JsonLines, WithTheWordRulesAndTheWalk)
{
    // The literals with the UTF-8 word are split before the "e" because a hex escape takes every
    // hex digit that follows it: "\x9fe" would be read as one escape.
    const Files files = {{"src/a.c", "Main MAIN main\n"},
        {"src/b.py",
            "gr\xc3\xb6\xc3\x9f"
            "e = 1\n"},
        {"src/.git/HEAD", "main\n"}, {"src/.gitignore", "ignored.c\n"},
        {"src/ignored.c", "main\n"}};
    const std::string a_c = R"("src/a.c")";
    // The line is "Main MAIN main", so -i gives columns 1, 6 and 11, and ignored.c makes it 4
    // places in 2 files; with -k, and without -i, only column 11 is left. The vocabulary counts
    // main twice, in a.c and ignored.c, so the walk passes over the one in .git/HEAD. The word "e"
    // has no place, as the last letter of a UTF-8 word is not a word of its own.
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

// With -t: a word record counts its definitions and a definition's place
// says so, in every layout; -l's words are those found only where they
// are defined.
TEST(JsonLines, DefinitionsOfATagsFile)
{
    const Files files = {
        {"src/a.c", "int alpha(int n);\nint alpha(int n)\n{\n\treturn beta(n);\n}\n"},
        {"src/b.c", "int beta(int n) { return n; }\nstatic int unused(void) { return 0; }\n"},
        {"src/tags",
            "alpha\ta.c\t/^int alpha(int n)$/;\"\tf\nbeta\tb.c\t/^int beta(int n) { return n; "
            "}$/;\"\tf\n"
            "unused\tb.c\t/^static int unused(void) { return 0; }$/;\"\tf\n"}};
    const std::string a_c = R"("src/a.c")", b_c = R"("src/b.c")";
    // Inserts before the closing "}\n": "column":5 is then followed by "definition":true. Give it
    // one record at a time, since of several joined together only the last would be marked.
    auto defined = [](std::string record) {
        return record.insert(record.size() - 2, R"(,"definition":true)");
    };
    // Takes a definition count of 0 as well: with -t the key is there even when a file only uses
    // the word.
    auto word_t = [](const std::string& w, int places, int files, int definitions) {
        std::string record = word(w, places, files);
        return record.insert(record.size() - 2, R"(,"definitions":)" + std::to_string(definitions));
    };
    const std::string alpha =
        word_t("alpha", 2, 1, 1) + place("alpha", a_c, 1, 5) + defined(place("alpha", a_c, 2, 5));
    // The tab before return counts as one column, so beta in a.c is at 1 + 7 + 1 = 9.
    const std::string beta =
        word_t("beta", 2, 2, 1) + place("beta", a_c, 4, 9) + defined(place("beta", b_c, 1, 5));
    const std::string unused = word_t("unused", 1, 1, 1) + defined(place("unused", b_c, 2, 12));
    const std::vector<std::string> inputs = {"--", "src/a.c", "src/b.c"};
    // Puts the options, and any search words among them, between -t and the inputs. With no words
    // given, the names in the tags file are searched for.
    auto args = [&](std::vector<std::string> options) {
        options.insert(options.begin(), {"-j", "-tsrc/tags"});
        options.insert(options.end(), inputs.begin(), inputs.end());
        return options;
    };
    // Only unused is left for -l: beta is also called in a.c, and alpha has its prototype as a
    // place beside the definition.
    run_cases(
        {
            {"grouped, the tags' names the search words", args({}), alpha + beta + unused},
            {"-g", args({"-g"}), alpha + beta + unused},
            {"-c", args({"-c"}),
                word_t("alpha", 2, 1, 1) + word_t("beta", 2, 2, 1) + word_t("unused", 1, 1, 1)},
            {"-l: found only where defined", args({"-l"}), word_t("unused", 1, 1, 1)},
            {"-x3", args({"-x3", "beta", "unused"}),
                word_t("beta", 2, 2, 1) + word_t("unused", 1, 1, 1) + place("beta", a_c, 4, 9) +
                    defined(place("beta", b_c, 1, 5)) + defined(place("unused", b_c, 2, 12))},
        },
        files);
    Scratch dir;
    for (const auto& [name, bytes] : files)
        dir.write(name, bytes);
    // The definitions are counted for each input: a.c calls beta without defining it and has 0,
    // b.c has the 1.
    RunResult r = dir.run(args({"-x4", "beta"}));
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES(dir.read("src/a.___"), word_t("beta", 1, 1, 0) + place("beta", a_c, 4, 9));
    EXPECT_BYTES(
        dir.read("src/b.___"), word_t("beta", 1, 1, 1) + defined(place("beta", b_c, 1, 5)));
}

// Out of memory at any allocation is the one message and status 1: on
// standard error once -j was read, standard output then holding part of
// the records at most.  Otherwise the run gives its records.
TEST(JsonLines, AnAllocationThatFailsAtAnyCallIsAMessageNotAnAbort)
{
#ifdef KOVRA_SANITIZED
    GTEST_SKIP() << "the sanitizers bring their own allocator";
#else
    const std::vector<std::vector<std::string>> runs = {
        {"-j", "-m", "-x1", "@list.rsp"},
        {"-j", "-x4", "-m", "main", "int", "--", "a.c", "b.c"},
        {"-j", "-x3", "-ofile.txt", "-m", "int", "x", "--", "b.c"},
        // Records enough to be formatted in parts on the workers.
        {"-j", "-v-", "main", "int", "--", "a.c", "big.c"},
    };
    const std::string no_memory = dos("メモリが足りない\n");
    for (const char* threads : {"KOVRA_THREADS=1", "KOVRA_THREADS=3"}) {
        for (const std::vector<std::string>& args : runs) {
            // The long input is there for the workers' formatting, which a single thread would not
            // show.
            if (args.back() == "big.c" && std::string(threads) == "KOVRA_THREADS=1")
                continue;
            Scratch dir;
            dir.write("list.rsp", "main int ; words\n-- a.c b.c\n");
            std::string big;
            // Four places a line make 48,000 place records for the two words.
            for (int i = 0; i < 12000; i++)
                big += "int main int main;\n";
            dir.write("big.c", big);
            // The reference is a run without the preloaded library and with no thread count set,
            // since the thread count must not change the records.
            const std::string report = dir.run(args).out;
            RunSetup setup;
            setup.environment = {threads, "LD_PRELOAD=" KOVRA_FAIL_ALLOC,
                "FAIL_ALLOC_COUNT=" + dir.file("count.txt")};
            // A first run with no failure asked for leaves the number of its allocations in
            // count.txt. It has to succeed before the loop can use that number, hence ASSERT.
            ASSERT_EQ(dir.run(args, setup).status, 0);
            const int count = std::stoi(dir.read("count.txt"));
            std::remove(dir.file("count.txt").c_str());
            int failed = 0;
            RunResult r;
            // k counts from 1 and goes well past the count, to 305 for a count of 200, because
            // runs with several threads need not allocate equally often. The last runs should then
            // meet no failure at all.
            for (int k = 1; k <= count + count / 2 + 5; k++) {
                SCOPED_TRACE(
                    args[1] + ", " + threads + ": allocation " + std::to_string(k) + " fails");
                setup.environment = {
                    threads, "LD_PRELOAD=" KOVRA_FAIL_ALLOC, "FAIL_ALLOC_AT=" + std::to_string(k)};
                r = dir.run(args, setup);
                if (r.status == 1 && r.err.empty()) {
                    // Before -j was read, as without it.
                    EXPECT_BYTES(r.out, no_memory);
                    failed++;
                } else if (r.status == 1) {
                    EXPECT_BYTES(r.err, no_memory);
                    // What was written before the failure must be the beginning of the full
                    // report. An output longer than the report fails too, as substr() stops at its
                    // end.
                    EXPECT_BYTES(r.out, report.substr(0, r.out.size()));
                    failed++;
                } else {
                    // Either k lay beyond the last allocation or the run got by without the memory
                    // it was refused. In both cases the output must be whole and standard error
                    // empty.
                    EXPECT_EQ(r.status, 0);
                    EXPECT_BYTES(r.out, report);
                    EXPECT_BYTES(r.err, "");
                }
            }
            // Without this the loop would also pass if the preloaded library made no allocation
            // fail.
            EXPECT_GT(failed, 5) << args[1];
            // r still holds the run with the highest k. Its success shows that the loop went
            // beyond the last allocation and left none untried at the end.
            EXPECT_EQ(r.status, 0) << args[1];
        }
    }
#endif
}

}  // namespace
