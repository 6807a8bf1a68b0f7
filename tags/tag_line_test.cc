#include "tags/tag_line.h"

#include <string>

#include <gtest/gtest.h>

namespace {

struct LineCase {
    std::string line;
    TagLine::Kind kind;
    std::string name, file;
    uint64_t line_number;
    bool has_pattern;
    std::string pattern;
    char delimiter;
};

// The forms Universal and Exuberant Ctags write, and the lines that are
// no tag.
TEST(TagLine, CutsEveryFormIntoItsParts)
{
    const LineCase cases[] = {
        // Universal Ctags' default: a pattern, then the fields.
        {"foo\ta.c\t/^int foo(void)$/;\"\tf\ttyperef:typename:int", TagLine::tag, "foo", "a.c", 0,
            true, "^int foo(void)$", '/'},
        // --fields=+n: the line: field gives the line beside the pattern.
        {"foo\ta.c\t/^int foo(void)$/;\"\tf\tline:12\ttyperef:typename:int", TagLine::tag, "foo",
            "a.c", 12, true, "^int foo(void)$", '/'},
        // A line number as the address (--excmd=number, or mixed for a macro).
        {"BAR\tsub/b.h\t7;\"\td", TagLine::tag, "BAR", "sub/b.h", 7, false, "", '/'},
        // The old format: no ;" and no fields.
        {"BAR\tb.h\t7", TagLine::tag, "BAR", "b.h", 7, false, "", '/'},
        {"foo\ta.c\t/^foo$/", TagLine::tag, "foo", "a.c", 0, true, "^foo$", '/'},
        // --excmd=combine: a line number, then a pattern.
        {"foo\ta.c\t3;/^foo$/;\"\tf", TagLine::tag, "foo", "a.c", 3, true, "^foo$", '/'},
        // Escapes stay for the pattern's reader; an escaped delimiter does
        // not close the pattern; a tab inside the pattern is its byte.
        {"a_b\te.c\t/^x == \"x\\/y\\\\\\\\z\"; \\/* $ *\\/$/;\"\tf", TagLine::tag, "a_b", "e.c", 0,
            true, "^x == \"x\\/y\\\\\\\\z\"; \\/* $ *\\/$", '/'},
        {"x\tt.c\t/^int  tab\tx;$/;\"\tv", TagLine::tag, "x", "t.c", 0, true, "^int  tab\tx;$",
            '/'},
        // Backward: ?...? (ctags -B).
        {"foo\ta.c\t?^int foo(void)$?;\"\tf", TagLine::tag, "foo", "a.c", 0, true,
            "^int foo(void)$", '?'},
        // A CR before the newline (a tags file written on Windows).
        {"foo\ta.c\t5;\"\tf\r", TagLine::tag, "foo", "a.c", 5, false, "", '/'},
        // A bad line: field never overrides a number, and is ignored when bad.
        {"foo\ta.c\t/^foo$/;\"\tline:x", TagLine::tag, "foo", "a.c", 0, true, "^foo$", '/'},
        {"!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/", TagLine::header, "", "", 0,
            false, "", '/'},
        {"!_TAG_KIND_DESCRIPTION!C\tf,function\t/function definitions/", TagLine::header, "", "",
            0, false, "", '/'},
        // No tag: too few fields, empty name or file, a NUL byte, empty.
        {"", TagLine::not_a_tag, "", "", 0, false, "", '/'},
        {"just some text", TagLine::not_a_tag, "", "", 0, false, "", '/'},
        {"foo\ta.c", TagLine::not_a_tag, "", "", 0, false, "", '/'},
        {"\ta.c\t3", TagLine::not_a_tag, "", "", 0, false, "", '/'},
        {"foo\t\t3", TagLine::not_a_tag, "", "", 0, false, "", '/'},
        {std::string("fo\0o\ta.c\t3", 10), TagLine::not_a_tag, "", "", 0, false, "", '/'},
        // Addresses kovra does not read: an ex command, an unclosed
        // pattern, line 0, a number too large, junk after the address.
        {"foo\ta.c\t:call Foo()", TagLine::bad_address, "foo", "a.c", 0, false, "", '/'},
        {"foo\ta.c\t/^int foo(", TagLine::bad_address, "foo", "a.c", 0, false, "", '/'},
        {"foo\ta.c\t/^int foo\\/", TagLine::bad_address, "foo", "a.c", 0, false, "", '/'},
        {"foo\ta.c\t0;\"\tf", TagLine::bad_address, "foo", "a.c", 0, false, "", '/'},
        {"foo\ta.c\t99999999999999999999;\"\tf", TagLine::bad_address, "foo", "a.c", 0, false, "",
            '/'},
        {"foo\ta.c\t12x", TagLine::bad_address, "foo", "a.c", 12, false, "", '/'},
        {"foo\ta.c\t/^foo$/junk", TagLine::bad_address, "foo", "a.c", 0, true, "^foo$", '/'},
        {"foo\ta.c\t/^foo$/;\"f", TagLine::bad_address, "foo", "a.c", 0, true, "^foo$", '/'},
        {"foo\ta.c\t", TagLine::bad_address, "foo", "a.c", 0, false, "", '/'},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        const TagLine t = parse_tag_line(c.line);
        EXPECT_EQ(t.kind, c.kind);
        if (c.kind == TagLine::tag) {
            EXPECT_EQ(t.name, c.name);
            EXPECT_EQ(t.file, c.file);
            EXPECT_EQ(t.line, c.line_number);
            EXPECT_EQ(t.has_pattern, c.has_pattern);
            EXPECT_EQ(t.pattern.bytes, c.pattern);
            if (c.has_pattern) {
                EXPECT_EQ(t.pattern.delimiter, c.delimiter);
            }
        }
    }
}

}  // namespace
