/*
 * Checks the options in two ways: by what parsing them leaves in a run's settings, and by whether
 * the option table agrees with the texts that repeat it. The first tests feed option names one
 * after another into a RunOptions and compare the fields, so they also fix which of several
 * options wins. The later ones walk option_table() and look each row up in the bash completion,
 * the manual page and the README, read from the source tree when the test runs. A new row in the
 * table therefore fails here until those texts name it too.
 */
#include "driver/options.h"

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/shift_jis_for_tests.h"

namespace {

TEST(LayoutNumber, ReadsAThirtyTwoBitLongAndKeepsSixteenBits)
{
    // The number saturates to 32 bits first and then keeps its low 16 bits as a signed value. So
    // 65539 gives 3 (65539 - 65536) and 65535 gives -1, while 2147483648 stops at 2147483647,
    // whose low half 0xFFFF is -1 again. -99999999999 stops at -2147483648, whose low half is 0.
    // No text at all means layout 1, but text without leading digits means 0; "- 2" is such a
    // text, as a blank may not follow the sign.
    const std::vector<std::pair<std::string, int>> cases = {
        {"", 1},
        {"0", 0},
        {"3", 3},
        {"3abc", 3},
        {"abc", 0},
        {"4", 4},
        {"010", 10},
        {"-2", -2},
        {"+2", 2},
        {" \t 2", 2},
        {"- 2", 0},
        {"65539", 3},
        {"65536", 0},
        {"65535", -1},
        {"32768", -32768},
        {"2147483647", -1},
        {"2147483648", -1},
        {"99999999999", -1},
        {"-2147483648", 0},
        {"-99999999999", 0},
        {"0x10", 0},
    };
    for (const auto& [text, layout] : cases)
        EXPECT_EQ(layout_number(text.c_str()), layout) << "-x" << text;
}

}  // namespace

namespace {

// -r and -0 by the settings they leave, each option after the ones before.
TEST(Options, WalkAndNulListsTakeTheLastOne)
{
    struct Case {
        std::vector<const char*> options;
        bool walk;
        std::string patterns;
        bool nul_lists;
    };
    // Only a "-" that is the whole value turns the walk off: "-r-x" and "-r--" are walks with the
    // patterns "-x" and "--". Each -r replaces the patterns before it, so a bare "-r" after
    // "-r*.c" clears them.
    const std::vector<Case> cases = {
        {{"-r"}, true, "", false},
        {{"-R*.c,*.h"}, true, "*.c,*.h", false},
        {{"-r*.c", "-r*.h"}, true, "*.h", false},
        {{"-r*.c", "-r"}, true, "", false},
        {{"-r*.c", "-r-"}, false, "", false},
        {{"-r-", "-r-x"}, true, "-x", false},
        {{"-r--"}, true, "--", false},
        {{"-0"}, false, "", true},
        {{"-0", "-0-"}, false, "", false},
        {{"-0anything"}, false, "", true},
    };
    for (const Case& c : cases) {
        // Each case starts from fresh settings, so only the options of its own row can show in the
        // result.
        RunOptions run;
        for (const char* option : c.options)
            parse_option(run, option);
        EXPECT_EQ(run.walk, c.walk) << c.options.back();
        EXPECT_EQ(run.walk_patterns, c.patterns) << c.options.back();
        EXPECT_EQ(run.nul_lists, c.nul_lists) << c.options.back();
    }
}

}  // namespace

