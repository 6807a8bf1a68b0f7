// The scanner's lookup of the search words: an open-addressing hash table
// over the index's entries, built once after the command line is read.
// The tree stays the index and gives the report its order.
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
    // that begins with a digit is never found.
    WordEntry* find(const char* word, size_t len) const
    {
        // Most runs of the input are turned away by their first byte and
        // length before any hash is taken.
        if (!(shapes_[static_cast<unsigned char>(word[0])] & length_bit(len)))
            return nullptr;
        uint64_t hash = word_hash(word, len);
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.entry == nullptr)
                return nullptr;
            if (s.hash == hash && s.entry->word_len == len && memcmp(s.entry->word, word, len) == 0)
                return s.entry;
        }
    }

    // Whether some word of the table begins with c.
    bool may_begin(unsigned char c) const { return shapes_[c] != 0; }

    static uint64_t word_hash(const char* p, size_t len)
    {
        uint64_t h = len * 0x9E3779B97F4A7C15u;
        if (len >= 8) {
            for (size_t i = 0; i + 8 < len; i += 8)
                h = mix(h, load(p + i, 8));
            h = mix(h, load(p + len - 8, 8));
        } else if (len >= 4) {
            h = mix(h, load(p, 4) << 32 | load(p + len - 4, 4));
        } else if (len > 0) {
            h = mix(h, load(p, 1) | load(p + len / 2, 1) << 8 | load(p + len - 1, 1) << 16);
        }
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9u;
        return h ^ (h >> 32);
    }

private:
    struct Slot {
        uint64_t hash;
        WordEntry* entry;  // null for an empty slot
    };

    // A bit per length; 63 and more share the last bit.
    static uint64_t length_bit(size_t len) { return uint64_t{1} << (len < 63 ? len : 63); }

    static uint64_t load(const char* p, size_t n)
    {
        uint64_t v = 0;
        memcpy(&v, p, n);
        return v;
    }

    static uint64_t mix(uint64_t h, uint64_t v)
    {
        h = (h ^ v) * 0x94D049BB133111EBu;
        return h ^ (h >> 31);
    }

    void insert(WordEntry* entry);

    // For every first byte, the length bits of the words that begin with it.
    uint64_t shapes_[256] = {};
    std::vector<Slot> slots_ = std::vector<Slot>(1);
    size_t mask_ = 0;
};
