/*
 * Checks is_ignored and excludes_file_of_config against tables of literal inputs and expected
 * answers. The lists are built from strings in memory, so no repository or file is needed. The
 * first test varies pattern and path under a single list, the second chains two levels to see
 * which list decides, and the third feeds config text to the parser alone.
 */
#include "walk/git_ignore.h"

#include <string>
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
    // Quotes keep the "#" of "/x # y" in the value, while an unquoted "#" or ";" starts a comment.
    // "~/" comes back as written, since GitRules expands it later.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"[core]\n\texcludesFile = ~/.ignore\n", "~/.ignore"},
        {"[Core]\nEXCLUDESFILE=/a b ; comment\n", "/a b"},
        {"[core]\n  excludesfile = \"/x # y\"  # c\n", "/x # y"},
        {"[user]\nexcludesFile = /no\n[core]\nexcludesFile = /one\nexcludesFile = /two\n", "/two"},
        {"[core] excludesFile = /same/line\n", "/same/line"},
        {"[core \"sub\"]\nexcludesFile = /no\n", ""},
        {"[core]\nexcludesFiles = /no\n", ""},
    };
    for (const auto& [text, name] : cases)
        EXPECT_EQ(excludes_file_of_config(text), name) << text;
}

}  // namespace
