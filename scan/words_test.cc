#include "words/word_rules.h"

#include "scan/reference_words_for_tests.h"
#include "scan/word_cutting_for_tests.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<std::string> words_of(const std::string& line)
{
    std::vector<std::string> words;
    for_each_word(line.data(), line.size(), [&](std::string_view w) { words.emplace_back(w); });
    return words;
}

using Words = std::vector<std::string>;

struct Case {
    std::string line;
    Words words;
};

TEST(Words, CutsLinesIntoIdentifierShapedWords)
{
    const std::vector<Case> cases = {
        {"x=foo_bar2+foo;", {"x", "foo_bar2", "foo"}},
        {"int main(void)", {"int", "main", "void"}},
        {"foo foo", {"foo", "foo"}},
        {"0x1F 1st 123abc abc123", {"abc123"}},
        {"_ __init__ 9_", {"_", "__init__"}},
        {"\x83"
         "ABC",
            {"ABC"}},
        {"a\xE9"
         "b",
            {"a", "b"}},
        {std::string("one\0two", 7), {"one", "two"}},
        {"\t  lead\x01trail  ", {"lead", "trail"}},
        {"", {}},
        {"+-*/ 42", {}},
        {std::string(1000, 'q'), {std::string(1000, 'q')}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(words_of(c.line), c.words) << "line: " << c.line;
}

// Random lines, mostly long runs across the 64-byte blocks, against the
// byte-at-a-time reading.
TEST(Words, AgreeWithByteAtATimeReadingAcrossBlockEdges)
{
    std::mt19937 rng(7);
    const std::string alphabet = std::string("aZ_09 ;\x80\xFF\t", 10) + '\0';
    for (int round = 0; round < 3000; round++) {
        std::string line(rng() % 300, ' ');
        int runs = static_cast<int>(rng() % 3);  // mostly long runs, sometimes noise
        for (char& c : line)
            c = runs == 0 ? alphabet[rng() % alphabet.size()] : (rng() % 40 ? 'w' : ' ');
        ASSERT_EQ(words_of(line), reference_words(line)) << "round " << round;
    }
    for (size_t size : {63, 64, 65, 127, 128, 129}) {
        std::string word(size, 'x');
        EXPECT_EQ(words_of(word), Words{word});
        EXPECT_EQ(words_of(" " + word), Words{word});
        EXPECT_EQ(words_of(word + "+y"), (Words{word, "y"}));
    }
}

// Every byte value, as the word cutting sees it, against the literal rule:
// a byte between two letters either joins them into one word or splits
// them; alone it is a word or not (a digit, a separator).
TEST(Words, EveryByteValueIsClassedAsTheLiteralRuleSays)
{
    for (int b = 0; b < 256; b++) {
        const char c = static_cast<char>(b);
        SCOPED_TRACE("byte " + std::to_string(b));
        const std::string alone(1, c);
        const Words joined = {std::string("a") + c + "a"};
        EXPECT_EQ(words_of("a" + alone + "a"), reference_word_char(c) ? joined : (Words{"a", "a"}));
        EXPECT_EQ(words_of(alone),
            reference_word_char(c) && !reference_digit(c) ? Words{alone} : Words{});
    }
}

}  // namespace
