#include "scan/classify.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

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

// The masks of the first n bytes of a block; no bit for the bytes after.
BlockMasks literal_masks(const char* block, size_t n = 64)
{
    BlockMasks m{0, 0, 0, 0};
    for (unsigned i = 0; i < n; i++) {
        auto c = static_cast<unsigned char>(block[i]);
        m.word |= static_cast<uint64_t>(is_word_byte(c)) << i;
        m.newline |= static_cast<uint64_t>(c == '\n') << i;
        m.first |= static_cast<uint64_t>(is_test_first_byte(c)) << i;
    }
    return m;
}

// got against the masks of the n bytes at block, which follow newlines
// newlines.
void expect_masks(
    const BlockMasks& got, const char* block, size_t n, uint64_t newlines, const std::string& form)
{
    BlockMasks want = literal_masks(block, n);
    EXPECT_EQ(got.word, want.word) << form;
    EXPECT_EQ(got.newline, want.newline) << form;
    EXPECT_EQ(got.newlines_before, newlines) << form;
    // Only the AVX2 form tests first bytes; the others pass all.
    uint64_t in_block = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
    EXPECT_EQ(got.first, form == "avx2" ? want.first : in_block) << form;
}

void expect_all_forms_agree(const std::string& text)
{
    size_t blocks = text.size() / 64;
    std::vector<BlockMasks> got(blocks);
    for (const ClassifyForm& form : classify_forms) {
        if (form.fn == nullptr)
            continue;
        FirstBytes first = test_first_bytes();
        form.fn(text.data(), blocks, got.data(), &first, nullptr);
        uint64_t newlines = 0;
        for (size_t b = 0; b < blocks; b++) {
            SCOPED_TRACE("block " + std::to_string(b));
            expect_masks(got[b], text.data() + 64 * b, 64, newlines, form.name);
            newlines += __builtin_popcountll(got[b].newline);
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

// The stretch loop classifies the last block in place: the word characters
// and newlines after the text must not show in its masks or its count, nor
// in the word mask of the next block that each block is given (0 for the
// last block).
TEST(Classify, ChunksEndTheLastBlockWhereTheTextEnds)
{
    std::mt19937 rng(7);
    std::string text(3 * 64 * blocks_per_stretch + 100, ' ');
    for (char& c : text)
        c = "ab_\n Z9\x80"[rng() % 8];
    std::vector<size_t> sizes = {text.size()};
    for (size_t size = 0; size < 200; size++)
        sizes.push_back(size);
    for (size_t stretch = 64 * blocks_per_stretch;
         size_t size : {stretch - 1, stretch, stretch + 1, 2 * stretch + 63})
        sizes.push_back(size);
    for (const ClassifyForm& form : classify_forms) {
        if (form.fn == nullptr)
            continue;
        FirstBytes first = test_first_bytes();
        for (size_t size : sizes) {
            SCOPED_TRACE("size " + std::to_string(size));
            std::string bytes = text.substr(0, size) + std::string(32, 'a') + std::string(32, '\n');
            size_t blocks = 0;
            uint64_t newlines = 0;
            auto visit = [&](size_t at, const BlockMasks& m, uint64_t next_word) {
                EXPECT_EQ(at, 64 * blocks);
                expect_masks(
                    m, bytes.data() + at, std::min<size_t>(size - at, 64), newlines, form.name);
                uint64_t want_next = at + 64 < size
                    ? literal_masks(bytes.data() + at + 64, std::min<size_t>(size - at - 64, 64))
                          .word
                    : 0;
                EXPECT_EQ(next_word, want_next) << at;
                newlines += __builtin_popcountll(m.newline);
                blocks++;
            };
            EXPECT_EQ(for_each_block(bytes.data(), size, form.fn, &first, nullptr, visit),
                std::count(text.begin(), text.begin() + size, '\n'));
            EXPECT_EQ(blocks, (size + 63) / 64);
        }
    }
}

}  // namespace

namespace {

// Extra word characters (-w): every byte value, in every form, with first
// bytes tested and without, for sets of one, a few and every punctuation
// byte; letters and digits given as extras change nothing.
TEST(Classify, ExtraWordCharactersInEveryForm)
{
    std::string text;
    for (int i = 0; i < 256 * 2; i++)
        text += static_cast<char>(i % 256);
    const std::string punctuation = "!\"#$%&'()*+,-./:;<=>?@[\\]^`{|}~";
    for (const std::string& chars : {std::string("$"), std::string("-@?a9"), punctuation}) {
        WordBytes bytes = word_bytes_of(make_word_rules(false, TextEncoding::ascii, chars.c_str()));
        FirstBytes first = test_first_bytes();
        std::vector<BlockMasks> got(text.size() / 64);
        for (const ClassifyForm& form : classify_forms) {
            if (form.fn == nullptr)
                continue;
            for (const FirstBytes* tested : {static_cast<const FirstBytes*>(&first), static_cast<const FirstBytes*>(nullptr)}) {
                form.fn(text.data(), got.size(), got.data(), tested, &bytes);
                for (size_t b = 0; b < got.size(); b++) {
                    uint64_t want = 0;
                    for (unsigned i = 0; i < 64; i++) {
                        auto c = static_cast<unsigned char>(text[64 * b + i]);
                        bool extra = c < 0x80 && chars.find(static_cast<char>(c)) != std::string::npos;
                        want |= static_cast<uint64_t>(is_word_byte(c) || extra) << i;
                    }
                    ASSERT_EQ(got[b].word, want) << form.name << " " << chars << " block " << b;
                    if (tested != nullptr && std::string(form.name) == "avx2") {
                        ASSERT_EQ(got[b].first, literal_masks(text.data() + 64 * b).first);
                    }
                }
            }
        }
    }
}

}  // namespace
