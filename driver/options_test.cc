#include "driver/options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/settings.h"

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
        opt_walk = false;
        walk_patterns.clear();
        opt_nul_lists = false;
        for (const char* option : c.options)
            parse_option(option);
        EXPECT_EQ(opt_walk, c.walk) << c.options.back();
        EXPECT_EQ(walk_patterns, c.patterns) << c.options.back();
        EXPECT_EQ(opt_nul_lists, c.nul_lists) << c.options.back();
    }
    opt_walk = false;
    walk_patterns.clear();
    opt_nul_lists = false;
}

}  // namespace
