// The scanner's lookup of the search words: an open-addressing hash table
// over the index's entries, built once after the command line is read.
// The tree stays the index and gives the report its order.
//
// Most runs of the input are no search word, so a miss is made cheap: a
// run's first 8 bytes (one load and a mask), its last byte and its length
// give by one multiply the index of a bit filter that turns most runs away
// before any hash of the whole word; the slots hold a word of up to 16
// bytes themselves, so that the probe compares integers instead of
// following the entry.
//
// Threads: the table is read-only once built, so any number of scanning
// threads may look words up at the same time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "index/open_table.h"
#include "index/word_entry.h"
#include "words/word_rules.h"

class WordTable {
public:
    // Holds the entries of words (findable words, each once), folded when
    // fold_case: every spelling that differs only in ASCII case finds the
    // same entry.  Called once (WordIndex::build_table).
    void build(const std::vector<WordEntry*>& words, bool fold_case);

    // The entry whose word is exactly the len bytes at word, or null; a run
    // that begins with a digit is never found.  Reads no byte outside the
    // len bytes.
    WordEntry* find(const char* word, size_t len) const
    {
        if (len == 0)
            return nullptr;
        if (len >= 8)
            return find_in_text(word, len);
        char padded[8] = {};
        memcpy(padded, word, len);
        return find_in_text(padded, len);
    }

    // find for a word of at least one byte inside a text that has read_past
    // readable bytes after it (a short word is read 8 bytes at a time).
    static constexpr size_t read_past = 7;
    WordEntry* find_in_text(const char* word, size_t len) const
    {
        return fold_ ? lookup<true>(word, len) : lookup<false>(word, len);
    }

    // find_in_text for a scanner that knows whether the table folds case
    // (folds()), so that its loop tests it once.
    template <bool Fold> WordEntry* lookup(const char* word, size_t len) const
    {
        if (shape_first_ && !has_shape(word, len))
            return nullptr;
        uint64_t head = head_of(word, len);
        if (!filter_has(filter_index(filter_head<Fold>(head), filter_last<Fold>(word[len - 1]), len)))
            return nullptr;
        return probe<Fold>(word, len, fold8<Fold>(head));
    }

    // Whether every spelling that differs only in ASCII case finds the
    // same entry (as the table was built).
    bool folds() const { return fold_; }

    // Whether some word of the table begins with c.
    bool may_begin(unsigned char c) const { return shapes_[c] != 0; }

private:
    // The longest word that a slot's key holds whole.
    static constexpr size_t inline_max = 16;

    // A word's first 8 bytes (head_of) and its last 8 when it is longer
    // (overlapping the first when it is shorter than 16, else 0): with its
    // length, the whole word up to inline_max bytes.
    struct Key {
        uint64_t lo;
        uint64_t hi;
    };

    struct Slot {
        Key key;
        size_t len;  // 0 for an empty slot
        WordEntry* entry;  // null for an empty slot

        bool empty() const { return entry == nullptr; }
    };

    static uint64_t load8(const char* p) { return load_word_bytes<false>(p); }

    // The first min(len, 8) bytes and 0 above them: one load and a mask, no
    // branch, as run lengths vary too much to predict.  The load may take
    // up to 7 bytes after a short word, which the mask clears.
    static uint64_t head_of(const char* p, size_t len)
    {
        static constexpr uint64_t masks[9] = {0, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF, 0xFFFFFFFFFF,
            0xFFFFFFFFFFFF, 0xFFFFFFFFFFFFFF, ~uint64_t{0}};
        return load8(p) & masks[len < 8 ? len : 8];
    }

    // With Fold, the ASCII capitals of the 8 bytes as small letters.
    template <bool Fold> static uint64_t fold8(uint64_t v)
    {
        if constexpr (!Fold)
            return v;
        return fold_eight(v);
    }

    // What the filter takes of a run's head and last byte: with Fold, the
    // bytes with 0x20 set, which every spelling of a word shares (and a
    // few other runs, which the probe tells apart).  One operation, where
    // the exact fold takes several: most runs go no further.
    template <bool Fold> static uint64_t filter_head(uint64_t head)
    {
        return Fold ? head | 0x2020202020202020u : head;
    }
    template <bool Fold> static char filter_last(char c)
    {
        return Fold ? static_cast<char>(c | 0x20) : c;
    }

    template <bool Fold> static uint64_t load8_as(const char* p) { return load_word_bytes<Fold>(p); }

    // The filter's bit for a word, from its head, its last byte and its
    // length, which words seldom share all of (mixed as the hash of a word
    // mixes its head and tail).
    size_t filter_index(uint64_t head, char last, size_t len) const
    {
        uint64_t tail = static_cast<unsigned char>(last) | uint64_t{len} << 8;
        return fold_product(head ^ hash_head_seed, tail ^ hash_tail_seed) & filter_mask_;
    }

    // The bytes that the key leaves out of a word longer than inline_max,
    // 8 at a time (the last load may overlap the key's last 8 bytes): no
    // call, so that a scanner's loop keeps its registers.
    template <bool Fold> static bool middle_equal(const char* a, const char* b, size_t len)
    {
        for (size_t i = 8; i + 8 < len; i += 8)
            if (load8_as<Fold>(a + i) != load8_as<Fold>(b + i))
                return false;
        return true;
    }

    // With Fold, of the folded word (head is folded already).
    template <bool Fold> static Key key_of(const char* word, size_t len, uint64_t head)
    {
        return {head, len > 8 ? load8_as<Fold>(word + len - 8) : 0};
    }

    // The word's hash (open_table.h) from its key: its bytes between the
    // key's are mixed in only for a word longer than inline_max, so that
    // words that share their first and last 8 bytes spread over the slots.
    template <bool Fold> static uint64_t slot_hash(Key key, const char* word, size_t len)
    {
        return word_hash_of<Fold>(key.lo, key.hi, word, len);
    }

    // The lookup of a word that passed the filter.
    template <bool Fold> WordEntry* probe(const char* word, size_t len, uint64_t head) const
    {
        const Key key = key_of<Fold>(word, len, head);
        const Slot* s = slots_.find(slot_hash<Fold>(key, word, len), [&](const Slot& s) {
            return s.len == len && s.key.lo == key.lo && s.key.hi == key.hi &&
                (len <= inline_max || middle_equal<Fold>(s.entry->word, word, len));
        });
        return s != nullptr ? s->entry : nullptr;
    }

    bool filter_has(size_t i) const { return filter_[i / 64] >> (i % 64) & 1; }

    // A bit per length; 63 and more share the last bit.
    static uint64_t length_bit(size_t len) { return uint64_t{1} << (len < 63 ? len : 63); }

    bool has_shape(const char* p, size_t len) const
    {
        return shapes_[static_cast<unsigned char>(p[0])] & length_bit(len);
    }

    template <bool Fold> void insert(WordEntry* entry);

    // A bit per filter index, set for the indexes of the table's words.
    std::vector<uint64_t> filter_ = std::vector<uint64_t>(1);
    size_t filter_mask_ = 63;
    // For every first byte, the length bits of the words that begin with
    // it.  When the words have few of these shapes, most runs are turned
    // away by their shape alone, a test cheaper than the filter's; with
    // many, the shape passes so many runs that it only costs a branch that
    // goes either way.
    uint64_t shapes_[256] = {};
    bool shape_first_ = false;
    // One empty slot until the table is built.
    OpenTable<Slot> slots_ = [] {
        OpenTable<Slot> one;
        one.reset(1);
        return one;
    }();
    bool built_ = false;
    bool fold_ = false;
};
