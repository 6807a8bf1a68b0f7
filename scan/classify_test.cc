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

BlockMasks literal_masks(const char* block)
{
    BlockMasks m{0, 0, 0};
    for (unsigned i = 0; i < 64; i++) {
        auto c = static_cast<unsigned char>(block[i]);
        m.word |= static_cast<uint64_t>(is_word_byte(c)) << i;
        m.newline |= static_cast<uint64_t>(c == '\n') << i;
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
        form.fn(text.data(), blocks, got.data());
        uint64_t newlines = 0;
        for (size_t b = 0; b < blocks; b++) {
            BlockMasks want = literal_masks(text.data() + 64 * b);
            ASSERT_EQ(got[b].word, want.word) << form.name << " block " << b;
            ASSERT_EQ(got[b].newline, want.newline) << form.name << " block " << b;
            ASSERT_EQ(got[b].newlines_before, newlines) << form.name << " block " << b;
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
