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
    };

    static uint64_t load8(const char* p)
    {
        uint64_t v;
        memcpy(&v, p, 8);
        return v;
    }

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

    template <bool Fold> static uint64_t load8_as(const char* p) { return fold8<Fold>(load8(p)); }

    // The high and low halves of the 128-bit product, folded.
    static uint64_t fold(uint64_t a, uint64_t b)
    {
        unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
    }

    // The filter's bit for a word, from its head, its last byte and its
    // length, which words seldom share all of.  The constants have a top
    // byte that no head or tail has (word characters are ASCII), so that
    // no word turns a factor to 0.
    size_t filter_index(uint64_t head, char last, size_t len) const
    {
        uint64_t tail = static_cast<unsigned char>(last) | uint64_t{len} << 8;
        return fold(head ^ 0xA0761D6478BD642Fu, tail ^ 0xE7037ED1A0B428DBu) & filter_mask_;
    }

    // The same for the whole key, whose hash picks the slots.
    static uint64_t key_hash(Key key, size_t len)
    {
        return fold(key.lo ^ 0xA0761D6478BD642Fu, key.hi ^ len ^ 0xE7037ED1A0B428DBu);
    }

    // For a word longer than inline_max, the key's hash and every 8 bytes
    // between, so that words that share their first and last 8 bytes spread
    // over the slots.
    template <bool Fold> static uint64_t long_hash(uint64_t h, const char* p, size_t len)
    {
        for (size_t i = 8; i + 8 < len; i += 8)
            h = fold(h ^ load8_as<Fold>(p + i), 0x8EBC6AF09C88C6E3u);
        return h;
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

    template <bool Fold> static uint64_t slot_hash(Key key, const char* word, size_t len)
    {
        uint64_t hash = key_hash(key, len);
        return len > inline_max ? long_hash<Fold>(hash, word, len) : hash;
    }

    // The lookup of a word that passed the filter.
    template <bool Fold> WordEntry* probe(const char* word, size_t len, uint64_t head) const
    {
        Key key = key_of<Fold>(word, len, head);
        for (size_t i = slot_hash<Fold>(key, word, len) & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.len == len && s.key.lo == key.lo && s.key.hi == key.hi) {
                if (len <= inline_max || middle_equal<Fold>(s.entry->word, word, len))
                    return s.entry;
            } else if (s.entry == nullptr) {
                return nullptr;
            }
        }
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
    std::vector<Slot> slots_ = std::vector<Slot>(1);
    size_t mask_ = 0;
    bool fold_ = false;
};
