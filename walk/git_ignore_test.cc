#include "walk/git_ignore.h"

#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct IgnoreCase {
    std::string gitignore;
    std::string path;
    // The paths carry no trailing slash, so this flag alone tells a folder foo from a file foo.
    bool is_folder;
    bool ignored;  // as git check-ignore answers in a repository holding the path
};

// One .gitignore at the top of a work tree: git check-ignore's answers for
// every kind of pattern (negations, anchored and folder-only patterns,
// "**", classes, escaped and trailing blanks, comments, CR LF lines).
TEST(GitIgnore, AnswersAsGitCheckIgnore)
{
    // Neighbouring rows often differ in one thing, so that a failure points at one rule. With
    // "*.o" then "!keep.o" the path keep.o is kept; with the lines swapped it is ignored, because
    // the last match decides. The unclosed class "[ab" is expected to match nothing, not even its
    // own text.
    const std::vector<IgnoreCase> cases = {
        {"foo\n", "foo", false, true},
        {"foo\n", "a/foo", false, true},
        {"foo\n", "foo", true, true},
        {"foo\n", "foobar", false, false},
        {"foo/\n", "foo", false, false},
        {"foo/\n", "foo", true, true},
        {"foo/\n", "a/foo", true, true},
        {"/foo\n", "foo", false, true},
        {"/foo\n", "a/foo", false, false},
        {"a/foo\n", "a/foo", false, true},
        {"a/foo\n", "b/a/foo", false, false},
        {"*.o\n", "x.o", false, true},
        {"*.o\n", "d/x.o", false, true},
        {"*.o\n!keep.o\n", "keep.o", false, false},
        {"!keep.o\n*.o\n", "keep.o", false, true},
        {"a/*.c\n", "a/x.c", false, true},
        {"a/*.c\n", "a/b/x.c", false, false},
        {"**/logs\n", "logs", true, true},
        {"**/logs\n", "x/y/logs", true, true},
        {"**/logs/x\n", "a/logs/x", false, true},
        {"a/**/b\n", "a/b", false, true},
        {"a/**/b\n", "a/x/y/b", false, true},
        {"a/**/b\n", "ab", false, false},
        {"a/**\n", "a/x", false, true},
        {"a/**\n", "a/x/y", false, true},
        {"a/**\n", "a", true, false},
        {"a**b\n", "axxb", false, true},
        {"a**b\n", "ax/xb", false, false},
        {"**foo\n", "xfoo", false, true},
        {"f?o\n", "fxo", false, true},
        {"f?o\n", "f/o", false, false},
        {"f[a-c]o\n", "fbo", false, true},
        {"f[!a-c]o\n", "fbo", false, false},
        {"f[!a-c]o\n", "fdo", false, true},
        {"f[^a]o\n", "fbo", false, true},
        {"\\#hash\n", "#hash", false, true},
        {"#hash\n", "#hash", false, false},
        {"\\!bang\n", "!bang", false, true},
        {"trail   \n", "trail", false, true},
        {"esc\\ \n", "esc ", false, true},
        {"esc\\ \n", "esc", false, false},
        {"  lead\n", "  lead", false, true},
        {"  lead\n", "lead", false, false},
        {"*\n!*.c\n", "x.c", false, false},
        {"*\n!*.c\n", "x.h", false, true},
        {"x\\*y\n", "x*y", false, true},
        {"x\\*y\n", "xay", false, false},
        {"d/\n!d/\n", "d", true, false},
        {"/a/b/\n", "a/b", true, true},
        {"/a/b/\n", "a/b", false, false},
        {"*.c\r\n", "x.c", false, true},
        {"[ab\n", "[ab", false, false},
        {"[ab\n", "a", false, false},
    };
    for (const IgnoreCase& c : cases) {
        // A new level for each row keeps patterns from carrying over; its null parent makes it a
        // work tree's top.
        IgnoreLevel top;
        top.lists.emplace_back(c.gitignore, "");
        EXPECT_EQ(is_ignored(&top, c.path, c.is_folder), c.ignored)
            << c.gitignore << " on " << c.path << (c.is_folder ? "/" : "");
    }
}

