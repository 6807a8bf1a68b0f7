/*
 * Decodes the UTF-8 sequence at the start of a buffer into a code point, and looks code points up
 * by binary search in the included XID tables.
 */
#include "words/unicode_words.h"

#include <algorithm>
#include <iterator>

namespace {

struct CodePointRange {
    uint32_t first;
    uint32_t last;
};

#include "words/xid_tables.inc"

// The ranges must be sorted and must not overlap, or the binary search may miss one.
template <size_t N> bool in_ranges(const CodePointRange (&ranges)[N], uint32_t cp)
{
    // The first range that ends at or after cp.
    const CodePointRange* r = std::lower_bound(std::begin(ranges), std::end(ranges), cp,
        [](const CodePointRange& range, uint32_t c) { return range.last < c; });
    return r != std::end(ranges) && r->first <= cp;
}

bool is_continuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

}  // namespace

// Returns the sequence's length, or 0 for empty, cut-off or malformed input; cp may then hold a
// partial value.
size_t utf8_sequence(const char* p, size_t avail, uint32_t& cp)
{
    if (avail == 0)
        return 0;
    auto b0 = static_cast<unsigned char>(p[0]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    // The length from the lead byte, the lowest value it may encode, and
    // the lead's payload bits.
    size_t len;
    uint32_t lowest;
    // 0xC0 and 0xC1 are left out, as they could only encode values below 0x80.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        lowest = 0x80;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        lowest = 0x800;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        lowest = 0x10000;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    if (avail < len)
        return 0;
    for (size_t i = 1; i < len; i++) {
        auto b = static_cast<unsigned char>(p[i]);
        if (!is_continuation(b))
            return 0;
        // Each continuation byte adds six bits: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
        cp = cp << 6 | (b & 0x3F);
    }
    // Refuses overlong forms (E0 80 80 gives 0, below 0x800), surrogates, and values past the last
    // code point (F4 90 80 80 gives 0x110000).
    if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

bool is_xid_start(uint32_t cp)
{
    return in_ranges(xid_start_ranges, cp);
}

bool is_xid_continue(uint32_t cp)
{
    return in_ranges(xid_continue_ranges, cp);
}

