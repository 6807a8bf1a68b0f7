#include "scan/classify.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

// The rule, from literal byte ranges.
bool is_word_byte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// First bytes for the tests: a few letters, "_", and bytes that must never
// pass (a digit cannot begin a word; FirstBytes holds no byte above 0x7F).
bool is_test_first_byte(unsigned char c)
{
    return c == 'a' || c == 'Z' || c == '_' || c == 'q' || c == 0x7F || c == 0x00;
}

FirstBytes test_first_bytes()
{
    FirstBytes set;
    for (int c = 0; c < 256; c++)
        if (is_test_first_byte(static_cast<unsigned char>(c)))
            set.add(static_cast<unsigned char>(c));
    set.add(0xE1);  // ignored
    return set;
}

BlockMasks literal_masks(const char* block)
{
    BlockMasks m{0, 0, 0, 0};
    for (unsigned i = 0; i < 64; i++) {
        auto c = static_cast<unsigned char>(block[i]);
        m.word |= static_cast<uint64_t>(is_word_byte(c)) << i;
        m.newline |= static_cast<uint64_t>(c == '\n') << i;
        m.first |= static_cast<uint64_t>(is_test_first_byte(c)) << i;
    }
    return m;
}

void expect_all_forms_agree(const std::string& text)
{
    size_t blocks = text.size() / 64;
    std::vector<BlockMasks> got(blocks);
    for (const ClassifyForm& form : classify_forms) {
        if (form.fn == nullptr)
            continue;
        FirstBytes first = test_first_bytes();
        form.fn(text.data(), blocks, got.data(), &first);
        uint64_t newlines = 0;
        for (size_t b = 0; b < blocks; b++) {
            BlockMasks want = literal_masks(text.data() + 64 * b);
            ASSERT_EQ(got[b].word, want.word) << form.name << " block " << b;
            ASSERT_EQ(got[b].newline, want.newline) << form.name << " block " << b;
            ASSERT_EQ(got[b].newlines_before, newlines) << form.name << " block " << b;
            // Only the AVX2 form tests first bytes; the others pass all.
            ASSERT_EQ(got[b].first & want.first, want.first) << form.name << " block " << b;
            if (std::string(form.name) == "avx2") {
                ASSERT_EQ(got[b].first, want.first) << "block " << b;
            }
            newlines += __builtin_popcountll(want.newline);
        }
    }
}

TEST(Classify, EveryByteValueInEveryForm)
{
    std::string text;
    for (int i = 0; i < 256 * 2; i++)
        text += static_cast<char>(i % 256);
    for (int shift = 0; shift < 64; shift += 13)
        expect_all_forms_agree(text.substr(shift) + std::string(shift, 'x'));
    EXPECT_NE(classify_blocks, nullptr);
    FirstBytes set = test_first_bytes();
    for (int c = 0; c < 256; c++)
        EXPECT_EQ(set.has(static_cast<unsigned char>(c)),
            is_test_first_byte(static_cast<unsigned char>(c)))
            << c;
}

TEST(Classify, RandomTextInEveryForm)
{
    std::mt19937 rng(5);
    std::string text(64 * 400, ' ');
    for (char& c : text)
        c = static_cast<char>(rng() % 4 ? rng() % 128 : rng() % 256);
    expect_all_forms_agree(text);
}

}  // namespace
