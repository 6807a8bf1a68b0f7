#include "scan/classify.h"

#include "scan/words.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define KOVRA_X86 1
#endif

void classify_blocks_portable(const char* text, size_t blocks, BlockMasks* masks, const FirstBytes*)
{
    uint64_t before = 0;
    for (size_t b = 0; b < blocks; b++, text += 64) {
        uint64_t word = 0;
        uint64_t newline = 0;
        for (unsigned i = 0; i < 64; i++) {
            word |= static_cast<uint64_t>(class_of(text[i]) & WORD_CHAR) << i;
            newline |= static_cast<uint64_t>(text[i] == '\n') << i;
        }
        masks[b] = {word, newline, before, ~uint64_t{0}};
        before += __builtin_popcountll(newline);
    }
}

#if KOVRA_X86

// Every x86-64 processor with AVX2 has POPCNT, so that form counts with it.
// Letters: b | 0x20 in 'a'..'z'; digits: b in '0'..'9'; and "_".  A range
// test is one signed compare after moving the range to the bottom.
void classify_blocks_sse2(const char* text, size_t blocks, BlockMasks* masks, const FirstBytes*)
{
    const __m128i to_lower = _mm_set1_epi8(0x20);
    const __m128i letter_shift = _mm_set1_epi8(static_cast<char>(0x80 - 'a'));
    const __m128i letter_limit = _mm_set1_epi8(static_cast<char>(0x80 + 26));
    const __m128i digit_shift = _mm_set1_epi8(static_cast<char>(0x80 - '0'));
    const __m128i digit_limit = _mm_set1_epi8(static_cast<char>(0x80 + 10));
    const __m128i underscore = _mm_set1_epi8('_');
    const __m128i newline = _mm_set1_epi8('\n');
    uint64_t before = 0;
    for (size_t b = 0; b < blocks; b++, text += 64) {
        uint64_t word = 0;
        uint64_t nl = 0;
        for (unsigned part = 0; part < 4; part++) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * part));
            __m128i letter =
                _mm_cmplt_epi8(_mm_add_epi8(_mm_or_si128(v, to_lower), letter_shift), letter_limit);
            __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(v, digit_shift), digit_limit);
            __m128i is_word =
                _mm_or_si128(_mm_or_si128(letter, digit), _mm_cmpeq_epi8(v, underscore));
            word |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(is_word)))
                << (16 * part);
            nl |= static_cast<uint64_t>(
                      static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, newline))))
                << (16 * part);
        }
        masks[b] = {word, nl, before, ~uint64_t{0}};
        before += __builtin_popcountll(nl);
    }
}

// The first bytes are tested by a nibble lookup: the low nibble picks a
// byte of the set's table, the high nibble a bit of it (none for bytes
// from 0x80: their high nibbles, 8 to 15, pick a zero).
__attribute__((target("avx2,popcnt"))) void classify_blocks_avx2(
    const char* text, size_t blocks, BlockMasks* masks, const FirstBytes* first_bytes)
{
    const __m256i low_nibble_table = first_bytes == nullptr
        ? _mm256_set1_epi8(static_cast<char>(0xFF))
        : _mm256_broadcastsi128_si256(
              _mm_load_si128(reinterpret_cast<const __m128i*>(first_bytes->low_nibble)));
    const __m256i high_nibble_bit =
        _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, static_cast<char>(128), 0, 0, 0, 0, 0, 0, 0, 0, 1,
            2, 4, 8, 16, 32, 64, static_cast<char>(128), 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i to_lower = _mm256_set1_epi8(0x20);
    const __m256i letter_shift = _mm256_set1_epi8(static_cast<char>(0x80 - 'a'));
    const __m256i letter_limit = _mm256_set1_epi8(static_cast<char>(0x80 + 26));
    const __m256i digit_shift = _mm256_set1_epi8(static_cast<char>(0x80 - '0'));
    const __m256i digit_limit = _mm256_set1_epi8(static_cast<char>(0x80 + 10));
    const __m256i underscore = _mm256_set1_epi8('_');
    const __m256i newline = _mm256_set1_epi8('\n');
    uint64_t before = 0;
    for (size_t b = 0; b < blocks; b++, text += 64) {
        uint64_t word = 0;
        uint64_t nl = 0;
        uint64_t first = 0;
        for (unsigned part = 0; part < 2; part++) {
            __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + 32 * part));
            // cmpgt(limit, x) is x < limit, signed.
            __m256i letter = _mm256_cmpgt_epi8(
                letter_limit, _mm256_add_epi8(_mm256_or_si256(v, to_lower), letter_shift));
            __m256i digit = _mm256_cmpgt_epi8(digit_limit, _mm256_add_epi8(v, digit_shift));
            __m256i is_word =
                _mm256_or_si256(_mm256_or_si256(letter, digit), _mm256_cmpeq_epi8(v, underscore));
            word |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(is_word)))
                << (32 * part);
            nl |= static_cast<uint64_t>(
                      static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, newline))))
                << (32 * part);
            __m256i row = _mm256_shuffle_epi8(low_nibble_table, _mm256_and_si256(v, nibble));
            __m256i bit = _mm256_shuffle_epi8(
                high_nibble_bit, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
            __m256i out = _mm256_cmpeq_epi8(_mm256_and_si256(row, bit), zero);
            first |= static_cast<uint64_t>(~static_cast<uint32_t>(_mm256_movemask_epi8(out)))
                << (32 * part);
        }
        masks[b] = {word, nl, before, first};
        before += __builtin_popcountll(nl);
    }
}

static classify_fn best_form()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? classify_blocks_avx2 : classify_blocks_sse2;
}

const classify_fn classify_blocks = best_form();

const ClassifyForm classify_forms[3] = {
    {"portable", classify_blocks_portable},
    {"sse2", classify_blocks_sse2},
    {"avx2", __builtin_cpu_supports("avx2") ? classify_blocks_avx2 : nullptr},
};

#else

void classify_blocks_sse2(const char*, size_t, BlockMasks*, const FirstBytes*)
{
}
void classify_blocks_avx2(const char*, size_t, BlockMasks*, const FirstBytes*)
{
}

const classify_fn classify_blocks = classify_blocks_portable;

const ClassifyForm classify_forms[3] = {
    {"portable", classify_blocks_portable}, {"sse2", nullptr}, {"avx2", nullptr}};

#endif
