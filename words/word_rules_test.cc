#include "words/word_rules.h"

#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// The letters, digits and "_" of the default rule, and the punctuation -w
// adds, by the literal ranges.
TEST(WordRules, TheClassesOfEveryByte)
{
    const WordRules plain;
    const WordRules with = make_word_rules(false, TextEncoding::ascii, "$-a9\x80");
    for (int c = 0; c < 256; c++) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        const char ch = static_cast<char>(c);
        EXPECT_EQ(plain.class_of(ch), letter ? WORD_CHAR : digit ? WORD_CHAR | DIGIT : 0) << c;
        const bool extra = c == '$' || c == '-';
        EXPECT_EQ(with.class_of(ch) & WORD_CHAR, letter || digit || extra ? WORD_CHAR : 0) << c;
    }
    EXPECT_STREQ(with.extra, "$-");
    EXPECT_EQ(with.extra_count, 2u);
}

// fold_eight folds all 8 bytes as fold_byte folds one, whatever the bytes
// beside it, each byte value at each of the 8 places.
TEST(WordRules, FoldEightIsFoldByteEightTimes)
{
    const char around[] = {'A', 'z', '@', '[', '\x80', '\xC1', '\xDA', '\xFF'};
    for (int c = 0; c < 256; c++) {
        for (int at = 0; at < 8; at++) {
            char bytes[8];
            for (int k = 0; k < 8; k++)
                bytes[k] = around[(k + c) % 8];
            bytes[at] = static_cast<char>(c);
            uint64_t v;
            memcpy(&v, bytes, 8);
            const uint64_t folded = fold_eight(v);
            char got[8];
            memcpy(got, &folded, 8);
            for (int k = 0; k < 8; k++)
                ASSERT_EQ(got[k], fold_byte(bytes[k])) << c << " at " << at;
        }
        const char ch = static_cast<char>(c);
        EXPECT_EQ(fold_byte(ch), c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : ch);
    }
    EXPECT_TRUE(same_but_case("MaIn_9", "mAiN_9", 6));
    EXPECT_FALSE(same_but_case("main@", "main`", 5));
}

// Whether the scanner can ever find a word, under each encoding.
TEST(WordRules, WhatCanBeFound)
{
    const WordRules ascii;
    const WordRules utf8 = make_word_rules(false, TextEncoding::utf8, "");
    const WordRules dollar = make_word_rules(false, TextEncoding::ascii, "$");
    const struct {
        std::string word;
        bool in_ascii, in_utf8;
    } cases[] = {
        {"main", true, true}, {"_x9", true, true}, {"9x", false, false}, {"", false, false},
        {"a-b", false, false}, {"gr\xC3\xBCn", false, true}, {"\xCC\x81x", false, false},
        {"e\xCC\x81", false, true}, {"\xD9\xA0", false, false}, {"x\xD9\xA0", false, true},
        {"\xF0\x9D\x90\x80z", false, true}, {"\xF0\x9F\x98\x80", false, false},
        {"a\xC3", false, false}, {"\xED\xA0\x80", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ascii.is_findable(c.word.data(), c.word.size()), c.in_ascii) << c.word;
        EXPECT_EQ(utf8.is_findable(c.word.data(), c.word.size()), c.in_utf8) << c.word;
    }
    EXPECT_TRUE(dollar.is_findable("$x", 2));
    EXPECT_FALSE(ascii.is_findable("$x", 2));
    // A run may begin a word unless it begins with a digit, or with
    // -eUTF-8 with a character that is no XID_Start.
    EXPECT_TRUE(utf8.begins_word("\xC3\xBC", 2));
    EXPECT_FALSE(utf8.begins_word("\xCC\x81", 2));
    EXPECT_FALSE(utf8.begins_word("7", 1));
    EXPECT_EQ(utf8_word_char("\xCC\x81", 2), 2u);
    EXPECT_EQ(utf8_word_char("\xF0\x9D\x90\x80", 4), 4u);
    EXPECT_EQ(utf8_word_char("\xF0\x9D\x90", 3), 0u);
    EXPECT_EQ(utf8_word_char("a", 1), 0u);
}

}  // namespace
