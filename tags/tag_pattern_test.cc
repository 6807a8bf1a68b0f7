#include "tags/tag_pattern.h"

#include <string>

#include <gtest/gtest.h>

namespace {

struct PatternCase {
    std::string raw;
    char delimiter;
    bool readable;
    bool at_start, at_end;
    std::string text;
};

// What ctags writes (its escapes, "$" inside a line and at its end), and
// the escapes of vim's regular expressions that kovra refuses.
TEST(TagPattern, ReadsAsVimReadsWithNomagic)
{
    const PatternCase cases[] = {
        {"^int foo(void)$", '/', true, true, true, "int foo(void)"},
        {"^#define BAR ", '/', true, true, false, "#define BAR "},
        {"^x == \"x\\/y\\\\\\\\z$\"; \\/* $ *\\/$", '/', true, true, true,
            "x == \"x/y\\\\z$\"; /* $ */"},
        // A dollar sign that ends the line: "\$" before the anchor.
        {"^int dol(void) { return 1; } \\$$", '/', true, true, true,
            "int dol(void) { return 1; } $"},
        // "\$" at the end is a dollar sign, not the anchor; "\\$" is a
        // backslash and then the anchor.
        {"^cost \\$", '/', true, true, false, "cost $"},
        {"^ends in \\\\$", '/', true, true, true, "ends in \\"},
        {"^^caret", '/', true, true, false, "^caret"},
        {"\\^caret", '/', true, false, false, "^caret"},
        {"middle", '/', true, false, false, "middle"},
        {"tail$", '/', true, false, true, "tail"},
        // "\?" is the delimiter of a backward pattern; "/" needs no escape there.
        {"^a ? b : c/d$", '?', true, true, true, "a ? b : c/d"},
        {"^a \\? b$", '?', true, true, true, "a ? b"},
        {"^a \\/* b *\\/$", '?', true, true, true, "a /* b */"},
        {"^", '/', true, true, false, ""},
        {"^$", '/', true, true, true, ""},
        // Not read: regular-expression atoms, a lone backslash at the end,
        // "\?" in a forward pattern.
        {"^a\\.b$", '/', false, false, false, ""},
        {"^a\\s*b$", '/', false, false, false, ""},
        {"^a\\", '/', false, false, false, ""},
        {"^a \\? b$", '/', false, false, false, ""},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.raw);
        const std::optional<TagPattern> p = read_tag_pattern({c.raw, c.delimiter});
        ASSERT_EQ(p.has_value(), c.readable);
        if (!p)
            continue;
        EXPECT_EQ(p->at_start, c.at_start);
        EXPECT_EQ(p->at_end, c.at_end);
        EXPECT_EQ(p->text, c.text);
    }
}

// The key matches exactly the lines the pattern matches, for every way of
// tying it, around the 8 bytes the key holds itself.
TEST(TagPattern, KeyMatchesWhatThePatternMatches)
{
    const std::string texts[] = {"", "a", "int f", "int foo(", "int foo(void)",
        "static const struct very_long_type *name_here;"};
    const std::string lines[] = {"", "a", "ab", "int f", "int fo", "int foo(", "int foo(void)",
        "int foo(void) {", " int foo(void)", "xint foo(void)",
        "static const struct very_long_type *name_here;",
        "static const struct very_long_type *name_herf;", "  a", "int foo(void)int foo("};
    for (const std::string& text : texts) {
        for (int tie = 0; tie < 4; tie++) {
            TagPattern p{(tie & 1) != 0, (tie & 2) != 0, text};
            const PatternKey key = pattern_key(p);
            for (const std::string& line : lines) {
                SCOPED_TRACE("pattern \"" + text + "\" tie " + std::to_string(tie) + ", line \"" +
                    line + "\"");
                EXPECT_EQ(key_matches(key, line), pattern_matches(p, line));
            }
        }
    }
}

}  // namespace