namespace {

// -x, -g and -c choose the layout in place of the ones before them; the
// parser reads each row's kind (a number, on or off) for its handler.
TEST(Options, TheLastOfLayoutEditorLinesAndCountsChooses)
{
    struct Case {
        std::vector<const char*> options;
        LayoutChoice choice;
        int16_t layout;
    };
    // -g sets the layout to 1 along with the choice, while -c changes the choice alone. That is
    // why "-x3" then "-c" still has layout 3, but "-x3" then "-g" has 1, and a later "-c" leaves
    // that 1 in place.
    const std::vector<Case> cases = {
        {{}, LayoutChoice::numbered, 0},
        {{"-x3"}, LayoutChoice::numbered, 3},
        {{"-x"}, LayoutChoice::numbered, 1},
        {{"-X2"}, LayoutChoice::numbered, 2},
        {{"-x3", "-c"}, LayoutChoice::counts, 3},
        {{"-c", "-x3"}, LayoutChoice::numbered, 3},
        {{"-x3", "-g"}, LayoutChoice::editor_lines, 1},
        {{"-g", "-x0"}, LayoutChoice::numbered, 0},
        {{"-g", "-c"}, LayoutChoice::counts, 1},
        {{"-c", "-g"}, LayoutChoice::editor_lines, 1},
        {{"-x65539"}, LayoutChoice::numbered, 3},
    };
    for (const Case& c : cases) {
        RunOptions run;
        for (const char* option : c.options)
            parse_option(run, option);
        // back() on an empty vector is undefined, and the first case has no options.
        const std::string named = c.options.empty() ? "none" : c.options.back();
        EXPECT_EQ(run.layout_choice, c.choice) << named;
        EXPECT_EQ(run.layout, c.layout) << named;
    }
}

TEST(Options, OnOffRowsAreTurnedOffByADashAndTextRowsKeepTheirText)
{
    // Both loops act on the same run, so the second must undo what the first one set rather than
    // find the defaults.
    RunOptions run;
    for (const char* option : {"-m", "-a", "-k", "-i", "-v-", "-oout.txt", "-w$-", "-eutf8"})
        parse_option(run, option);
    EXPECT_TRUE(run.keep_lines && run.all_words && run.git_ignore && run.fold_case);
    // Compared as an optional, so that a progress setting never given would fail here instead of
    // passing as off.
    EXPECT_EQ(run.progress, std::optional<bool>(false));
    EXPECT_EQ(run.output_name, "out.txt");
    // A dash turns a text row off only when it stands alone: "-w$-" keeps both characters, "-w-"
    // below leaves none.
    EXPECT_EQ(run.extra_word_chars, "$-");
    EXPECT_EQ(run.encoding, TextEncoding::utf8);
    for (const char* option : {"-m-", "-a-", "-k-", "-i-", "-v", "-o", "-w-", "-eSJIS"})
        parse_option(run, option);
    EXPECT_FALSE(run.keep_lines || run.all_words || run.git_ignore || run.fold_case);
    EXPECT_EQ(run.progress, std::optional<bool>(true));
    EXPECT_EQ(run.output_name, "");
    EXPECT_EQ(run.extra_word_chars, "");
    EXPECT_EQ(run.encoding, TextEncoding::sjis);
}

}  // namespace

