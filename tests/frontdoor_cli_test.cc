// Whole-program runs of what a grep user meets first under -u: the exit
// statuses, the messages in the Unix form with the system's reasons and
// hints, the config file of options, -l and long paths.
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness.h"
#include "text/shift_jis_for_tests.h"

namespace {

// The English usage text and the empty line after it.
std::string usage_english_for_tests()
{
    // The line ends are bare \n, so the Unix run is compared with this text as it stands and the
    // DOS run with crlf() of it. The last \n\n makes the empty line.
    return "[kovra] searches several files for several words and shows where each was found\n"
           "usage kovra [-option(s)] <file(s)>\n"
           "  -oNAME    the output file's name\n"
           "  --        the names after this are file names\n"
           "  ++        the names after this are search words\n"
           "  -q        do not show the words that have no reference\n"
           "  -n        show no references, only the words found\n"
           "  -m        keep the text of the lines found (needs much memory)\n"
           "  -v-       messages off\n"
           "  @RESFILE  read a response file\n\n";
}

// The locale of a run that should not depend on the test's own.
const std::vector<std::string> c_locale = {"LC_ALL=", "LC_MESSAGES=", "LANG=C"};

// A tree with a folder that cannot be opened and a file that cannot be
// opened, beside files that hold main.
void make_locked_tree(const Scratch& dir)
{
    // mkdtemp creates the scratch folder with mode 0700. The child enters it before it changes its
    // user, but looking up t from there still needs search permission for the new user, which 0755
    // gives.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    // mkdir makes one level at a time, so t has to come before t/locked.
    for (const char* folder : {"t", "t/locked"})
        ASSERT_EQ(mkdir(dir.file(folder).c_str(), 0755), 0) << folder;
    // The files are written while both folders are still open. With t/locked at mode 0 first, a
    // test that is not run as root could not create x.c in it.
    for (const char* file : {"t/a.c", "t/locked/x.c", "t/secret.c"})
        dir.write(file, "main\n");
    ASSERT_EQ(chmod(dir.file("t/locked").c_str(), 0), 0);
    ASSERT_EQ(chmod(dir.file("t/secret.c").c_str(), 0), 0);
}

// Runs each case as the test user (test_user()), in a fresh locked tree,
// at one thread and at four.
void run_locked_cases(const std::vector<CliCase>& cases, const TestUser& user)
{
    for (const CliCase& c : cases) {
        for (const char* threads : {"KOVRA_THREADS=1", "KOVRA_THREADS=4"}) {
            SCOPED_TRACE(c.name + " with " + threads);
            Scratch dir;
            make_locked_tree(dir);
            RunSetup setup;
            setup.user = user.user;
            setup.group = user.group;
            setup.environment = c.environment;
            setup.environment.push_back(threads);
            RunResult r = dir.run(c.args, setup);
            EXPECT_BYTES(r.out, c.out);
            if (c.err) {
                EXPECT_BYTES(r.err, *c.err);
            }
            EXPECT_EQ(r.status, c.status);
        }
    }
}

// Under -u, grep's statuses: 0 when a search word was found, 1 when none
// was, 2 on an error, which wins.  Without -u, 0 and 1 as the DOS tool has
// them.
TEST(UnixStatus, FoundNotFoundAndError)
{
    const std::vector<CliCase> cases = {
        {"found", {"-u", "main", "--", "a.c"}, "; main\n\ta.c \t     3\n", 0, {}, c_locale, ""},
        {"one of two found", {"-u", "-n", "nothing", "main", "--", "a.c"}, "main\n", 0, {},
            c_locale, ""},
        {"none found", {"-u", "nothing", "--", "a.c"}, "; nothing\n", 1, {}, c_locale, ""},
        {"none found, -n", {"-u", "-n", "nothing", "--", "a.c"}, "", 1, {}, c_locale, ""},
        {"none found, layout 3", {"-u", "-x3", "nothing", "--", "a.c"}, "a.c\n", 1, {},
            c_locale, ""},
        {"none found, layout 4", {"-u", "-x4", "nothing", "--", "a.c"}, "", 1, {}, c_locale, ""},
        {"found, layout 4", {"-u", "-x4", "main", "--", "a.c"}, "", 0, {}, c_locale, ""},
        {"no search word is an error", {"-u", "--", "a.c"}, "", 2, {}, c_locale,
            "kovra: no search word was given; name the words before --\n"},
        {"-u last still counts", {"main", "--", "a.c", "++", "-u"}, "; main\n\ta.c \t     3\n", 0,
            {}, c_locale, ""},
        {"without -u none found is 0", {"-v-", "nothing", "--", "a.c"}, "; nothing\r\n", 0},
        {"the usage asked for is 0", {"-u", "-?"}, "", 0, {}, c_locale, std::nullopt},
        {"--version is 0", {"-u", "--version"}, "kovra " KOVRA_VERSION "\n", 0, {}, c_locale,
            ""},
        {"no file named is 2", {"-u", "main"}, "", 2, {}, c_locale, std::nullopt},
        {"an unknown option is 2", {"-u", "-z", "main", "--", "a.c"}, "", 2, {}, c_locale,
            std::nullopt},
        {"an unknown option before -u is 1", {"-z", "-u", "main", "--", "a.c"},
            "Incorrect command line option : -z\r\n", 1, {}, c_locale, ""},
        {"a missing input is 2 even with a word found", {"-u", "main", "--", "a.c", "missing.c"},
            "; main\n\ta.c \t     3\n", 2, {}, c_locale, std::nullopt},
        {"a missing response file is 2", {"-u", "main", "@missing.rsp"}, "", 2, {}, c_locale,
            std::nullopt},
        {"-o over an input is 2", {"-u", "-oa.c", "main", "--", "a.c"}, "", 2, {}, c_locale,
            std::nullopt},
        {"a bad KOVRA_THREADS is read before -u: 1", {"-u", "main", "--", "a.c"},
            dos("環境変数 KOVRA_THREADS の値 0 は 1 から 1024 までの整数ではありません\n"), 1,
            {}, {"KOVRA_THREADS=0"}, ""},
    };
    run_cases(cases);
}

// Under -u one named file that cannot be opened or read loses nothing
// else: its message, the report of every other file, status 2, as grep
// and ripgrep go on.  Without -u the DOS run ends at it.
TEST(UnixStatus, OneMissingFileAmongThoseNamed)
{
    const std::string missing = "kovra: missing.c: No such file or directory\n";
    const std::vector<CliCase> cases = {
        {"the words of the others", {"-u", "-n", "main", "--", "a.c", "missing.c", "tail.c"},
            "main\n", 2, {}, c_locale, missing},
        {"layout 3 names the files read", {"-u", "-x3", "main", "foo", "--", "a.c", "missing.c",
            "tail.c"}, "a.c\n\tmain\ntail.c\n\tfoo\n", 2, {}, c_locale, missing},
        {"a folder named without -r", {"-u", "-g", "main", "--", "sub", "a.c"}, "a.c:3:5:main\n",
            2, {}, c_locale, "kovra: sub: Is a directory\n"},
        {"with -r, a named file beside the folders", {"-u", "-g", "-r", "main", "--", "sub",
            "missing.c"}, "sub/x.c:1:1:main\n", 2, {}, c_locale, missing},
        {"layout 4 writes the others' reports", {"-u", "-x4", "main", "--", "missing.c", "a.c"},
            "", 2, {"missing.___"}, c_locale, missing},
        {"nothing found in the others is still 2", {"-u", "-n", "zzz", "--", "a.c", "missing.c"},
            "", 2, {}, c_locale, missing},
        {"without -u the DOS run ends there", {"-n", "main", "--", "a.c", "missing.c", "tail.c"},
            "[a.c]\r\n[missing.c]\r\n" + dos("ファイル missing.c をオープンできません\n"), 1, {},
            {}, ""},
    };
    run_cases(cases, {{"sub/x.c", "main\n"}});
}

TEST(UnixStatus, OneMissingFileStillGivesTheReportFile)
{
    Scratch dir;
    RunSetup setup;
    setup.environment = c_locale;
    RunResult r = dir.run({"-u", "-oreport.txt", "main", "--", "missing.c", "a.c"}, setup);
    EXPECT_EQ(r.status, 2);
    EXPECT_BYTES(r.err, "kovra: missing.c: No such file or directory\n");
    EXPECT_BYTES(dir.read("report.txt"), "; main\n\ta.c \t     3\n");
}

// A walked file or folder that cannot be opened is reported and the run
// goes on; under -u its status is 2 though words were found.
TEST(UnixStatus, AFailureTheRunWentOnAfterIs2)
{
    TestUser user;
    RUN_AS_TEST_USER(user.user, user.group);
    run_locked_cases({
        {"without -u", {"-v-", "-x1", "-r", "main", "--", "t"},
            dos("ファイル t/locked をオープンできません\n"
                "ファイル t/secret.c をオープンできません\n") +
                "t/a.c\t     1 : main\r\n",
            1},
        {"with -u", {"-u", "-x1", "-r", "main", "--", "t"}, "t/a.c\t     1 : main\n", 2,
            {}, c_locale,
            "kovra: t/locked: Permission denied\nkovra: t/secret.c: Permission denied\n"},
        {"a named file with -u: the report of the others", {"-u", "main", "--", "t/a.c",
             "t/secret.c"}, "; main\n\tt/a.c\t     1\n", 2, {}, c_locale,
            "kovra: t/secret.c: Permission denied\n"},
        {"with -u and no word found: the failure wins, 2 and not 1",
            {"-u", "-x1", "-r", "nothing", "--", "t"}, "", 2, {}, c_locale,
            "kovra: t/locked: Permission denied\nkovra: t/secret.c: Permission denied\n"},
    }, user);
}

// The same for a read that fails part way, which root meets too: a
// failure wins over "not found" (2, not 1) and over "found" (2, not 0).
TEST(UnixStatus, AFailureWinsOverNotFound)
{
    for (const char* threads : {"KOVRA_THREADS=1", "KOVRA_THREADS=4"}) {
        for (const char* word : {"nothing", "main"}) {
            SCOPED_TRACE(std::string(word) + ", " + threads);
            Scratch dir;
            dir.write("tree/a.c", "main\nmain\n");
            dir.write("tree/z.c", "main\n");
            RunSetup setup;
            setup.environment = {threads, "LD_PRELOAD=" KOVRA_FAIL_READ, "FAIL_READ_NAME=a.c",
                "FAIL_READ_AT=1"};
            setup.environment.insert(setup.environment.end(), c_locale.begin(), c_locale.end());
#ifdef KOVRA_SANITIZED
            // The sanitizer's runtime is loaded after the shim.
            const char* options = getenv("ASAN_OPTIONS");
            setup.environment.push_back(std::string("ASAN_OPTIONS=") +
                (options != nullptr ? options : "") + ":verify_asan_link_order=0");
#endif
            RunResult r = dir.run({"-u", "-n", "-r", word, "--", "tree"}, setup);
            EXPECT_BYTES(r.out, std::string(word) == "main" ? "main\n" : "");
            EXPECT_BYTES(r.err, "kovra: tree/a.c: Input/output error\n");
            EXPECT_EQ(r.status, 2);
        }
    }
}

// LC_ALL and LC_MESSAGES outrank LANG, and an empty value counts as unset. Emptying both lets LANG
// decide, whatever the shell that started the tests had exported.
const std::vector<std::string> ja_locale = {"LC_ALL=", "LC_MESSAGES=", "LANG=ja_JP.UTF-8"};

// Under -u a message begins with "kovra: ", and a call that failed names
// the file and the system's reason.
TEST(UnixMessages, TheSystemsReason)
{
    const std::vector<CliCase> cases = {
        {"a missing input", {"-u", "main", "--", "missing.c"}, "; main\n", 2, {}, c_locale,
            "kovra: missing.c: No such file or directory\n"},
        {"a folder without -r", {"-u", "main", "--", "."}, "; main\n", 2, {}, c_locale,
            "kovra: .: Is a directory\n"},
        {"a folder as a response file", {"-u", "main", "@.", "--", "a.c"}, "", 2, {}, c_locale,
            "kovra: .: Is a directory\n"},
        {"a NUL-separated response file that is a folder", {"-u", "-0", "main", "@.", "--", "a.c"},
            "", 2, {}, c_locale, "kovra: .: Is a directory\n"},
        {"a missing response file", {"-u", "main", "@none.rsp"}, "", 2, {}, c_locale,
            "kovra: none.rsp: No such file or directory\n"},
        {"-o in a missing folder", {"-u", "-onone/r.txt", "main", "--", "a.c"}, "", 2, {},
            c_locale, "kovra: none/r.txt: No such file or directory\n"},
        {"in Japanese, the reason from the C library", {"-u", "main", "--", "missing.c"},
            "; main\n", 2, {}, ja_locale, "kovra: missing.c: No such file or directory\n"},
        {"without -u, the DOS message", {"-v-", "main", "--", "."}, dos(". 0 : リードエラーが起きました。\n"),
            1},
    };
    run_cases(cases);
}

// Under -u an unknown option ends the run with status 2 and one line on stderr that points to
// --help. The locale chooses its language, or KOVRA_MESSAGES does; without -u the message stays in
// the DOS form on stdout with status 1.
TEST(UnixMessages, AnUnknownOptionNamesHelp)
{
    // The Shift_JIS case uses to_shift_jis and not dos(), because under -u the encoding changes
    // but the line still ends in a bare \n.
    const std::vector<CliCase> cases = {
        {"in English", {"-u", "-h"}, "", 2, {}, c_locale,
            "kovra: unknown option -h; see kovra --help\n"},
        {"in Japanese", {"-u", "-z", "main", "--", "a.c"}, "", 2, {}, ja_locale,
            "kovra: オプション -z はありません。kovra --help を見てください\n"},
        {"in Shift_JIS", {"-u", "-h"}, "", 2, {}, {"KOVRA_MESSAGES=SJIS"},
            "kovra: " + to_shift_jis("オプション -h はありません。kovra --help を見てください\n")},
        {"without -u, the DOS message", {"-h"}, "Incorrect command line option : -h\r\n", 1},
    };
    run_cases(cases);
}

// Names among the search words that name files, when no file was named:
// the command line with them after "--", every name as the shell reads it
// back, and nothing glued to the command.
TEST(UnixMessages, FilesAmongTheWordsGetAHint)
{
    const std::string no_file = "kovra: Please name a file\n";
    const std::vector<CliCase> cases = {
        {"one file", {"-u", "greet", "a.c"}, "", 2, {}, c_locale,
            no_file + "kovra: did you mean: kovra -u greet -- a.c\n"},
        {"options and words stay in their places", {"-u", "-n", "a.c", "greet", "b.c", "nothing"},
            "", 2, {}, c_locale, no_file + "kovra: did you mean: kovra -u -n greet nothing -- a.c b.c\n"},
        {"a folder with -r", {"-u", "-r", "main", "sub"}, "", 2, {}, c_locale,
            no_file + "kovra: did you mean: kovra -u -r main -- sub\n"},
        {"++ goes with the switches", {"-u", "greet", "++", "a.c"}, "", 2, {}, c_locale,
            no_file + "kovra: did you mean: kovra -u greet -- a.c\n"},
        {"-- and ++ both go", {"-u", "--", "++", "greet", "a.c"}, "", 2, {}, c_locale,
            no_file + "kovra: did you mean: kovra -u greet -- a.c\n"},
        {"a folder without -r is no input", {"-u", "main", "sub"}, "", 2, {}, c_locale, no_file},
        {"no word names a file", {"-u", "greet", "nothing"}, "", 2, {}, c_locale, no_file},
        {"in Japanese", {"-u", "greet", "a.c"}, "", 2, {}, ja_locale,
            "kovra: ファイル名を指定してください\nkovra: もしかして: kovra -u greet -- a.c\n"},
        {"without -u, the DOS message alone", {"greet", "a.c"}, dos("ファイル名を指定してください\n"),
            1},
    };
    run_cases(cases, {{"sub/x.c", "main\n"}});
}

// A search word the word rules can never find is named, in word order;
// the run goes on and its status is as ever.
TEST(UnixMessages, AWordThatCanNeverBeFoundIsNamed)
{
    const std::string rule =
        " can never be found: it is no single word under the word rules in force\n";
    // The warnings follow word order, not the command line: grün, foo.bar and 9abc are given in
    // that order and reported as 9abc, foo.bar, grün. They have no effect on the status, which is
    // 0 where main was found and 1 where a-b was the one word. _x and A9 are absent from a.c too
    // but draw no warning, because the rules allow them as words.
    const std::vector<CliCase> cases = {
        {"three of them, and a word found", {"-u", "-n", "grün", "main", "foo.bar", "9abc", "--", "a.c"},
            "main\n", 0, {}, c_locale,
            "kovra: warning: the search word 9abc" + rule + "kovra: warning: the search word foo.bar" +
                rule + "kovra: warning: the search word grün" + rule},
        {"found nowhere else either", {"-u", "-n", "a-b", "--", "a.c"}, "", 1, {}, c_locale,
            "kovra: warning: the search word a-b" + rule},
        {"words that can be found", {"-u", "-n", "_x", "main", "A9", "--", "a.c"}, "main\n", 0,
            {}, c_locale, ""},
        {"a word given twice, in the Unix form", {"-u", "-n", "main", "main", "--", "a.c"},
            "main\n", 0, {}, c_locale,
            "kovra: warning: the search word main is given more than once\n"},
        {"without -u, no warning", {"-v-", "-n", "foo.bar", "--", "a.c"}, "", 0},
    };
    run_cases(cases);
}

// -r with patterns that select no file under a folder: both are named,
// and patterns of letters alone look like options glued to -r.
TEST(UnixMessages, WalkPatternsThatSelectNoFile)
{
    const std::vector<CliCase> cases = {
        {"patterns", {"-u", "-n", "-r*.py", "main", "--", "sub", "a.c"}, "main\n", 0, {},
            c_locale, "kovra: warning: -r*.py selects no file under sub\n"},
        {"-rnw, with one hint: the command that answers grep -rnw",
            {"-u", "-rnw", "main", "--", ".", "sub"}, "; main\n", 1, {}, c_locale,
            "kovra: warning: -rnw selects no file under .\n"
            "kovra: warning: -rnw selects no file under sub\n"
            "kovra: -rnw takes nw as its patterns; did you mean: kovra -u -g -r main -- . sub\n"},
        {"letters that are no grep's: each an option", {"-u", "-rmq", "main", "--", "sub"},
            "; main\n", 1, {}, c_locale,
            "kovra: warning: -rmq selects no file under sub\n"
            "kovra: -rmq takes mq as its patterns; did you mean: kovra -u -r -m -q main -- sub\n"},
        {"patterns that select a file", {"-u", "-n", "-r*.c", "main", "--", "sub"}, "main\n", 0,
            {}, c_locale, ""},
        {"no patterns, an empty folder", {"-u", "-n", "-r", "main", "--", "sub/empty", "a.c"},
            "main\n", 0, {}, c_locale, "kovra: warning: no file under sub/empty\n"},
        {"without -u, nothing", {"-v-", "-rnw", "main", "--", "sub"}, "; main\r\n", 0},
    };
    run_cases(cases, {{"sub/x.c", "main\n"}, {"sub/empty/.keep", ""}});
}

// The config file: options read before the command line, from
// KOVRA_CONFIG, else $XDG_CONFIG_HOME/kovra/config, else
// $HOME/.config/kovra/config (the runs start in their folder, so relative
// values name files there).
TEST(ConfigFile, WhereItIsLookedFor)
{
    const std::string found = "main\n";
    const std::string dos_report = "[a.c]\r\n; main\r\n\ta.c \t     3\r\n";
    const std::vector<std::string> args = {"main", "--", "a.c"};
    const std::vector<CliCase> cases = {
        {"KOVRA_CONFIG", args, found, 0, {}, {"KOVRA_CONFIG=opts", "HOME=home"}, ""},
        {"HOME when XDG_CONFIG_HOME is empty", args, found, 0, {},
            {"KOVRA_CONFIG", "XDG_CONFIG_HOME=", "HOME=home"}, ""},
        {"HOME when XDG_CONFIG_HOME is unset", args, found, 0, {},
            {"KOVRA_CONFIG", "XDG_CONFIG_HOME", "HOME=home"}, ""},
        {"KOVRA_CONFIG empty: none", args, dos_report, 0, {},
            {"KOVRA_CONFIG=", "XDG_CONFIG_HOME=xdg", "HOME=home"}, ""},
        {"no config anywhere: the bytes of before", args, dos_report, 0, {},
            {"KOVRA_CONFIG", "XDG_CONFIG_HOME", "HOME=empty"}, ""},
        {"no HOME", args, dos_report, 0, {}, {"KOVRA_CONFIG", "XDG_CONFIG_HOME", "HOME"}, ""},
        {"a file on the way to the default place: none there (ENOTDIR)", args, dos_report, 0, {},
            {"KOVRA_CONFIG", "XDG_CONFIG_HOME", "HOME=a.c"}, ""},
        {"a missing KOVRA_CONFIG is an error", args, dos("ファイル none をオープンできません\n"), 1,
            {}, {"KOVRA_CONFIG=none"}, ""},
    };
    run_cases(cases,
        {{"opts", "-u -n ; the comment -x3\n"}, {"xdg/kovra/config", "-u\n\n-n\n"},
            {"home/.config/kovra/config", "; mine\n-u -n\n"}, {"empty/.keep", ""}});
}

// XDG_CONFIG_HOME names its folder by the whole path; a relative one is
// ignored, as the XDG base directory rules say (it would name a folder
// under wherever the run starts), and HOME's config is read instead.
TEST(ConfigFile, XdgConfigHomeIsAWholePath)
{
    const std::vector<std::string> args = {"main", "--", "a.c"};
    const std::string dos_report = "[a.c]\r\n; main\r\n\ta.c \t     3\r\n";
    const struct {
        std::string name;
        std::string xdg;  // under the case's folder when it begins with "/"
        std::string out;
        int status;
    } cases[] = {
        {"XDG_CONFIG_HOME", "/xdg", "main\n", 0},
        {"without a config there, HOME's is not read", "/empty", dos_report, 0},
        {"a file on the way: none there (ENOTDIR)", "/a.c", dos_report, 0},
        {"relative: ignored, HOME's is read", "xdg", "a.c\r\n\tmain\r\n", 0},
        {"relative, as ./: ignored", "./xdg", "a.c\r\n\tmain\r\n", 0},
        {"a folder at its place is refused", "/bad",
            dos("/bad/kovra/config はフォルダで、通常のファイルではありません。"
                "設定ファイルは通常のファイルです\n"),
            1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        dir.write("xdg/kovra/config", "-u\n\n-n\n");
        dir.write("home/.config/kovra/config", "-x3 -v-\n");
        dir.write("empty/.keep", "");
        dir.write("bad/kovra/config/.keep", "");
        RunSetup setup;
        const std::string xdg = c.xdg[0] == '/' ? dir.path() + c.xdg : c.xdg;
        setup.environment = {"KOVRA_CONFIG", "HOME=home", "XDG_CONFIG_HOME=" + xdg};
        RunResult r = dir.run(args, setup);
        std::string out = c.out;
        if (c.status != 0)
            out = dos(dir.path()) + out;  // the path is ASCII
        EXPECT_BYTES(r.out, out);
        EXPECT_EQ(r.status, c.status);
    }
}

// A config file is a regular file: anything else at its place, named by
// KOVRA_CONFIG or at a default place, is refused with its name and what
// it is, before it is opened.  A FIFO held every run in open(), and
// /dev/zero was read until memory ran out.
TEST(ConfigFile, AnythingButARegularFileIsRefused)
{
    const std::string refused = " is a %s, not a regular file; a config file is a regular file\r\n";
    auto refusal = [&](const std::string& name, const std::string& kind) {
        std::string text = refused;
        text.replace(text.find("%s"), 2, kind);
        return name + text;
    };
    const struct {
        std::string name;
        std::string config;  // KOVRA_CONFIG; empty: the default place under XDG_CONFIG_HOME
        std::string kind;
        void (*make)(const Scratch& dir);
    } cases[] = {
        {"a FIFO", "fifo", "FIFO",
            [](const Scratch& d) { ASSERT_EQ(mkfifo(d.file("fifo").c_str(), 0644), 0); }},
        {"a link to a FIFO", "link", "FIFO",
            [](const Scratch& d) {
                ASSERT_EQ(mkfifo(d.file("fifo").c_str(), 0644), 0);
                ASSERT_EQ(symlink("fifo", d.file("link").c_str()), 0);
            }},
        {"a FIFO at the default place", "", "FIFO",
            [](const Scratch& d) {
                d.write("xdg/kovra/.keep", "");
                ASSERT_EQ(mkfifo(d.file("xdg/kovra/config").c_str(), 0644), 0);
            }},
        {"/dev/zero", "/dev/zero", "device", [](const Scratch&) {}},
        {"/dev/null", "/dev/null", "device", [](const Scratch&) {}},
        {"a folder", "folder", "folder", [](const Scratch& d) { d.write("folder/.keep", ""); }},
        {"a socket", "socket", "socket",
            [](const Scratch& d) {
                ASSERT_EQ(mknod(d.file("socket").c_str(), S_IFSOCK | 0644, 0), 0);
            }},
    };
    for (const auto& c : cases) {
        for (const char* threads : {"KOVRA_THREADS=1", "KOVRA_THREADS=4"}) {
            SCOPED_TRACE(c.name + " with " + threads);
            Scratch dir;
            c.make(dir);
            RunSetup setup;
            setup.environment = {"KOVRA_MESSAGES=en", threads};
            if (c.config.empty())
                setup.environment.insert(setup.environment.end(),
                    {"KOVRA_CONFIG", "XDG_CONFIG_HOME=" + dir.path() + "/xdg"});
            else
                setup.environment.push_back("KOVRA_CONFIG=" + c.config);
            // A hang guard: the run must end at once.
            setup.timeout = 60;
            RunResult r = dir.run({"-v-", "main", "--", "a.c"}, setup);
            const std::string name =
                c.config.empty() ? dir.path() + "/xdg/kovra/config" : c.config;
            EXPECT_BYTES(r.out, refusal(name, c.kind));
            EXPECT_EQ(r.status, 1);
        }
    }
    // In the run's message form, and after -u in the command line too
    // (the config is read before it).
    Scratch dir;
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
    RunSetup setup;
    setup.environment = {"KOVRA_CONFIG=fifo", "KOVRA_THREADS=1"};
    setup.timeout = 60;
    RunResult r = dir.run({"-u", "main", "--", "a.c"}, setup);
    EXPECT_BYTES(r.out, dos("fifo はFIFOで、通常のファイルではありません。設定ファイルは通常のファイルです\n"));
    EXPECT_EQ(r.status, 1);
}

TEST(ConfigFile, OnlyOptionsBeforeTheCommandLine)
{
    const std::vector<std::string> args = {"main", "nothing", "--", "a.c"};
    auto with = [](const std::string& config) {
        return std::vector<std::string>{"KOVRA_CONFIG=" + config, "KOVRA_MESSAGES=en"};
    };
    const std::vector<CliCase> cases = {
        {"the command line after it overrides it", {"-x0", "-v", "main", "--", "a.c"},
            "[a.c]\r\n; main\r\n\ta.c \t     3\r\n", 0, {}, with("layout3")},
        {"its options are taken", args, "a.c\r\n\tmain\r\n", 0, {}, with("layout3")},
        {"a word", args, "words:2: main is not an option; a config file holds options only\r\n", 1,
            {}, with("words")},
        {"after -u in it: status 2 and the Unix form", args, "", 2, {}, with("unix_words"),
            "kovra: unix_words:1: foo is not an option; a config file holds options only\n"},
        {"--", args, "dashes:1: -- is not an option; a config file holds options only\r\n", 1, {},
            with("dashes")},
        {"++", args, "plus:1: ++ is not an option; a config file holds options only\r\n", 1, {},
            with("plus")},
        {"a response file", args,
            "rsp:1: @list is not an option; a config file holds options only\r\n", 1, {},
            with("rsp")},
        {"-u in it: the run is a Unix run", {"nothing", "--", "a.c"}, "; nothing\n", 1, {},
            with("unix")},
        {"an empty command line: the usage", {}, crlf(usage_english_for_tests()), 0, {},
            with("layout3")},
        {"an empty command line after its -u: a usage error", {}, "", 2, {}, with("unix"),
            usage_english_for_tests()},
        {"-o over it is refused", {"-oopts_o", "main", "--", "a.c"},
            "The output file opts_o is an input file\r\n", 1, {}, with("opts_o")},
        {"an incorrect option: the file and the line", args,
            "bad_option:2: Incorrect command line option : -%\r\n", 1, {}, with("bad_option")},
        {"an incorrect option after -u in it: the Unix form", args, "", 2, {},
            with("unix_bad_option"),
            "kovra: unix_bad_option:1: unknown option -%; see kovra --help\n"},
    };
    run_cases(cases,
        {{"layout3", "-x3 -v-\n"}, {"words", "-x3\n-v- main\n"}, {"unix_words", "-u -v- foo\n"},
            {"dashes", "-- a.c\n"}, {"plus", "++\n"}, {"rsp", "@list\n"}, {"unix", "-u\n"},
            {"opts_o", "-v-\n"}, {"bad_option", "-x3\n-v- -%\n"},
            {"unix_bad_option", "-u -v- -% -x3\n"}});
}

// The -o guard keeps the config file as it was, by any path.
TEST(ConfigFile, NoReportReplacesIt)
{
    Scratch dir;
    dir.write("opts", "-v-\n");
    // The target is relative, so it also resolves inside the twin folder that Scratch::run copies
    // for the run with four threads. There the link leads to the twin's own opts.
    ASSERT_EQ(symlink("opts", dir.file("link").c_str()), 0);
    RunSetup setup;
    setup.environment = {"KOVRA_CONFIG=opts", "KOVRA_MESSAGES=en"};
    // Neither spelling equals "opts" as text: one goes through "./" and the other through a
    // symbolic link. The guard has to recognise the file itself, not its name.
    for (const char* output : {"-o./opts", "-olink"}) {
        SCOPED_TRACE(output);
        RunResult r = dir.run({output, "main", "--", "a.c"}, setup);
        EXPECT_EQ(r.status, 1);
        // The +2 skips "-o", so "-olink" gives "link": the message repeats the path as it was
        // typed.
        EXPECT_BYTES(r.out, "The output file " + std::string(output + 2) + " is an input file\r\n");
        // The refusal must come before the output file is opened for writing, since opening it
        // could already have emptied the config.
        EXPECT_BYTES(dir.read("opts"), "-v-\n");
    }
}

// --help says where the config file was looked for.
TEST(ConfigFile, TheHelpTellsWhereItLooked)
{
    const struct {
        std::vector<std::string> environment;
        std::string line;
    } cases[] = {
        {{"KOVRA_CONFIG=opts"}, "  this run read opts\n"},
        {{"KOVRA_CONFIG", "XDG_CONFIG_HOME=@/empty"},
            "  this run looked for @/empty/kovra/config: there is none\n"},
        {{"KOVRA_CONFIG="}, "  this run reads none (KOVRA_CONFIG is empty)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Scratch dir;
        dir.write("opts", "-v-\n");
        dir.write("empty/.keep", "");
        // "@" stands for the case's folder.
        auto in_folder = [&](std::string text) {
            if (size_t at = text.find('@'); at != std::string::npos)
                text.replace(at, 1, dir.path());
            return text;
        };
        RunSetup setup;
        for (const std::string& variable : c.environment)
            setup.environment.push_back(in_folder(variable));
        setup.environment.insert(setup.environment.end(), c_locale.begin(), c_locale.end());
        RunResult r = dir.run({"-u", "--help"}, setup);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find(in_folder(c.line)), std::string::npos) << r.out;
    }
}

// -l: the search words found nowhere, one a line, in word order, in place
// of whatever report the layout options ask for.
TEST(WordsNotFound, InEveryLayoutsPlace)
{
    // main and foo occur in the two files, zzz and nothing do not. zzz is given first but must be
    // listed last, which shows that the list is sorted.
    const std::vector<std::string> words = {"zzz", "main", "nothing", "foo", "--", "a.c", "tail.c"};
    // The options are taken by value and extended in place: -u goes in front and the words behind.
    // The "--" among the words makes a.c and tail.c file names whatever options come before.
    auto run = [&](std::vector<std::string> options) {
        options.insert(options.begin(), "-u");
        options.insert(options.end(), words.begin(), words.end());
        return options;
    };
    const std::string list = "nothing\nzzz\n";
    std::vector<CliCase> cases;
    // -L and -lxyz must act as -l does. The layout options stand on either side of -l, so neither
    // order may bring the layout's own report back.
    for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{{"-l"},
             {"-L"}, {"-lxyz"}, {"-x1", "-l"}, {"-l", "-x2"}, {"-x3", "-l"}, {"-l", "-x4"},
             {"-g", "-l"}, {"-l", "-c"}, {"-n", "-l"}, {"-l", "-n"}, {"-q", "-l"}, {"-m", "-l"},
             {"-l", "-x4", "-oreport.txt"}}) {
        std::string name;
        for (const std::string& o : options)
            name += o + " ";
        // The status is 0 although the list is not empty, because it tells whether some word was
        // found, as main was here. The two .___ files must not exist afterwards, also in the cases
        // with -x4.
        cases.push_back({name, run(options), list, 0, {"a.___", "tail.___"}, c_locale, ""});
    }
    // The last option set sends the list to report.txt, so its stdout is empty. This has to stay
    // directly after the loop, before another case is pushed, because back() means the case added
    // last.
    cases.back().out = "";
    cases.push_back({"without -u", {"-v-", "-l", "zzz", "main", "--", "a.c"}, "zzz\r\n", 0});
    // With nothing to list the output is empty and the status still 0; the next case has a full
    // list and status 1. A script cannot take the status as a sign of whether the list is empty.
    cases.push_back({"everything found", {"-u", "-l", "main", "--", "a.c"}, "", 0, {}, c_locale,
        ""});
    cases.push_back({"nothing found: status 1", {"-u", "-l", "zzz", "nothing", "--", "a.c"},
        "nothing\nzzz\n", 1, {}, c_locale, ""});
    // The words come from a response file, where spaces and line ends both separate them. A
    // definition counts as an occurrence: greet appears in src nowhere but in its own definition
    // and is not listed.
    cases.push_back({"which functions are never used", {"-u", "-l", "-r", "@functions", "--", "src"},
        "never_called\nunused\n", 0, {}, c_locale, ""});
    run_cases(cases,
        {{"functions", "greet\nunused never_called\nhelper\n"},
            {"src/a.c", "void greet(void) { helper(); }\n"}, {"src/sub/b.c", "int helper;\n"}});
}

// The list goes to the file named by -o in place of the layout's report. Without -u its lines end
// in CRLF there too.
TEST(WordsNotFound, IntoTheOutputFile)
{
    Scratch dir;
    // The old contents show that the file is replaced and not appended to.
    dir.write("report.txt", "old\n");
    RunResult r = dir.run({"-v-", "-l", "-x4", "-oreport.txt", "zzz", "main", "--", "a.c"});
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES(r.out, "");
    EXPECT_BYTES(dir.read("report.txt"), "zzz\r\n");
    EXPECT_FALSE(dir.exists("a.___"));
}

// Under -u the name column is padded to the longest name but at most to
// 32 bytes: a longer path widens its own line only.  Without -u every
// line is padded to the longest path, as the DOS tool has it.
TEST(LongPaths, UnderUTheNameColumnStopsAt32)
{
    const std::string long_name = "src/a/very/long/path/of/folders/that/goes/on/x.c";  // 48 bytes
    // These two names lie on either side of the limit: the first fills the column exactly, the
    // second is one byte too long.
    const std::string name_32 = "src/exactly/thirty/two/bytes/a.c";
    const std::string name_33 = "src/exactly/thirty/three/bytes.cc";
    // The expected paddings rest on these lengths, so the test stops here if a name is edited to
    // another size.
    ASSERT_EQ(name_32.size(), 32u);
    ASSERT_EQ(name_33.size(), 33u);
    // a.c is 3 bytes, and with these 28 spaces and the one written before the tab in the expected
    // lines it fills 3 + 28 + 1 = 32 bytes.
    const std::string pad28(28, ' ');
    // In the pairs layout two spaces follow the padding: one completes the 32 bytes, the other
    // belongs to " : ". With the name of 33 bytes a.c is still padded to 32, so the tabs of the
    // two lines no longer line up. Without -u the column grows to the 48 bytes of the long path: 3
    // + 45.
    const std::vector<CliCase> cases = {
        {"grouped", {"-u", "main", "--", "a.c", long_name}, "; main\n\ta.c" + pad28 + " \t     3\n\t" +
            long_name + "\t     3\n", 0, {}, c_locale, ""},
        {"flat with lines", {"-u", "-x", "-m", "main", "--", long_name, "a.c"},
            long_name + "\t     3 [main] : int main(void)\na.c" + pad28 + " \t     3 [main] : int main(void)\n",
            0, {}, c_locale, ""},
        {"pairs", {"-u", "-x2", "main", "--", "a.c", long_name},
            "a.c" + pad28 + "  : main\n" + long_name + " : main\n", 0, {}, c_locale, ""},
        {"a name of 32 bytes is the column", {"-u", "main", "--", "a.c", name_32},
            "; main\n\ta.c" + pad28 + " \t     3\n\t" + name_32 + "\t     3\n", 0, {}, c_locale,
            ""},
        {"one of 33 bytes passes it", {"-u", "main", "--", "a.c", name_33},
            "; main\n\ta.c" + pad28 + " \t     3\n\t" + name_33 + "\t     3\n", 0, {}, c_locale,
            ""},
        {"short names as before", {"-u", "main", "--", "a.c"}, "; main\n\ta.c \t     3\n", 0, {},
            c_locale, ""},
        {"without -u, padded to the longest", {"-v-", "main", "--", "a.c", long_name},
            "; main\r\n\ta.c" + std::string(45, ' ') + "\t     3\r\n\t" + long_name +
                "\t     3\r\n",
            0},
    };
    const std::string a_c = "\n\nint main(void)\n";
    run_cases(cases, {{long_name, a_c}, {name_32, a_c}, {name_33, a_c}, {"a.c", a_c}});
}

// The words of a hint's command as the shell splits them: names apart at
// blanks, single quotes taken off ('\'' is a quote).
std::vector<std::string> shell_words(const std::string& command)
{
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    for (size_t i = 0; i < command.size(); i++) {
        const char c = command[i];
        if (c == ' ') {
            if (in_word)
                words.push_back(word);
            word.clear();
            in_word = false;
        } else if (c == '\'') {
            const size_t end = command.find('\'', i + 1);
            word += command.substr(i + 1, end - i - 1);
            i = end;
            in_word = true;
        } else if (c == '\\') {
            word += command[++i];
            in_word = true;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word)
        words.push_back(word);
    return words;
}

// A hint's command, pasted: it leads to the answer in one step.  Every
// hint is the last line of standard error and begins with the marker.
TEST(UnixMessages, HintsThatCanBePasted)
{
    const std::string no_file = "kovra: Please name a file\n";
    const std::string meant = "kovra: did you mean: ";
    const struct {
        std::string name;
        std::vector<std::string> args;
        std::vector<std::string> environment;
        std::string hint;  // the command after the marker
        std::string answer;  // what the command gives, on standard output
    } cases[] = {
        {"grep's -rnw without --: both fixes at once", {"-u", "-rnw", "main", "."}, {},
            "kovra -u -g -r main -- .",
            "./a.c:3:5:main\n./it's.c:1:1:main\n./my file.c:1:1:main\n./sub/x.c:1:1:main\n"},
        {"a name with a blank", {"-u", "main", "my file.c"}, {}, "kovra -u main -- 'my file.c'",
            "; main\n\tmy file.c\t     1\n"},
        {"a name with a quote", {"-u", "-n", "main", "it's.c"}, {}, "kovra -u -n main -- 'it'\\''s.c'",
            "main\n"},
        {"a pattern the shell would expand", {"-u", "-n", "-r*.c", "main", "sub"}, {},
            "kovra -u -n '-r*.c' main -- sub", "main\n"},
        {"a response file of file names among the words", {"-u", "-n", "main", "@list"}, {},
            "kovra -u -n main -- @list", "main\n"},
        {"the config file's -r makes a folder an input", {"-u", "-n", "main", "sub"},
            {"KOVRA_CONFIG=walk.cfg"}, "kovra -u -n main -- sub", "main\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        dir.write("my file.c", "main\n");
        dir.write("it's.c", "main\n");
        dir.write("sub/x.c", "main\n");
        dir.write("list", "a.c\n");
        dir.write("walk.cfg", "-r\n");
        RunSetup setup;
        setup.environment = c_locale;
        setup.environment.insert(setup.environment.end(), c.environment.begin(), c.environment.end());
        RunResult r = dir.run(c.args, setup);
        EXPECT_EQ(r.status, 2);
        EXPECT_BYTES(r.err, no_file + meant + c.hint + "\n");
        std::vector<std::string> words = shell_words(c.hint);
        ASSERT_FALSE(words.empty());
        words.erase(words.begin());
        RunResult pasted = dir.run(words, setup);
        EXPECT_BYTES(pasted.out, c.answer);
        EXPECT_EQ(pasted.status, 0);
    }
}

// An option given without its value and the value after a blank: the
// command with the two glued.  The run goes on where it did.
TEST(UnixMessages, AValueAfterABlankGetsTheGluedForm)
{
    const std::string rule =
        " can never be found: it is no single word under the word rules in force\n";
    const std::vector<CliCase> cases = {
        {"-o out.txt", {"-u", "-o", "out.txt", "main", "--", "a.c"}, "; main\n\ta.c \t     3\n; out.txt\n", 0, {"out.txt"}, c_locale,
            "kovra: warning: the search word out.txt" + rule +
                "kovra: -o takes its value glued to it; did you mean: kovra -u -oout.txt main -- a.c\n"},
        {"-e UTF-8", {"-u", "-e", "UTF-8", "main", "--", "a.c"}, "", 2, {}, c_locale,
            "kovra: unknown option -e; see kovra --help\n"
            "kovra: -e takes its value glued to it; did you mean: kovra -u -eUTF-8 main -- a.c\n"},
        {"-x 3", {"-u", "-n", "-x", "3", "main", "--", "a.c"}, "main\n", 0, {}, c_locale,
            "kovra: warning: the search word 3" + rule +
                "kovra: -x takes its value glued to it; did you mean: kovra -u -n -x3 main -- a.c\n"},
        {"-r '*.c'", {"-u", "-n", "-r", "*.c", "main", "--", "sub"}, "main\n", 0, {}, c_locale,
            "kovra: warning: the search word *.c" + rule +
                "kovra: -r takes its value glued to it; did you mean: kovra -u -n '-r*.c' main -- sub\n"},
        {"-f words: the file as @FILE", {"-u", "-n", "-f", "words", "--", "a.c"}, "", 1, {},
            c_locale,
            "kovra: -f makes the response files after it (@FILE) word lists; did you mean: "
            "kovra -u -n -f @words -- a.c\n"},
        {"-o before a word that can be found: none", {"-u", "-n", "-o", "main", "--", "a.c"},
            "main\n", 0, {}, c_locale, ""},
        {"-e before no encoding: none", {"-u", "-e", "main", "--", "a.c"}, "", 2, {}, c_locale,
            "kovra: unknown option -e; see kovra --help\n"},
        {"without -u, nothing", {"-v-", "-n", "-o", "out.txt", "main", "--", "a.c"}, "main\r\n", 0,
            {"out.txt"}},
    };
    run_cases(cases, {{"words", "main\n"}, {"sub/x.c", "main\n"}});
}

// Under -u a run that could find nothing since no search word was given
// says so; -a needs none.
TEST(UnixMessages, NoSearchWordIsNamed)
{
    const std::string none = "kovra: no search word was given; name the words before --\n";
    const std::vector<CliCase> cases = {
        {"-g, then a file", {"-u", "-g", "--", "a.c"}, "", 2, {}, c_locale, none},
        {"an empty word list", {"-u", "-f", "@empty", "--", "a.c"}, "", 2, {}, c_locale, none},
        {"-a takes the words of the files", {"-u", "-a", "-c", "--", "tail.c"},
            "first\t1\t1\nfoo\t2\t1\nlast\t1\t1\n", 0, {}, c_locale, ""},
        {"without -u the DOS run", {"-v-", "--", "a.c"}, "", 0},
    };
    run_cases(cases, {{"empty", ""}});
}

// After -f the response files among the search words are word lists:
// every line a search word, whatever it looks like (blanks and ";" too,
// as grep -f takes its patterns), or every name of a NUL-separated one;
// a response file after "--" still names files.
TEST(WordLists, EveryNameAWord)
{
    const std::string rule =
        " can never be found: it is no single word under the word rules in force\n";
    std::string warnings;
    for (const char* word : {"++", "--", "-0,0", "-x3", "; not a comment", "@list"})
        warnings += "kovra: warning: the search word " + std::string(word) + rule;
    const std::vector<CliCase> cases = {
        {"a text list", {"-u", "-n", "-f", "@tags", "--", "a.c"}, "main\n", 0, {}, c_locale,
            warnings},
        {"a NUL-separated list", {"-u", "-n", "-0", "-f", "@tags0", "--", "a.c"}, "main\n", 0, {},
            c_locale, warnings},
        {"upper case, before -0", {"-u", "-n", "-F", "-0", "@tags0", "--", "a.c"}, "main\n", 0, {},
            c_locale, warnings},
        {"after --, a list of files", {"-u", "-n", "-f", "main", "--", "@files"}, "main\n", 0, {},
            c_locale, ""},
        {"after ++ a word list again", {"-u", "-n", "-f", "--", "a.c", "++", "@tags"}, "main\n", 0,
            {}, c_locale, warnings},
        {"-f- turns it off", {"-u", "-f", "-f-", "@opts", "--", "a.c"}, "a.c\n\tmain\n", 0, {},
            c_locale, ""},
        {"without -u", {"-v-", "-n", "-f", "@tags", "--", "a.c"}, "main\r\n", 0},
        {"without -f, the names route as ever", {"-v-", "-n", "@opts", "--", "a.c"},
            "a.c\r\n\tmain\r\n", 0},
    };
    run_cases(cases, {{"tags", "--\n++\n-0,0\n\n-x3\r\n; not a comment\n@list\nmain\n"},
                         {"tags0", std::string("--\0++\0-0,0\0-x3\0; not a comment\0@list\0main\0", 42)},
                         {"files", "a.c\n"}, {"opts", "-x3 main\n"}});
}

// The tag-file recipe on a word list as cut -f1 makes it from a tags file
// of Universal Ctags: C functions beside Markdown headings and diff hunks,
// whose names hold blanks and words that other headings repeat: each line
// is one word, so no word is given twice and none of a heading's is
// found.
TEST(WordLists, TheTagFileRecipe)
{
    Scratch dir;
    dir.write("words", "--\n-0,0 +1,2\n-x3 and @list\nQuick start\nStart the main loop\nmain\n");
    dir.write("list", "a.c\ntail.c\n");
    RunResult r = dir.run({"-v-", "-x3", "-oreport", "-f", "@words", "--", "@list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_BYTES(r.out, "");
    EXPECT_BYTES(dir.read("report"), "a.c\r\n\tmain\r\ntail.c\r\n");
}

// A -u anywhere in the config file makes the whole run a Unix run, also
// its messages about the environment and the config file; an incorrect
// option there names the file and the line.
TEST(ConfigFile, ItsUComesBeforeTheEnvironment)
{
    const std::vector<std::string> args = {"main", "--", "a.c"};
    auto with = [](const std::string& config, std::vector<std::string> more = {}) {
        more.push_back("KOVRA_CONFIG=" + config);
        more.insert(more.end(), c_locale.begin(), c_locale.end());
        return more;
    };
    const std::vector<CliCase> cases = {
        {"a bad KOVRA_THREADS", args, "", 2, {}, with("unix", {"KOVRA_THREADS=0"}),
            "kovra: The value 0 of the environment variable KOVRA_THREADS is not a whole number "
            "from 1 to 1024\n"},
        {"a bad KOVRA_MESSAGES", args, "", 2, {}, with("unix", {"KOVRA_MESSAGES=klingon"}),
            "kovra: The value klingon of the environment variable KOVRA_MESSAGES is none of "
            "Shift_JIS, SJIS, UTF-8, English and en\n"},
        {"a word before its -u", args, "", 2, {}, with("late_u"),
            "kovra: late_u:1: foo is not an option; a config file holds options only\n"},
        {"an incorrect option, DOS form", args,
            "bad:2: Incorrect command line option : -z\r\n", 1, {}, with("bad"), ""},
        {"an incorrect option before its -u", args, "", 2, {}, with("bad_u"),
            "kovra: bad_u:1: unknown option -z; see kovra --help\n"},
        {"an encoding that is none", args, "", 2, {}, with("bad_e"),
            "kovra: bad_e:1: unknown option -eLatin1; see kovra --help\n"},
        {"the command line's -u comes after the environment", {"-u", "main", "--", "a.c"},
            dos("環境変数 KOVRA_THREADS の値 0 は 1 から 1024 までの整数ではありません\n"), 1,
            {}, {"KOVRA_THREADS=0"}, ""},
    };
    run_cases(cases, {{"unix", "-v- -u\n"}, {"late_u", "foo -u\n"}, {"bad", "-v-\n-z\n"},
                         {"bad_u", "-z -u\n-z\n"}, {"bad_e", "-u -eLatin1\n"}});
}

}  // namespace
