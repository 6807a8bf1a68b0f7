#include "driver/response_file.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Names = std::vector<std::string>;

Names names_of(const std::string& line)
{
    Names names;
    for_each_response_name(
        line.data(), line.size(), [&](std::string_view name) { names.emplace_back(name); });
    return names;
}

TEST(ResponseNames, SplitsOnBlanksAndStopsAtComments)
{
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
        // Blanks end at a NUL byte and at every byte above 0x20.
        {std::string(" \t\x01\x20", 4) + "x", {"x"}},
        {"  \x80", {"\x80"}},
        {"  !", {"!"}},
        {std::string("  \0x", 4), {}},
    };
    for (const auto& [line, names] : cases)
        EXPECT_EQ(names_of(line), names) << "line: " << line;
}

// Every byte value against the literal rule: NUL ends the line, 0x01 to
// 0x20 separate names, every other byte is part of one (";" too, but at
// its start).
TEST(ResponseNames, EveryByteValueIsAnEndABlankOrPartOfAName)
{
    for (int b = 0; b < 256; b++) {
        SCOPED_TRACE("byte " + std::to_string(b));
        const char c = static_cast<char>(b);
        const std::string alone(1, c);
        const std::string between = "a" + alone + "a";
        if (b == 0) {
            EXPECT_EQ(names_of(between), Names{"a"});
            EXPECT_EQ(names_of(alone), Names{});
        } else if (b <= 0x20) {
            EXPECT_EQ(names_of(between), (Names{"a", "a"}));
            EXPECT_EQ(names_of(alone), Names{});
        } else {
            EXPECT_EQ(names_of(between), Names{between});
            EXPECT_EQ(names_of(alone), c == ';' ? Names{} : Names{alone});
        }
    }
}

}  // namespace