namespace {

// A file that cannot be opened gives an empty string, not an error here. Read as binary, so the
// text keeps its bytes as they are.
std::string source_file(const std::string& name)
{
    std::ifstream in(std::string(KOVRA_SOURCE_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool is_letter_row(const Option& option)
{
    return option.value != OptionValue::whole_name;
}

TEST(OptionTable, EveryShiftJisHelpLineIsTheConvertersFormOfItsUtf8Line)
{
    for (const Option& option : option_table()) {
        SCOPED_TRACE(option.name);
        EXPECT_EQ(option.help.shift_jis, to_shift_jis(option.help.utf8));
        for (const char* ascii : {option.help.english, option.synopsis, option.name}) {
            for (unsigned char c : std::string(ascii))
                EXPECT_TRUE(c >= 0x20 && c < 0x80) << "not printable ASCII: " << ascii;
        }
    }
}

TEST(OptionTable, EveryLetterStandsOnceWhateverItsCase)
{
    // Since letter rows must be in lower case, a plain set is enough to catch "-r" and "-R" as two
    // rows for one letter.
    std::set<std::string> seen;
    for (const Option& option : option_table()) {
        std::string key = option.name;
        if (is_letter_row(option)) {
            EXPECT_EQ(key.size(), 2u) << key;
            EXPECT_FALSE(key[1] >= 'A' && key[1] <= 'Z') << key << ": rows are in lower case";
        } else {
            EXPECT_TRUE(key.starts_with("--")) << key;
        }
        EXPECT_TRUE(seen.insert(key).second) << key << " stands twice";
    }
}

// The rows that an older --help listed after the usage text stay marked
// so, and no other: a new option is full_help.
TEST(OptionTable, TheHelpWithoutUListsTheOptionsItListedBefore)
{
    std::set<std::string> listed;
    for (const Option& option : option_table()) {
        if (option.listed == OptionListed::after_usage)
            listed.insert(option.name);
    }
    const std::set<std::string> before = {"-x", "-r", "-g", "-u", "-0", "--help", "--version"};
    EXPECT_EQ(listed, before) << "a new option is full_help";
}

// The names the bash completion offers for a name that begins with "-",
// as its list in _kovra_options spells them.
std::set<std::string> completion_list()
{
    const std::string script = source_file("completion/kovra.bash");
    // The first "for option in " of the script must be the loop that lists the options; 14 is the
    // length of that text.
    const size_t from = script.find("for option in ");
    const size_t to = script.find("; do", from);
    std::istringstream words(script.substr(from + 14, to - from - 14));
    std::set<std::string> names;
    for (std::string word; words >> word;) {
        // A lone backslash is the shell's line continuation, not a name.
        if (word == "\\")
            continue;
        // Names in single quotes lose the first and last character, so '-x' is compared as -x.
        if (word.front() == '\'')
            word = word.substr(1, word.size() - 2);
        names.insert(word);
    }
    return names;
}

TEST(OptionTable, TheCompletionOffersEveryOptionAsTheTableSays)
{
    std::set<std::string> expected = {"--", "++"};  // not options: they switch the names
    for (const Option& option : option_table()) {
        const std::string name = option.name;
        expected.insert(name);
        // An on_off row such as -m is offered as "-m" and "-m-"; a layouts row gets its bare name
        // and the digits 0 to 4 after it.
        if (option.completion == OptionCompletion::on_off)
            expected.insert(name + "-");
        if (option.completion == OptionCompletion::layouts) {
            for (char n = '0'; n <= '4'; n++)
                expected.insert(name + n);
        }
    }
    // The sets must be equal, so a name left in the script after its row is gone fails as well as
    // a missing one.
    EXPECT_EQ(completion_list(), expected)
        << "completion/kovra.bash: _kovra_options lists other options than option_list.h";
    const std::string script = source_file("completion/kovra.bash");
    for (const Option& option : option_table()) {
        if (option.completion != OptionCompletion::file_name)
            continue;
        // The row must be a lower-case letter for this arithmetic: "-o" gives the pattern
        // "-[oO]*".
        const char letter = option.name[1];
        const std::string glued = "-[" + std::string{letter} +
            static_cast<char>(letter - 'a' + 'A') + "]*";
        EXPECT_NE(script.find(glued), std::string::npos)
            << "completion/kovra.bash completes no file name glued to " << option.name;
    }
}

// The part of text from the line that begins with start to the next line
// that begins with end.
std::string section(const std::string& text, const std::string& start, const std::string& end)
{
    const size_t from = text.find("\n" + start);
    // Searching from from + 1 keeps the start line from matching as its own end, as ".SH OPTIONS"
    // also begins with ".SH ". Without an end line the section runs to the end of the text.
    const size_t to = text.find("\n" + end, from + 1);
    return from == std::string::npos ? "" : text.substr(from, to - from);
}

// Whether text holds name, and no letter of a longer name right after it.
bool names(const std::string& text, const std::string& name)
{
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const size_t next = at + name.size();
        // Only a lower-case letter makes the name a longer one: "-r" is found in "-rLIST" but not
        // in "-rest", and the search then goes on to the next place.
        if (next == text.size() || !(text[next] >= 'a' && text[next] <= 'z'))
            return true;
    }
    return false;
}

TEST(OptionTable, TheManualPageHasAnEntryForEveryOption)
{
    // An entry: a .TP paragraph whose tag names the option.
    const std::string options = section(source_file("kovra.1"), ".SH OPTIONS", ".SH ");
    ASSERT_FALSE(options.empty());
    std::string tags;
    for (size_t at = options.find("\n.TP\n"); at != std::string::npos;
         at = options.find("\n.TP\n", at + 1)) {
        // The 5 bytes of "\n.TP\n" are skipped, so the tag is the line right after the macro.
        const size_t start = at + 5;
        tags += options.substr(start, options.find('\n', start) - start) + "\n";
    }
    for (const Option& option : option_table()) {
        std::string escaped;
        // The page writes a dash as "\-", so "--help" is looked up as "\-\-help". The blank put
        // before it below makes the name begin a word, which needs something such as a font macro
        // ahead of it on the tag line.
        for (char c : std::string(option.name))
            escaped += c == '-' ? "\\-" : std::string{c};
        EXPECT_TRUE(names(tags, " " + escaped)) << "kovra.1 has no entry for " << option.name;
    }
}

TEST(OptionTable, TheReadmesTableHasARowForEveryOption)
{
    std::string rows;
    std::istringstream readme(source_file("README.md"));
    for (std::string line; std::getline(readme, line);) {
        if (line.starts_with("| `"))
            rows += line.substr(0, line.find(" |", 2)) + "\n";
    }
    for (const Option& option : option_table())
        EXPECT_TRUE(names(rows, std::string("`") + option.name)) << "README.md has no row for "
                                                                  << option.name;
}

}  // namespace
