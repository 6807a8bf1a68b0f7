#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/driver.h"

namespace {

TEST(LayoutNumber, ReadsAThirtyTwoBitLongAndKeepsSixteenBits)
{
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

TEST(ResponseNames, SplitsOnBlanksAndStopsAtComments)
{
    using Names = std::vector<std::string>;
    const std::vector<std::pair<std::string, Names>> cases = {
        {"-m foo bar ; rest ignored", {"-m", "foo", "bar"}},
        {"; all comment", {}},
        {"   \t ", {}},
        {"", {}},
        {"a;b c", {"a;b", "c"}},
        {"x\x01y", {"x", "y"}},
        {"\x95\x5C name", {"\x95\x5C", "name"}},
        {std::string("one\0two", 7), {"one"}},
        {"@nested -- ++", {"@nested", "--", "++"}},
    };
    for (const auto& [line, names] : cases) {
        Names seen;
        for_each_response_name(
            line.data(), line.size(), [&](std::string_view name) { seen.emplace_back(name); });
        EXPECT_EQ(seen, names) << "line: " << line;
    }
}

}  // namespace
