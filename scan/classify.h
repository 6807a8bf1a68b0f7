// Classifying text 64 bytes at a time into bit masks: bit i of a block's
// word mask is set when byte i is a word character (an ASCII letter, digit
// or "_"), bit i of its newline mask when byte i is "\n".
//
// Three forms give the same masks: a portable one over the class table,
// the plain reference, and on x86-64 the vector form of classify_kernel.h
// with SSE2 (always there) and with AVX2 (taken when the processor has
// it).  classify_blocks is the fastest form this processor runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "words/word_rules.h"

struct BlockMasks {
    uint64_t word;
    uint64_t newline;
    uint64_t newlines_before;  // in the blocks before this one of the same call
    // Bit i set when byte i may begin a search word: a superset of the
    // bytes of a FirstBytes set (all bytes in the forms that do not test).
    uint64_t first;
};

// A set of ASCII bytes, the first bytes of the search words, as the table
// of a nibble lookup: bit h of low_nibble[l] is set when byte 16 h + l is
// in the set.
struct FirstBytes {
    alignas(16) uint8_t low_nibble[16] = {};

    void add(unsigned char c)
    {
        if (c < 0x80)
            low_nibble[c & 15] |= static_cast<uint8_t>(1 << (c >> 4));
    }
    bool has(unsigned char c) const { return c < 0x80 && (low_nibble[c & 15] >> (c >> 4) & 1); }
};

// The run's word rules as the classifiers read them: the ASCII punctuation
// bytes that are word characters too (words/word_rules.h), as a set and
// as a list, and how bytes form characters.
struct WordBytes {
    FirstBytes extra;
    char extra_list[33] = {};
    unsigned extra_count = 0;
    TextEncoding encoding = TextEncoding::ascii;
    // The class of every byte (WordRules::classes), for the portable form
    // and the encodings.
    std::array<unsigned char, 256> classes = ascii_word_classes();
};

// The classifiers' form of the rules.
WordBytes word_bytes_of(const WordRules& rules);

using classify_fn = void (*)(const char* text, size_t blocks, BlockMasks* masks,
    const FirstBytes* first, const WordBytes* bytes);

// Each fills masks[0..blocks) from the blocks * 64 bytes at text, the
// extra word characters of bytes counted as word characters (none for a
// null bytes; the portable form reads their class table).  Only the AVX2 form tests the bytes
// against first (SSE2 has no byte lookup); the others, or a null first,
// set every bit of the first masks.  The encoding is not theirs to apply:
// for_each_block does.
void classify_blocks_portable(const char* text, size_t blocks, BlockMasks* masks,
    const FirstBytes* first, const WordBytes* bytes);
#if defined(__x86_64__)
void classify_blocks_sse2(const char* text, size_t blocks, BlockMasks* masks,
    const FirstBytes* first, const WordBytes* bytes);
void classify_blocks_avx2(const char* text, size_t blocks, BlockMasks* masks,
    const FirstBytes* first, const WordBytes* bytes);
#endif

// The form for this processor, chosen once; null entries of the list below
// are forms this build or processor lacks.
extern const classify_fn classify_blocks;

// Every form this build and processor can run, for tests.
struct ClassifyForm {
    const char* name;
    classify_fn fn;
};
extern const ClassifyForm classify_forms[3];

// The encoding's part of the masks (scan/encodings.h).
struct EncodingState {
    bool in_character = false;  // Shift_JIS: the last byte seen was a lead byte
};
void apply_encoding(const char* text, size_t size, size_t base, size_t blocks,
    BlockMasks* masks, const WordBytes& rules, EncodingState& state);

// Text is classified this many blocks at a time, so that the masks stay in
// the first-level cache.
constexpr size_t blocks_per_stretch = 64;

// Classifies the size bytes at text with classify (and rules: a null one
// is the default rule) and calls visit(at,
// masks, next_word) for each 64-byte block in order, at its offset from
// text, with the word mask of the block after it (0 after the last), so
// that a run going on into the next block needs no state carried over.
// The last block is classified in place: the bytes after the text up to
// the end of that block must be readable (a TextReader leaves enough), and
// its masks are cut at the end of the text.  newlines_before counts from
// the start of the text.  Returns the number of newlines in the text.
// Always inlined, so that the state visit keeps stays in registers.
template <typename F>
[[gnu::always_inline]] inline uint64_t for_each_block(const char* text, size_t size,
    classify_fn classify, const FirstBytes* first, const WordBytes* rules, F visit)
{
    BlockMasks masks[blocks_per_stretch];
    EncodingState encoding_state;
    // The last block of the previous stretch, visited once the first block of
    // the next one is classified.
    BlockMasks held{};
    uint64_t newlines = 0;  // before the stretch
    for (size_t base = 0; base < size; base += 64 * blocks_per_stretch) {
        size_t bytes = size - base < 64 * blocks_per_stretch ? size - base : 64 * blocks_per_stretch;
        size_t blocks = (bytes + 63) / 64;
        classify(text + base, blocks, masks, first, rules);
        if (rules != nullptr && rules->encoding != TextEncoding::ascii)
            apply_encoding(text, size, base, blocks, masks, *rules, encoding_state);
        BlockMasks& last = masks[blocks - 1];
        if (bytes % 64 != 0) {
            uint64_t in_text = (uint64_t{1} << bytes % 64) - 1;
            last.word &= in_text;
            last.newline &= in_text;
            last.first &= in_text;
        }
        for (size_t b = 0; b < blocks; b++)
            masks[b].newlines_before += newlines;
        if (base > 0)
            visit(base - 64, held, masks[0].word);
        for (size_t b = 0; b + 1 < blocks; b++)
            visit(base + 64 * b, masks[b], masks[b + 1].word);
        held = last;
        newlines = last.newlines_before + __builtin_popcountll(last.newline);
    }
    if (size > 0)
        visit((size - 1) / 64 * 64, held, 0);
    return newlines;
}
