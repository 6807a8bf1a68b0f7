#include "words/unicode_words.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace {

// The well-formed UTF-8 byte sequences as the Unicode standard tables
// them (its table 3-7), range by range: the length of the one at p, 0 for
// none.
size_t reference_length(const unsigned char* p, size_t avail)
{
    struct Row {
        unsigned char lead_low, lead_high, second_low, second_high;
        size_t length;
    };
    static const Row rows[] = {
        {0x00, 0x7F, 0, 0, 1},
        {0xC2, 0xDF, 0x80, 0xBF, 2},
        {0xE0, 0xE0, 0xA0, 0xBF, 3},
        {0xE1, 0xEC, 0x80, 0xBF, 3},
        {0xED, 0xED, 0x80, 0x9F, 3},
        {0xEE, 0xEF, 0x80, 0xBF, 3},
        {0xF0, 0xF0, 0x90, 0xBF, 4},
        {0xF1, 0xF3, 0x80, 0xBF, 4},
        {0xF4, 0xF4, 0x80, 0x8F, 4},
    };
    if (avail == 0)
        return 0;
    for (const Row& row : rows) {
        if (p[0] < row.lead_low || p[0] > row.lead_high)
            continue;
        if (avail < row.length)
            return 0;
        if (row.length > 1 && (p[1] < row.second_low || p[1] > row.second_high))
            return 0;
        for (size_t k = 2; k < row.length; k++)
            if (p[k] < 0x80 || p[k] > 0xBF)
                return 0;
        return row.length;
    }
    return 0;
}

// The code point of a well-formed sequence of length bytes.
uint32_t reference_code_point(const unsigned char* p, size_t length)
{
    static const unsigned char lead_bits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    uint32_t cp = p[0] & lead_bits[length];
    for (size_t k = 1; k < length; k++)
        cp = cp << 6 | (p[k] & 0x3F);
    return cp;
}

void expect_as_reference(const unsigned char* bytes, size_t avail)
{
    uint32_t cp = 0;
    const size_t got = utf8_sequence(reinterpret_cast<const char*>(bytes), avail, cp);
    const size_t want = reference_length(bytes, avail);
    ASSERT_EQ(got, want) << std::hex << int(bytes[0]) << " " << int(bytes[1]) << " "
                         << int(bytes[2]) << " " << int(bytes[3]) << " of " << avail;
    if (want != 0) {
        ASSERT_EQ(cp, reference_code_point(bytes, want));
    }
}

// Every sequence of up to three bytes, and four-byte ones at the edges of
// their ranges, with every number of bytes available: the length and the
// code point the standard's table gives.
TEST(Utf8Sequence, IsTheStandardsTableOfWellFormedSequences)
{
    unsigned char bytes[4] = {0, 0, 0, 0};
    for (int a = 0; a < 256; a++) {
        bytes[0] = static_cast<unsigned char>(a);
        for (int b = 0; b < 256; b++) {
            bytes[1] = static_cast<unsigned char>(b);
            for (size_t avail = 0; avail <= 2; avail++)
                expect_as_reference(bytes, avail);
            if (a < 0xE0 || a > 0xF4)
                continue;
            for (int c = 0; c < 256; c++) {
                bytes[2] = static_cast<unsigned char>(c);
                bytes[3] = 0x80;
                expect_as_reference(bytes, 3);
                if (a < 0xF0)
                    continue;
                for (int d : {0x00, 0x7F, 0x80, 0xA5, 0xBF, 0xC0, 0xFF}) {
                    bytes[3] = static_cast<unsigned char>(d);
                    expect_as_reference(bytes, 4);
                }
            }
            bytes[2] = 0;
        }
    }
}

// The identifier properties at characters whose class is known: letters
// of several scripts and planes start words; marks, digits and connector
// punctuation beyond ASCII continue them only; spaces, symbols and
// unassigned or private code points do neither.
TEST(XidProperties, KnownCharacters)
{
    const struct {
        uint32_t cp;
        bool start, go_on;
    } cases[] = {
        {'A', true, true}, {'z', true, true}, {'0', false, true}, {'_', false, true},
        {' ', false, false}, {'$', false, false}, {0x00AA, true, true},  // feminine ordinal
        {0x00B7, false, true},  // middle dot
        {0x00E9, true, true}, {0x0301, false, true},  // combining acute accent
        {0x03C0, true, true}, {0x0660, false, true},  // Arabic-Indic digit zero
        {0x2028, false, false}, {0x203F, false, true},  // undertie
        {0x3042, true, true}, {0x53D8, true, true}, {0xFF10, false, true},  // fullwidth 0
        {0x1D400, true, true},  // mathematical bold capital A
        {0x1F600, false, false},  // an emoji
        {0x20000, true, true},  // a CJK ideograph of plane 2
        {0xE000, false, false}, {0x10FFFF, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_xid_start(c.cp), c.start) << std::hex << c.cp;
        EXPECT_EQ(is_xid_continue(c.cp), c.go_on) << std::hex << c.cp;
    }
}

}  // namespace