// What git check-ignore answers for path under the one list text at the
// top: ignored when the path or a folder above it is.
bool git_ignores(std::string_view text, std::string_view path, bool is_folder)
{
    IgnoreLevel top;
    top.lists.emplace_back(text, "");
    for (size_t slash = path.find('/'); slash != std::string_view::npos;
         slash = path.find('/', slash + 1))
        if (is_ignored(&top, path.substr(0, slash), true))
            return true;
    return is_ignored(&top, path, is_folder);
}

// Rows where kovra answered otherwise than git 2.39's check-ignore (each
// answer taken from git): named classes, "**" glued to the bytes before
// it, classes read as git's matcher reads them, a "\" at the end, the
// byte-order mark, a NUL in a line, blanks escaped at the end.
TEST(GitIgnore, AnswersAsGitWhereItOnceDiffered)
{
    const std::vector<IgnoreCase> cases = {
        // Named classes, ASCII only; git's "space" has no \v or \f.
        {"[[:digit:]]x\n", "5x", false, true},
        {"[[:digit:]]x\n", "x", false, false},
        {"[[:upper:]]\n", "Q", false, true},
        {"[[:upper:]]\n", "q", false, false},
        {"[[:lower:]]\n", "a", false, true},
        {"[[:alpha:]]\n", "\xE9", false, false},
        {"[[:space:]]\n", "\r", false, true},
        {"[[:space:]]\n", "\v", false, false},
        {"[![:alnum:]]\n", "-", false, true},
        {"[![:alnum:]]\n", "z", false, false},
        {"[[:xdigit:]][[:punct:]]\n", "F.", false, true},
        {"[[:cntrl:]]\n", "\x7F", false, true},
        {"[[:blank:]]\n", "\t", false, true},
        {"[[:graph:]]\n", " ", false, false},
        {"[[:print:]]\n", " ", false, true},
        // A class git does not know matches nothing, nor does the pattern.
        {"[[:foo:]]\n", "f", false, false},
        {"[[:foo:]]\n", "[", false, false},
        // After a named class "-" is a member, not a range.
        {"[[:alpha:]-z]\n", "-", false, true},
        {"[[:alpha:]-z]\n", "1", false, false},
        // "[:" without ":]" is a plain "[".
        {"[[:ab]\n", "[", false, true},
        {"[[:ab]\n", ":", false, true},
        {"[[:ab]\n", "a", false, true},
        {"[]a]\n", "]", false, true},
        {"[!]a]\n", "]", false, false},
        {"[!]a]\n", "b", false, true},
        {"[a-]\n", "-", false, true},
        {"[\\]-a]\n", "^", false, true},
        // "**" right after a pattern's first bytes starts a name for git.
        {"a**/b\n", "ab", false, true},
        {"a**/b\n", "a/b", false, true},
        {"a**/b\n", "ax/y/b", false, true},
        {"a**/b\n", "x/ab", false, false},
        {"b**/**\n", "b", false, true},
        {"b**/**\n", "b/y", false, true},
        {".**/ab\n", ".ab", false, true},
        {".**/ab\n", ".x/y/ab", false, true},
        {".**/ab\n", "x.ab", false, false},
        {"x/a**\n", "x/ab/c", false, true},
        // Elsewhere a "**" that does not start a name is a "*".
        {"x/a**b\n", "x/a/b", false, false},
        {"x/?**/c\n", "x/ab/d/c", false, false},
        {"x/?**c\n", "x/ab/c", false, false},
        {"x/**y\n", "x/a/y", false, false},
        {"x/**y\n", "x/ay", false, true},
        // "**" before an escaped "/" matches any bytes, but not nothing.
        {"**\\/b\n", "b", false, false},
        {"**\\/b\n", "x/b", false, true},
        {"/**/b\n", "b", false, true},
        // A "\" at the end matches nothing ("\/" is "\" for folders).
        {"ab\\\n", "ab", false, false},
        {"ab\\\n", "ab\\", false, false},
        {"\\/\n", "\\", true, false},
        // Blanks at the end: an odd run of "\" before the last one keeps it.
        {"esc\\\\ \n", "esc\\", false, true},
        {"esc\\\\ \n", "esc\\ ", false, false},
        {"esc\\\\\\ \n", "esc\\ ", false, true},
        {"esc\\\\\\ \n", "esc\\", false, false},
        {"esc\\  \n", "esc ", false, true},
        // The byte-order mark goes; a NUL ends the line; one CR before the
        // LF goes.
        {"\xEF\xBB\xBF*.o\n", "x.o", false, true},
        {std::string("*.o\0junk\n", 9), "x.o", false, true},
        {std::string("\0*\n", 3), "x", false, false},
        {"*.o\r\r\n", "x.o", false, false},
        {"*.o\r\r\n", "x.o\r", false, true},
        {" #x\n", " #x", false, true},
    };
    for (const IgnoreCase& c : cases)
        EXPECT_EQ(git_ignores(c.gitignore, c.path, c.is_folder), c.ignored)
            << c.gitignore << " on " << c.path << (c.is_folder ? "/" : "");
}

