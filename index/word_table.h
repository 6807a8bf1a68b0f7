// The scanner's lookup of the search words: an open-addressing hash table
// over the index's entries, built once after the command line is read.
// The tree stays the index and gives the report its order.
//
// Most runs of the input are no search word, so a miss is made cheap: a
// bit filter over a few sampled bytes and the length turns most runs away
// without a hash, and the slots hold a word of up to 16 bytes themselves,
// so that the probe compares integers instead of following the entry.
//
// Threads: the table is read-only once built, so any number of scanning
// threads may look words up at the same time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "index/word_index.h"

class WordTable {
public:
    // Holds every findable word of the index (see is_findable); called
    // once, when every search word is in the index.
    void build();

    // The entry whose word is exactly the len bytes at word, or null; a run
    // that begins with a digit is never found.  Reads no byte outside the
    // len bytes.
    WordEntry* find(const char* word, size_t len) const
    {
        if (len == 0 || (shape_first_ && !has_shape(word, len)) ||
            !filter_has(filter_index(word, len)))
            return nullptr;
        Key key = key_of(word, len);
        uint64_t hash = len <= inline_max ? key_hash(key, len) : long_hash(key, word, len);
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.len == len && s.key.lo == key.lo && s.key.hi == key.hi) {
                if (len <= inline_max || middle_equal(s.entry->word, word, len))
                    return s.entry;
            } else if (s.entry == nullptr) {
                return nullptr;
            }
        }
    }

    // Whether some word of the table begins with c.
    bool may_begin(unsigned char c) const { return shapes_[c] != 0; }

private:
    // The longest word that a slot's key holds whole.
    static constexpr size_t inline_max = 16;

    // A word's first and last 8 bytes, overlapping or repeated when it is
    // shorter: with its length, the whole word up to inline_max bytes.
    // Words of 4 to 7 bytes keep their first and last 4 bytes in lo, words
    // of 1 to 3 their first, middle and last byte; hi is 0 for both.
    struct Key {
        uint64_t lo;
        uint64_t hi;
    };

    struct Slot {
        Key key;
        size_t len;  // 0 for an empty slot
        WordEntry* entry;  // null for an empty slot
    };

    static uint64_t load(const char* p, size_t n)
    {
        uint64_t v = 0;
        memcpy(&v, p, n);
        return v;
    }

    static uint64_t byte(char c) { return static_cast<unsigned char>(c); }

    static Key key_of(const char* p, size_t len)
    {
        if (len >= 8)
            return {load(p, 8), load(p + len - 8, 8)};
        if (len >= 4)
            return {load(p, 4) | load(p + len - 4, 4) << 32, 0};
        return {byte(p[0]) | byte(p[len / 2]) << 8 | byte(p[len - 1]) << 16, 0};
    }

    // The high and low halves of the 128-bit product, folded.
    static uint64_t fold(uint64_t a, uint64_t b)
    {
        unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
    }

    // The constants have bytes no word character has, so that no run's
    // key turns a factor to 0.
    static uint64_t key_hash(Key key, size_t len)
    {
        return fold(key.lo ^ 0xA0761D6478BD642Fu, key.hi ^ len ^ 0xE7037ED1A0B428DBu);
    }

    // A word longer than inline_max: its key and every 8 bytes between.
    static uint64_t long_hash(Key key, const char* p, size_t len)
    {
        uint64_t h = key_hash(key, len);
        for (size_t i = 8; i + 8 < len; i += 8)
            h = fold(h ^ load(p + i, 8), 0x8EBC6AF09C88C6E3u);
        return h;
    }

    // The bytes that the key leaves out of a word longer than inline_max.
    static bool middle_equal(const char* a, const char* b, size_t len)
    {
        return memcmp(a + 8, b + 8, len - 16) == 0;
    }

    // The filter samples the first and last bytes, three between them and
    // the length: five loads and no branch, and words that share all of
    // them are rare.
    size_t filter_index(const char* p, size_t len) const
    {
        uint64_t sample = byte(p[0]) | byte(p[len / 4]) << 8 | byte(p[len / 2]) << 16 |
            byte(p[len * 3 / 4]) << 24 | byte(p[len - 1]) << 32 | uint64_t{len} << 40;
        return (sample * 0x9E3779B97F4A7C15u) >> filter_shift_;
    }

    bool filter_has(size_t i) const { return filter_[i / 64] >> (i % 64) & 1; }

    // A bit per length; 63 and more share the last bit.
    static uint64_t length_bit(size_t len) { return uint64_t{1} << (len < 63 ? len : 63); }

    bool has_shape(const char* p, size_t len) const
    {
        return shapes_[byte(p[0])] & length_bit(len);
    }

    void insert(WordEntry* entry);

    // A bit per filter index, set for the indexes of the table's words.
    std::vector<uint64_t> filter_ = std::vector<uint64_t>(1);
    unsigned filter_shift_ = 58;
    // For every first byte, the length bits of the words that begin with
    // it.  When the words have few of these shapes, most runs are turned
    // away by their shape alone, a test cheaper than the filter's; with
    // many, the shape passes so many runs that it only costs a branch that
    // goes either way.
    uint64_t shapes_[256] = {};
    bool shape_first_ = false;
    std::vector<Slot> slots_ = std::vector<Slot>(1);
    size_t mask_ = 0;
};
