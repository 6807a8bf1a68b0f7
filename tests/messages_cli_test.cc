// Whole-program runs: the tool's own texts in Shift_JIS by default and in
// UTF-8 with KOVRA_MESSAGES=UTF-8, while names, words, lines and the
// report formats keep their bytes.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness.h"

using namespace std::string_literals;

namespace {

// A piece of expected output: one of the tool's own texts, written in the
// run's encoding, or bytes that come from the input and never change.
struct Piece {
    std::string text;
    bool tools = true;
};

Piece raw(const std::string& bytes)
{
    return {bytes, false};
}

std::string expected(const std::vector<Piece>& pieces, bool utf8)
{
    std::string out;
    for (const Piece& p : pieces)
        out += p.tools && !utf8 ? dos(p.text) : crlf(p.text);
    return out;
}

struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<Piece> out;
    int status;
    std::vector<std::string> env = {};  // NAME=VALUE
};

// Runs every case once without KOVRA_MESSAGES and once with UTF-8, in a
// scratch folder that also holds files.
void run_in_both_encodings(const std::vector<Case>& cases, const Files& files)
{
    std::vector<CliCase> runs;
    for (bool utf8 : {false, true}) {
        for (const Case& c : cases) {
            CliCase run = {std::string(c.name) + (utf8 ? ", UTF-8" : ", Shift_JIS"), c.args,
                expected(c.out, utf8), c.status};
            run.environment = c.env;
            if (utf8)
                run.environment.push_back("KOVRA_MESSAGES=UTF-8");
            runs.push_back(run);
        }
    }
    run_cases(runs, files);
}

TEST(Messages, BothEncodingsOfTheToolsTexts)
{
    const std::string utf8_name = "データ.c";  // not a fixture: it cannot be opened
    const std::vector<Case> cases = {
        {"the usage text", {}, {{usage_utf8()}}, 0},
        {"the usage text from -?", {"foo", "-?"}, {{usage_utf8()}}, 0},
        {"no file named", {"foo"}, {{"ファイル名を指定してください\n"}}, 1},
        {"a name in the open message keeps its bytes", {"foo", "--", utf8_name},
            {raw("[" + utf8_name + "]\n"), {"ファイル "}, raw(utf8_name),
                {" をオープンできません\n"}},
            1},
        {"a read error", {"-v-", "foo", "--", "."}, {{". 0 : リードエラーが起きました。\n"}}, 1},
        {"a response-file read error", {"@."}, {{". 0 : リードエラー\n"}}, 1},
        {"the duplicate warning, and a report that does not change",
            {"-m", "main", "main", "--", "a.c"},
            {{"main        \t     0 : main が多重定義かも\n"},
                raw("[a.c]\n; main\n\ta.c \t     3 : int main(void)\n")},
            0},
        {"a layout-4 refusal", {"-x4", "main", "--", "a.c", "a.___"},
            {raw("[a.c]\n[a.___]\n"), {"a.c のレポートファイル a.___ は入力ファイルです\n"}}, 1},
        {"the English message", {"-z"}, {{"Incorrect command line option : -z\n"}}, 1},
        {"-o naming an input", {"main", "-oa.c", "--", "a.c"},
            {{"出力ファイル a.c は入力ファイルです\n"}}, 1},
        {"a bad thread count", {"foo", "--", "a.c"},
            {{"環境変数 KOVRA_THREADS の値 "}, raw("x"),
                {" は 1 から 1024 までの整数ではありません\n"}},
            1, {"KOVRA_THREADS=x"}},
    };
    run_in_both_encodings(cases, {{"a.___", ""}});
}

// The values of KOVRA_MESSAGES are matched without regard to case,
// hyphens and underscores, an empty one is none; any other is refused
// before anything else is written, by a message that lists the values.
TEST(Messages, TheSettingsValues)
{
    const std::string no_file = "ファイル名を指定してください\n";
    const std::string unknown = "The value %s of the environment variable KOVRA_MESSAGES is "
                                "none of Shift_JIS, SJIS, UTF-8, English and en\r\n";
    std::vector<CliCase> cases;
    for (const char* value : {"", "Shift_JIS", "SJIS", "shift-jis", "sjis"})
        cases.push_back({value, {"foo"}, dos(no_file), 1, {}, {"KOVRA_MESSAGES="s + value}});
    for (const char* value : {"UTF-8", "utf-8", "UTF8", "utf_8"})
        cases.push_back({value, {"foo"}, crlf(no_file), 1, {}, {"KOVRA_MESSAGES="s + value}});
    for (const char* value : {"English", "english", "en", "EN"})
        cases.push_back(
            {value, {"foo"}, "Please name a file\r\n", 1, {}, {"KOVRA_MESSAGES="s + value}});
    for (const char* value : {"UTF-8 ", "UTF-16", "ja", "C", "English!"}) {
        const std::string message = unknown.substr(0, 10) + value + unknown.substr(12);
        cases.push_back({value, {"foo"}, message, 1, {}, {"KOVRA_MESSAGES="s + value}});
        cases.push_back(
            {value + " and no arguments"s, {}, message, 1, {}, {"KOVRA_MESSAGES="s + value}});
    }
    run_cases(cases);
}

TEST(Messages, TheWriteErrorNamesStandardOutputInUtf8)
{
    Scratch dir;
    RunSetup setup;
    setup.stdout_to = "/dev/full";
    setup.environment = {"KOVRA_MESSAGES=UTF-8"};
    RunResult r = dir.run({"main", "--", "a.c"}, setup);
    EXPECT_EQ(r.status, 1);
    EXPECT_BYTES(r.err, crlf("標準出力 : ライトエラーが起きました。\n"));
}

TEST(Messages, ReportBytesNeverChange)
{
    // A Shift_JIS line and a UTF-8 file name: the same bytes whatever the
    // setting.
    const std::string name = "テスト.c";
    const std::string line = "\x83\x65\x83\x58\x83\x67 foo";  // テスト foo in Shift_JIS
    const std::vector<Case> cases = {
        {"grouped", {"-m", "foo", "--", name},
            {raw("[" + name + "]\n; foo\n\t" + name + "\t     1 : " + line + "\n")}, 0},
        {"flat", {"-x1", "-m", "foo", "--", name},
            {raw("[" + name + "]\n" + name + "\t     1 [foo] : " + line + "\n")}, 0},
        {"file order", {"-x3", "foo", "--", name, "a.c"},
            {raw("[" + name + "]\n[a.c]\n" + name + "\n\tfoo\na.c\n")}, 0},
    };
    run_in_both_encodings(cases, {{name, line + "\n"}});
}

}  // namespace