std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; i++)
        all += text;
    return all;
}

// Ends the test binary when a case that must take milliseconds runs on.
class HangGuard {
public:
    explicit HangGuard(unsigned seconds) { alarm(seconds); }
    ~HangGuard() { alarm(0); }
};

// Patterns on which a matcher that tries again every way to spread the
// text over the stars runs for hours (they once did here): the time is
// linear in the pattern times the text.
TEST(GitIgnore, PatternsThatOnceTookHoursAnswerAtOnce)
{
    HangGuard guard(60);
    std::string as(200, 'a');
    std::string deep;
    for (int i = 0; i < 100; i++)
        deep += "a/";
    std::string stars_a;  // "*a" a million bytes long
    for (int i = 0; i < 500000; i++)
        stars_a += "*a";
    const std::vector<std::tuple<std::string, std::string, bool>> cases = {
        {"*a*a*a*a*a*a*a*a*b", as, false},
        {"*a*a*a*a*a*a*a*a*b", as + "b", true},
        {"*a*a*a*a*a*a*a*a*b", as + "x", false},
        {"*?*?*?*?*?*?*?*?*b", as + "x", false},
        {"**/a/**/a/**/a/**/a/**/b", deep + "c", false},
        {"**/a/**/a/**/a/**/a/**/b", deep + "b", true},
        {"a**a**a**a**a**a**a**a**b", as, false},
        {stars_a, as, false},
        {stars_a.substr(0, 400), as, true},
        {stars_a.substr(0, 400) + "b", as + "a", false},
        // Patterns of 64 tokens and more take another way of matching.
        {repeated("a/**/", 20) + "b", deep + "b", true},
        {repeated("a/**/", 20) + "b", repeated("a/", 19) + "b", false},
        {repeated("?", 70) + "*", as, true},
        {repeated("?", 70) + "*", as.substr(0, 69), false},
    };
    for (const auto& [pattern, text, match] : cases)
        EXPECT_EQ(IgnoreGlob(pattern, true).match(text), match)
            << pattern.substr(0, 40) << " on " << text.size() << " bytes";
    // The same in a .gitignore of a million bytes' line.
    EXPECT_FALSE(git_ignores(stars_a + "\n", as, false));
}

