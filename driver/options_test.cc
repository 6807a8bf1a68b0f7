#include "driver/options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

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

}  // namespace
