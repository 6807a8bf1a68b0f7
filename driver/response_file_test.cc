/*
 * Checks the two splitters of response_file.h on strings in memory, without opening a file: the
 * one for lines of blank-separated names and the one for NUL-separated lists. Results are copied
 * into vectors of strings, because the splitters hand out views that need not outlast the call.
 */
#include "driver/response_file.h"
#include "driver/nul_names_for_tests.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Names = std::vector<std::string>;

// The list with its NUL bytes shown, for a failure's text.
std::string shown_list(std::string list)
{
    for (size_t at; (at = list.find('\0')) != std::string::npos;)
        list.replace(at, 1, "\\0");
    return list;
}

Names names_of(const std::string& line)
{
    Names names;
    for_each_response_name(
        line.data(), line.size(), [&](std::string_view name) { names.emplace_back(name); });
    return names;
}

TEST(ResponseNames, SplitsOnBlanksAndStopsAtComments)
{
    // Strings with a NUL inside are built with their length, or they would end at the NUL. A ";"
    // inside a name is part of it ("a;b"), but one that begins a name ends the whole line, even
    // past later NULs: "a\0;b c\0d" gives just "a".
    const std::vector<std::pair<std::string, Names>> cases = {
        {"-m foo bar ; rest ignored", {"-m", "foo", "bar"}},
        {"; all comment", {}},
        {"   \t ", {}},
        {"", {}},
        {"a;b c", {"a;b", "c"}},
        {"x\x01y", {"x", "y"}},
        {"\x95\x5C name", {"\x95\x5C", "name"}},
        // A NUL separates names, as a blank does: a list of NUL-ended
        // names (find -print0) reads whole.
        {std::string("one\0two", 7), {"one", "two"}},
        {std::string("./a.c\0./my file.c\0", 18), {"./a.c", "./my", "file.c"}},
        {std::string("a\0\0\0b\0", 6), {"a", "b"}},
        {std::string("a\0;b c\0d", 8), {"a"}},
        {std::string("a;\0b", 4), {"a;", "b"}},
        {"@nested -- ++", {"@nested", "--", "++"}},
        // Blanks end at every byte above 0x20.
        {std::string(" \t\x01\x20", 4) + "x", {"x"}},
        {"  \x80", {"\x80"}},
        {"  !", {"!"}},
        {std::string("  \0x", 4), {"x"}},
    };
    for (const auto& [line, names] : cases)
        EXPECT_EQ(names_of(line), names) << "line: " << line;
}

// Every byte value against the literal rule: 0x00 to 0x20 separate names,
// every other byte is part of one (";" too, but at its start).
TEST(ResponseNames, EveryByteValueIsAnEndABlankOrPartOfAName)
{
    for (int b = 0; b < 256; b++) {
        SCOPED_TRACE("byte " + std::to_string(b));
        const char c = static_cast<char>(b);
        const std::string alone(1, c);
        // Between two letters ";" is inside a name and stays; alone it begins one and leaves no
        // names.
        const std::string between = "a" + alone + "a";
        if (b <= 0x20) {
            EXPECT_EQ(names_of(between), (Names{"a", "a"}));
            EXPECT_EQ(names_of(alone), Names{});
        } else {
            EXPECT_EQ(names_of(between), Names{between});
            EXPECT_EQ(names_of(alone), c == ';' ? Names{} : Names{alone});
        }
    }
}

TEST(NulSeparatedNames, EveryByteButNulBelongsToANameInPiecesOfAnySize)
{
    using namespace std::string_literals;
    const std::vector<std::pair<std::string, Names>> cases = {
        {"", {}},
        {"\0"s, {}},
        {"a.c\0b.c\0"s, {"a.c", "b.c"}},
        {"last without a NUL\0tail"s, {"last without a NUL", "tail"}},
        {"\0\0a\0\0\0b\0\0"s, {"a", "b"}},
        {"my file.c\0; not a comment\0two\nlines\0"s,
            {"my file.c", "; not a comment", "two\nlines"}},
        {"cr\r\0ctrl-z\x1A after\0\t \0"s, {"cr\r", "ctrl-z\x1A after", "\t "}},
        {"-- ++ -x3 @x\0"s, {"-- ++ -x3 @x"}},
        {"--\0++\0-x3\0@x\0"s, {"--", "++", "-x3", "@x"}},
        {std::string(300, 'n') + "\0"s + std::string(5, 'm'),
            {std::string(300, 'n'), std::string(5, 'm')}},
    };
    for (const auto& [list, names] : cases) {
        // Pieces of one byte put every name together from parts carried over between calls, while
        // 4096 holds each of these lists whole, so names ended by a NUL come straight from the
        // piece.
        for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{4096}})
            EXPECT_EQ(nul_names_in_pieces(list, piece), names)
                << shown_list(list) << " in pieces of " << piece;
    }
}

// Counts NULs, not names: "a\0\0b" ends one name and one empty one, which makes 2. The "b" waits
// for the next piece, where "c\0" ends "bc" as the third.
TEST(NulSeparatedNames, CountsTheNulsTaken)
{
    NulSeparatedNames splitter;
    auto ignore = [](std::string_view) {};
    splitter.take(std::string_view("a\0\0b", 4), ignore);
    EXPECT_EQ(splitter.ended(), 2u);
    splitter.take(std::string_view("c\0", 2), ignore);
    EXPECT_EQ(splitter.ended(), 3u);
}

}  // namespace
