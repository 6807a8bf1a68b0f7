#include "scan/classify.h"

#include "scan/words.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define KOVRA_X86 1
#endif

void classify_blocks_portable(const char* text, size_t blocks, BlockMasks* masks)
{
    uint64_t before = 0;
    for (size_t b = 0; b < blocks; b++, text += 64) {
        uint64_t word = 0;
        uint64_t newline = 0;
        for (unsigned i = 0; i < 64; i++) {
            word |= static_cast<uint64_t>(class_of(text[i]) & WORD_CHAR) << i;
            newline |= static_cast<uint64_t>(text[i] == '\n') << i;
        }
        masks[b] = {word, newline, before};
        before += __builtin_popcountll(newline);
    }
}

#if KOVRA_X86

// Every x86-64 processor with AVX2 has POPCNT, so that form counts with it.
// Letters: b | 0x20 in 'a'..'z'; digits: b in '0'..'9'; and "_".  A range
// test is one signed compare after moving the range to the bottom.
void classify_blocks_sse2(const char* text, size_t blocks, BlockMasks* masks)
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
            __m128i letter = _mm_cmplt_epi8(
                _mm_add_epi8(_mm_or_si128(v, to_lower), letter_shift), letter_limit);
            __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(v, digit_shift), digit_limit);
            __m128i is_word =
                _mm_or_si128(_mm_or_si128(letter, digit), _mm_cmpeq_epi8(v, underscore));
            word |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(is_word)))
                << (16 * part);
            nl |= static_cast<uint64_t>(
                      static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, newline))))
                << (16 * part);
        }
        masks[b] = {word, nl, before};
        before += __builtin_popcountll(nl);
    }
}

__attribute__((target("avx2,popcnt"))) void classify_blocks_avx2(
    const char* text, size_t blocks, BlockMasks* masks)
{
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
        }
        masks[b] = {word, nl, before};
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

void classify_blocks_sse2(const char*, size_t, BlockMasks*) { }
void classify_blocks_avx2(const char*, size_t, BlockMasks*) { }

const classify_fn classify_blocks = classify_blocks_portable;

const ClassifyForm classify_forms[3] = {
    {"portable", classify_blocks_portable}, {"sse2", nullptr}, {"avx2", nullptr}};

#endif
