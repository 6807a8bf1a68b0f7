// The vector form of the classifier, written once over a small vector type
// per instruction set.  classify.cc instantiates it with SSE2 and
// classify_avx2.cc with AVX2; a NEON form would be one more such type.
//
// A vector type V is a struct of static functions:
//   Bytes, width           the register type and its bytes (a divisor of 64)
//   load(p)                width bytes at p, which need not be aligned
//   splat(c)               every byte c
//   equal(a, b), less(a, b), add(a, b), bit_or(a, b), bit_and(a, b)
//                          bytewise; less compares signed; a true byte is
//                          all ones
//   bits(a)                the top bit of each byte, byte i as bit i
//   has_lookup             whether the next three exist; without them the
//                          first bytes are not tested, and the extra word
//                          characters are compared one by one
//   table16(p)             the 16 bytes at p, in each 16-byte lane
//   lookup(table, index)   byte i is the table's byte index[i] (0..15)
//   high_nibble(a)         each byte's top four bits, as 0..15
//
// Instantiate it only with a type in an unnamed namespace: classify_avx2.cc
// is compiled for other processors than the rest, and no code made from
// it may be shared with another translation unit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scan/classify.h"

namespace classify_kernel {

// Bytes in low .. low + count - 1: the range moved to the bottom of the
// signed range, so that one signed compare tests it.
template <typename V> typename V::Bytes in_range(typename V::Bytes v, unsigned char low, int count)
{
    return V::less(V::add(v, V::splat(static_cast<char>(0x80 - low))),
        V::splat(static_cast<char>(0x80 + count)));
}

// Letters (b | 0x20 in 'a'..'z'), digits and "_".
template <typename V> typename V::Bytes word_bytes(typename V::Bytes v)
{
    typename V::Bytes letter = in_range<V>(V::bit_or(v, V::splat(0x20)), 'a', 26);
    typename V::Bytes digit = in_range<V>(v, '0', 10);
    return V::bit_or(V::bit_or(letter, digit), V::equal(v, V::splat('_')));
}

// Bytes outside the set whose table is given, by a nibble lookup: the low
// nibble picks a byte of the table, the high nibble a bit of it (none for
// bytes from 0x80: their high nibbles, 8 to 15, pick a zero).
template <typename V>
typename V::Bytes outside_set(
    typename V::Bytes v, typename V::Bytes table, typename V::Bytes bit_of)
{
    typename V::Bytes row = V::lookup(table, V::bit_and(v, V::splat(0x0F)));
    typename V::Bytes bit = V::lookup(bit_of, V::high_nibble(v));
    return V::equal(V::bit_and(row, bit), V::splat(0));
}

alignas(16) inline constexpr uint8_t high_nibble_bits[16] = {1, 2, 4, 8, 16, 32, 64, 128};

// The extra word characters: by a nibble lookup where V has one, else
// one compare per character.
template <typename V>
typename V::Bytes extra_bytes(typename V::Bytes v, typename V::Bytes table,
    typename V::Bytes bit_of, const WordBytes* bytes)
{
    if constexpr (V::has_lookup) {
        return V::equal(outside_set<V>(v, table, bit_of), V::splat(0));
    } else {
        typename V::Bytes in = V::splat(0);
        for (unsigned i = 0; i < bytes->extra_count; i++)
            in = V::bit_or(in, V::equal(v, V::splat(bytes->extra_list[i])));
        return in;
    }
}

template <typename V, bool test_first, bool extra>
void classify_blocks_testing(const char* text, size_t blocks, BlockMasks* masks,
    const FirstBytes* first_bytes, const WordBytes* bytes)
{
    typename V::Bytes table{};
    typename V::Bytes bit_of{};
    typename V::Bytes extra_table{};
    if constexpr (V::has_lookup) {
        bit_of = V::table16(high_nibble_bits);
        if constexpr (test_first)
            table = V::table16(first_bytes->low_nibble);
        if constexpr (extra)
            extra_table = V::table16(bytes->extra.low_nibble);
    }
    uint64_t before = 0;
    for (size_t b = 0; b < blocks; b++, text += 64) {
        uint64_t word = 0;
        uint64_t newline = 0;
        uint64_t outside = 0;
        for (unsigned at = 0; at < 64; at += V::width) {
            typename V::Bytes v = V::load(text + at);
            typename V::Bytes in_word = word_bytes<V>(v);
            if constexpr (extra)
                in_word = V::bit_or(in_word, extra_bytes<V>(v, extra_table, bit_of, bytes));
            word |= V::bits(in_word) << at;
            newline |= V::bits(V::equal(v, V::splat('\n'))) << at;
            if constexpr (test_first)
                outside |= V::bits(outside_set<V>(v, table, bit_of)) << at;
        }
        masks[b] = {word, newline, before, ~outside};
        before += __builtin_popcountll(newline);
    }
}

// A classify_fn over V: the first bytes are tested when V has a lookup and
// a set is given.
template <typename V>
void classify_blocks_with(const char* text, size_t blocks, BlockMasks* masks,
    const FirstBytes* first, const WordBytes* bytes)
{
    if (bytes != nullptr && bytes->extra_count != 0) {
        if constexpr (V::has_lookup) {
            if (first != nullptr)
                return classify_blocks_testing<V, true, true>(text, blocks, masks, first, bytes);
        }
        return classify_blocks_testing<V, false, true>(text, blocks, masks, first, bytes);
    }
    if constexpr (V::has_lookup) {
        if (first != nullptr)
            return classify_blocks_testing<V, true, false>(text, blocks, masks, first, bytes);
    }
    classify_blocks_testing<V, false, false>(text, blocks, masks, first, bytes);
}

}  // namespace classify_kernel
