// The AVX2 form.  This file alone is compiled for processors with AVX2 and
// POPCNT (CMakeLists.txt); classify_blocks takes it only where the
// processor has them.
#include "scan/classify.h"

#if defined(__x86_64__)
#if !defined(__AVX2__) || !defined(__POPCNT__)
#error "scan/classify_avx2.cc is compiled with -mavx2 -mpopcnt"
#endif

#include <immintrin.h>

#include "scan/classify_kernel.h"

namespace {

struct Avx2 {
    using Bytes = __m256i;
    static constexpr unsigned width = 32;
    static constexpr bool has_lookup = true;

    static Bytes load(const char* p)
    {
        return _mm256_loadu_si256(reinterpret_cast<const Bytes*>(p));
    }
    static Bytes splat(char c) { return _mm256_set1_epi8(c); }
    static Bytes equal(Bytes a, Bytes b) { return _mm256_cmpeq_epi8(a, b); }
    // AVX2 has no signed byte less-than, so the greater-than compare takes its operands swapped.
    static Bytes less(Bytes a, Bytes b) { return _mm256_cmpgt_epi8(b, a); }
    static Bytes add(Bytes a, Bytes b) { return _mm256_add_epi8(a, b); }
    static Bytes bit_or(Bytes a, Bytes b) { return _mm256_or_si256(a, b); }
    static Bytes bit_and(Bytes a, Bytes b) { return _mm256_and_si256(a, b); }
    // Byte 31 sets the sign bit of the int result; without the cast to uint32_t, widening would
    // fill bits 32 to 63 and mark bytes of the block's other half.
    static uint64_t bits(Bytes a) { return static_cast<uint32_t>(_mm256_movemask_epi8(a)); }

    static Bytes table16(const uint8_t* p)
    {
        // The shuffle in lookup cannot reach across 128-bit lanes, so each lane needs the whole
        // table.
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static Bytes lookup(Bytes table, Bytes index) { return _mm256_shuffle_epi8(table, index); }
    static Bytes high_nibble(Bytes a)
    {
        // There is no per-byte shift, and the 16-bit one pulls bits in from the neighbouring byte:
        // 0x12 followed by 0x34 becomes 0x41, 0x03, and the mask leaves 1 and 3.
        return _mm256_and_si256(_mm256_srli_epi16(a, 4), _mm256_set1_epi8(0x0F));
    }
};

}  // namespace

void classify_blocks_avx2(const char* text, size_t blocks, BlockMasks* masks,
    const FirstBytes* first, const WordBytes* bytes)
{
    classify_kernel::classify_blocks_with<Avx2>(text, blocks, masks, first, bytes);
}

#endif
