// The one hash table of the index and the scan, and the one hash of a word
// they look words up by: the word table's slots, the vocabulary of -a and
// a file's distinct words (scan/file_words.h) are each an OpenTable.
//
// Open addressing: a power-of-two array of slots probed one after the
// other from a hash, kept at most half full, so that a miss ends after a
// few slots; a table that grows doubles and puts every slot again.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "words/word_rules.h"

// The 128-bit product of a and b, its halves folded: the step every hash
// of a word is made of.
inline uint64_t fold_product(uint64_t a, uint64_t b)
{
    unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

// The constants of the hash: each has a top byte that no word's bytes
// have (word characters are ASCII), so that no word turns a factor to 0.
constexpr uint64_t hash_head_seed = 0xA0761D6478BD642Fu;
constexpr uint64_t hash_tail_seed = 0xE7037ED1A0B428DBu;
constexpr uint64_t hash_middle_seed = 0x8EBC6AF09C88C6E3u;

// 8 bytes at p, as one number, with Fold their ASCII capitals as small
// letters.
template <bool Fold> inline uint64_t load_word_bytes(const char* p)
{
    uint64_t v;
    memcpy(&v, p, 8);
    return Fold ? fold_eight(v) : v;
}

// A word's hash: its first 8 bytes (head: the first min(len, 8) bytes
// and 0 above them, folded already with Fold), its last 8 (tail: 0 for a
// word of 8 bytes or less) and its length, and every 8 bytes between for
// a word longer than 16.  The word's bytes are read only within len.
// With Fold, of the word with ASCII case folded, so that every spelling of
// a word has one hash.
template <bool Fold>
inline uint64_t word_hash_of(uint64_t head, uint64_t tail, const char* word, size_t len)
{
    uint64_t h = fold_product(head ^ hash_head_seed, tail ^ len ^ hash_tail_seed);
    for (size_t i = 8; i + 8 < len; i += 8)
        h = fold_product(h ^ load_word_bytes<Fold>(word + i), hash_middle_seed);
    return h;
}

// The same, the tail read from the word.
template <bool Fold> inline uint64_t word_hash(uint64_t head, const char* word, size_t len)
{
    return word_hash_of<Fold>(head, len > 8 ? load_word_bytes<Fold>(word + len - 8) : 0, word, len);
}

// Slots of type Slot, which is empty when it is Slot{} (Slot::empty()),
// in memory from Allocator.
template <typename Slot, typename Allocator = std::allocator<Slot>> class OpenTable {
public:
    // Room for n slots (a power of two), all empty.
    void reset(size_t n)
    {
        slots_.assign(n, Slot{});
        mask_ = n - 1;
        used_ = 0;
    }

    size_t capacity() const { return slots_.size(); }
    size_t used() const { return used_; }

    // The first slot from hash's that matches(slot) or is empty: where the
    // slot sought is, or where it would go.  The table is not empty.
    template <typename Matches> Slot& probe(uint64_t hash, Matches matches)
    {
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.empty() || matches(s))
                return s;
        }
    }

    // The slot that matches(slot), or null when an empty slot comes first.
    template <typename Matches> const Slot* find(uint64_t hash, Matches matches) const
    {
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.empty())
                return nullptr;
            if (matches(s))
                return &s;
        }
    }

    // Fills at, the empty slot probe gave, with s; past half full the
    // table doubles (to least slots at the least), every slot put again by
    // hash_of(slot).
    template <typename HashOf> void fill(Slot& at, const Slot& s, HashOf hash_of, size_t least)
    {
        at = s;
        if (++used_ * 2 > slots_.size())
            grow(hash_of, least);
    }

    // Puts s at the first empty slot from hash's (a table built once, of
    // slots known to differ).
    void put(uint64_t hash, const Slot& s)
    {
        probe(hash, [](const Slot&) { return false; }) = s;
        used_++;
    }

    // Doubles the table, to least slots at the least, and puts every slot
    // again by hash_of(slot).
    template <typename HashOf> void grow(HashOf hash_of, size_t least)
    {
        std::vector<Slot, Allocator> old;
        old.swap(slots_);
        reset(std::max(least, old.size() * 2));
        for (const Slot& s : old)
            if (!s.empty())
                put(hash_of(s), s);
    }

    // Empties the slots from hash's own to the next empty one: where a
    // slot put by hash is (to empty a table of few slots without a pass
    // over all of them, for each hash put).
    void clear_run(uint64_t hash)
    {
        for (size_t i = hash & mask_; !slots_[i].empty(); i = (i + 1) & mask_)
            slots_[i] = Slot{};
    }

    // Every slot empty, the memory kept.
    void clear()
    {
        std::fill(slots_.begin(), slots_.end(), Slot{});
        used_ = 0;
    }

    // After clear_run for every slot put: none is used.
    void forget_used() { used_ = 0; }

    void release()
    {
        std::vector<Slot, Allocator>().swap(slots_);
        mask_ = 0;
        used_ = 0;
    }

private:
    std::vector<Slot, Allocator> slots_;
    size_t mask_ = 0;
    size_t used_ = 0;
};
