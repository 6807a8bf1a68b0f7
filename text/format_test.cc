/*
 * Checks print() by the bytes that reach a scratch file, so the writer's line ends show as well:
 * \n in a format is expected as \r\n.
 */
#include "text/format.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/capture_for_tests.h"
#include "text/messages.h"

namespace {

std::string formatted(const char* format, std::initializer_list<FmtArg> args)
{
    return captured([&](TextWriter& w) { print(w, format, args); });
}

TEST(Format, TheToolsConversions)
{
    EXPECT_EQ(formatted("[%s]\n", {"a.c"}), "[a.c]\r\n");
    EXPECT_EQ(formatted("\t%-*s\t%6ld\n", {4, "a.c", 3}), "\ta.c \t     3\r\n");
    EXPECT_EQ(formatted("%-*s|", {2, "long name"}), "long name|");
    EXPECT_EQ(formatted("%6ld|%6ld", {1234567, 0}), "1234567|     0");
    EXPECT_EQ(formatted("%-12s|", {"foo"}), "foo         |");
    EXPECT_EQ(formatted("%s %d : x", {"r", 12}), "r 12 : x");
    EXPECT_EQ(formatted("100%%", {}), "100%");
    // The string_view carries its length; a plain literal would end at the NUL.
    EXPECT_EQ(formatted("%s", {std::string_view("a\0b", 3)}), std::string("a\0b", 3));
    EXPECT_EQ(formatted("missing %s and %6ld.", {}), "missing  and .");
}

TEST(Messages, DuplicateWarningFormat)
{
    // Only the start is compared, up to where the Shift_JIS text begins.
    EXPECT_TRUE(formatted(msg_duplicate_word.shift_jis, {"foo", 0, "foo"})
                    .starts_with("foo         \t     0 : foo "));
}

}  // namespace
