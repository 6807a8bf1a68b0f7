// Whole-program runs of what a grep user meets first under -u: the exit
// statuses, the messages in the Unix form with the system's reasons and
// hints, the config file of options, -l and long paths.
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness.h"

namespace {

// The locale of a run that should not depend on the test's own.
const std::vector<std::string> c_locale = {"LC_ALL=", "LC_MESSAGES=", "LANG=C"};

// The run as a user whose permissions count: root reads whatever they say.
std::optional<uid_t> unprivileged_user()
{
    if (geteuid() == 0)
        return 65534;
    return std::nullopt;
}

// A tree with a folder that cannot be opened and a file that cannot be
// opened, beside files that hold main.
void make_locked_tree(const Scratch& dir)
{
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    for (const char* folder : {"t", "t/locked"})
        ASSERT_EQ(mkdir(dir.file(folder).c_str(), 0755), 0) << folder;
    for (const char* file : {"t/a.c", "t/locked/x.c", "t/secret.c"})
        dir.write(file, "main\n");
    ASSERT_EQ(chmod(dir.file("t/locked").c_str(), 0), 0);
    ASSERT_EQ(chmod(dir.file("t/secret.c").c_str(), 0), 0);
}

// Runs each case as a user whose permissions count, in a fresh locked
// tree, at one thread and at four.
void run_locked_cases(const std::vector<CliCase>& cases)
{
    const std::optional<uid_t> user = unprivileged_user();
    for (const CliCase& c : cases) {
        for (const char* threads : {"KOVRA_THREADS=1", "KOVRA_THREADS=4"}) {
            SCOPED_TRACE(c.name + " with " + threads);
            Scratch dir;
            make_locked_tree(dir);
            RunSetup setup;
            setup.user = user;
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
        {"no search word", {"-u", "--", "a.c"}, "", 1, {}, c_locale, ""},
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
            "", 2, {}, c_locale, std::nullopt},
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

// A walked file or folder that cannot be opened is reported and the run
// goes on; under -u its status is 2 though words were found.
TEST(UnixStatus, AFailureTheRunWentOnAfterIs2)
{
    run_locked_cases({
        {"without -u", {"-v-", "-x1", "-r", "main", "--", "t"},
            dos("ファイル t/locked をオープンできません\n"
                "ファイル t/secret.c をオープンできません\n") +
                "t/a.c\t     1 : main\r\n",
            1},
        {"with -u", {"-u", "-x1", "-r", "main", "--", "t"}, "t/a.c\t     1 : main\n", 2,
            {}, c_locale},
    });
}

}  // namespace