// The lists of a folder decide before those above it; at the top, the
// .gitignore before info/exclude before the user's excludes file; a list
// of a folder below speaks only of what is under that folder.
TEST(GitIgnore, DeeperListsDecideFirst)
{
    auto top = std::make_shared<IgnoreLevel>();
    // The lists are asked in the order they are added: keep.c is kept here before the second list
    // can ignore it, and ex.c is ignored there before the third can keep it.
    top->lists.emplace_back("*.log\n!keep.c\n", "");
    top->lists.emplace_back("keep.c\nex.c\n", "");  // info/exclude
    top->lists.emplace_back("*.tmp\n!ex.c\n", "");  // the user's excludes file
    IgnoreLevel src;
    src.parent = top;
    // With base "src/" the leading slash anchors to src, so src/only_here.c matches but
    // src/b/only_here.c does not.
    src.lists.emplace_back("!*.log\n/only_here.c\n", "src/");
    // src/b/a.tmp matches nothing in the src list or top's first two, so the third decides; x.c
    // matches nowhere and is not ignored.
    const std::vector<std::pair<std::string, bool>> cases = {{"a.log", true}, {"src/a.log", false},
        {"keep.c", false}, {"ex.c", true}, {"a.tmp", true}, {"src/b/a.tmp", true},
        {"src/only_here.c", true}, {"src/b/only_here.c", false}, {"only_here.c", false},
        {"x.c", false}};
    for (const auto& [path, ignored] : cases)
        EXPECT_EQ(is_ignored(&src, path, false), ignored) << path;
    // GitRules::level_of gives a null level outside a work tree, where no rules apply.
    EXPECT_FALSE(is_ignored(nullptr, "a.log", false));
}

TEST(GitIgnore, ExcludesFileOfConfig)
{
    const std::string none = "(none)";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", none},
        {"[core]\n\texcludesFile = ~/.ignore\n", "~/.ignore"},
        {"[Core]\nEXCLUDESFILE=/a b ; comment\n", "/a b"},
        {"[core]\n  excludesfile = \"/x # y\"  # c\n", "/x # y"},
        {"[user]\nexcludesFile = /no\n[core]\nexcludesFile = /one\nexcludesFile = /two\n", "/two"},
        {"[core] excludesFile = /same/line\n", "/same/line"},
        {"[core \"sub\"]\nexcludesFile = /no\n", none},
        {"[core.sub]\nexcludesFile = /no\n", none},
        {"[core]\nexcludesFiles = /no\n", none},
        // An empty value is a value: it names no file.
        {"[core]\nexcludesFile = /one\nexcludesFile =\n", ""},
        {"[core]\nexcludesFile = /one\nexcludesFile\n", "/one"},
        {"\xEF\xBB\xBF[core]\nexcludesFile = /bom\n", "/bom"},
        {"[core]\nexcludesFile = /a\\\n/b\n", "/a/b"},
        {"[core]\nexcludesFile = \"/a\\\"b\\\\c\"\n", "/a\"b\\c"},
        {"[core]\nexcludesFile = \"/ends in blanks  \"  \n", "/ends in blanks  "},
        // git reads no further than a line it refuses.
        {"[core]\nexcludesFile = /one\n[broken\nexcludesFile = /two\n", "/one"},
    };
    for (const auto& [text, name] : cases)
        EXPECT_EQ(excludes_file_of_config(text).value_or(none), name) << text;
}

// Sections and keys in lower case, subsections as written.
TEST(GitIgnore, ConfigEntriesInOrder)
{
    std::string seen;
    for_each_config_entry(
        "[include]\n\tpath = a.inc\n[includeIf \"gitdir:~/Src/\"]\npath = \"b\"\n"
        "[Core \"A\\\"b\"]\nFlag\n",
        [&](const ConfigEntry& e) {
            seen += e.section + "|" + e.subsection + "|" + e.key + "|" +
                (e.has_value ? "=" + e.value : "-") + "\n";
        });
    EXPECT_EQ(seen, "include||path|=a.inc\nincludeif|gitdir:~/Src/|path|=b\ncore|A\"b|flag|-\n");
}

}  // namespace
