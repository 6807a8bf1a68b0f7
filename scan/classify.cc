/*
 * Turns the word rules into the form the classifiers read, and supplies the portable and SSE2
 * classifiers with the table of forms. On x86-64 the form to use is picked during static
 * initialization by asking the processor for AVX2; elsewhere it is the portable one.
 */
#include "scan/classify.h"


#if defined(__x86_64__)
#include <immintrin.h>

#include "scan/classify_kernel.h"
#endif

// The extra characters are stored twice because a vector form with a byte lookup reads the set,
// and one without compares against the list.
WordBytes word_bytes_of(const WordRules& rules)
{
    WordBytes bytes;
    for (unsigned i = 0; i < rules.extra_count; i++) {
        bytes.extra.add(static_cast<unsigned char>(rules.extra[i]));
        bytes.extra_list[i] = rules.extra[i];
    }
    bytes.extra_count = rules.extra_count;
    bytes.encoding = rules.encoding;
    bytes.classes = rules.classes;
    return bytes;
}

void classify_blocks_portable(
    const char* text, size_t blocks, BlockMasks* masks, const FirstBytes*, const WordBytes* bytes)
{
    static constexpr std::array<unsigned char, 256> ascii = ascii_word_classes();
    const std::array<unsigned char, 256>& classes = bytes != nullptr ? bytes->classes : ascii;
    uint64_t before = 0;
    for (size_t b = 0; b < blocks; b++, text += 64) {
        uint64_t word = 0;
        uint64_t newline = 0;
        for (unsigned i = 0; i < 64; i++) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            // The masked class is shifted as it stands, so WORD_CHAR has to be the lowest bit;
            // another value would mark a byte other than i.
            word |= static_cast<uint64_t>(classes[c] & WORD_CHAR) << i;
            newline |= static_cast<uint64_t>(text[i] == '\n') << i;
        }
        // before is stored ahead of this block's own count: blocks with 2, 3 and 1 newlines get 0,
        // 2 and 5.
        masks[b] = {word, newline, before, ~uint64_t{0}};
        before += __builtin_popcountll(newline);
    }
}

#if defined(__x86_64__)

namespace {

// SSE2, which every x86-64 processor has.  Its byte shuffle came later
// (SSSE3), so this form does not test first bytes.
struct Sse2 {
    using Bytes = __m128i;
    static constexpr unsigned width = 16;
    static constexpr bool has_lookup = false;

    static Bytes load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const Bytes*>(p)); }
    static Bytes splat(char c) { return _mm_set1_epi8(c); }
    static Bytes equal(Bytes a, Bytes b) { return _mm_cmpeq_epi8(a, b); }
    static Bytes less(Bytes a, Bytes b) { return _mm_cmplt_epi8(a, b); }
    static Bytes add(Bytes a, Bytes b) { return _mm_add_epi8(a, b); }
    static Bytes bit_or(Bytes a, Bytes b) { return _mm_or_si128(a, b); }
    static Bytes bit_and(Bytes a, Bytes b) { return _mm_and_si128(a, b); }
    static uint64_t bits(Bytes a) { return static_cast<uint16_t>(_mm_movemask_epi8(a)); }
};

}  // namespace

void classify_blocks_sse2(const char* text, size_t blocks, BlockMasks* masks,
    const FirstBytes* first, const WordBytes* bytes)
{
    classify_kernel::classify_blocks_with<Sse2>(text, blocks, masks, first, bytes);
}

static classify_fn best_form()
{
    // Runs in a static initializer, so the processor data is set up here before it is asked for.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? classify_blocks_avx2 : classify_blocks_sse2;
}

// Set at run time: a static initializer in another source file may still find it null. It stands
// before classify_forms, so best_form has run when that table asks about AVX2.
const classify_fn classify_blocks = best_form();

const ClassifyForm classify_forms[3] = {
    {"portable", classify_blocks_portable},
    {"sse2", classify_blocks_sse2},
    {"avx2", __builtin_cpu_supports("avx2") ? classify_blocks_avx2 : nullptr},
};

#else

// A constant, in place before any initializer runs.
const classify_fn classify_blocks = classify_blocks_portable;

const ClassifyForm classify_forms[3] = {
    {"portable", classify_blocks_portable}, {"sse2", nullptr}, {"avx2", nullptr}};

#endif
