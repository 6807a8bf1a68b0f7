#include "index/word_table.h"

#include <algorithm>
#include <bit>
#include <cassert>

namespace {

// Filter bits per word: about one run in 64 that no word shares its head,
// last byte and length with still gets through to the hash.
constexpr size_t filter_bits_per_word = 64;

// Up to this many shapes (first byte and length) the shape test goes in
// front of the filter.  Measured on one thread, against the filter alone:
// on C headers 0.87 of the time with 100 words (96 shapes), 0.98 with 300
// (259), 1.21 with 1,000 (633); on the generated corpus of bench/run 0.99
// with 100 words (87 shapes), 1.06 with 200 (148), 1.23 with 300 (193).
constexpr int shape_first_max = 128;

}  // namespace

void WordTable::build(const std::vector<WordEntry*>& entries, bool fold_case)
{
    // Built once, then only read, by any number of threads.
    assert(!built_ && "a word table is built once");
    built_ = true;
    // At most half full, so that a miss ends after a few slots.
    size_t size = std::bit_ceil(entries.size() * 2 + 2);
    slots_.reset(size);
    size_t filter_bits =
        std::bit_ceil(std::max<size_t>(entries.size() * filter_bits_per_word, 4096));
    filter_.assign(filter_bits / 64, 0);
    filter_mask_ = filter_bits - 1;
    std::fill(std::begin(shapes_), std::end(shapes_), 0);
    fold_ = fold_case;
    for (WordEntry* entry : entries)
        fold_ ? insert<true>(entry) : insert<false>(entry);
    int shapes = 0;
    for (uint64_t lengths : shapes_)
        shapes += std::popcount(lengths);
    shape_first_ = shapes <= shape_first_max;
}

template <bool Fold> void WordTable::insert(WordEntry* entry)
{
    const char* word = entry->word;
    size_t len = entry->word_len;
    // A run is turned away by its first byte as it stands.
    shapes_[static_cast<unsigned char>(word[0])] |= length_bit(len);
    if (Fold) {
        unsigned char c = static_cast<unsigned char>(word[0]);
        unsigned char other = (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? c ^ 0x20 : c;
        shapes_[other] |= length_bit(len);
    }
    // A short word's head is read from a copy with room after it, as a
    // run's is read from the text.
    char padded[8] = {};
    memcpy(padded, word, std::min(len, sizeof padded));
    uint64_t head = head_of(len < 8 ? padded : word, len);
    size_t bit = filter_index(filter_head<Fold>(head), filter_last<Fold>(word[len - 1]), len);
    filter_[bit / 64] |= uint64_t{1} << (bit % 64);
    Key key = key_of<Fold>(word, len, fold8<Fold>(head));
    slots_.put(slot_hash<Fold>(key, word, len), {key, len, entry});
}
