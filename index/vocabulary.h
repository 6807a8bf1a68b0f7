// With -a the index's words are every identifier the scan finds, not the
// words named: those are a stop list, left out.  The merge of the scan
// adds a word when it first meets it, in file order; the report walks
// the words in word order, as ever, through the index's for_each_entry.
//
// Threads: only the thread that merges the scan adds words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "index/word_entry.h"

class Vocabulary {
public:
    // While fold_case, every spelling of a word finds one entry, spelled
    // as the first that came (the first place in file order).
    explicit Vocabulary(bool fold_case);

    // The entry of the len bytes at word, hash being their word_hash_rest
    // (the scanner's): found, or added when this is the first time.
    WordEntry* word(const char* word, size_t len, uint64_t hash);

    // Puts the words added into word order; called once the scan is done,
    // before the entries are walked.
    void finish();

    // The entries, in the order added until finish sorts them.
    const std::vector<WordEntry*>& entries() const { return entries_; }

private:
    struct Slot {
        uint64_t hash;
        WordEntry* entry;  // null for an empty slot
    };

    bool same_word(const WordEntry* e, const char* word, size_t len) const;
    void grow_slots();

    const bool fold_case_;
    // An open-addressing table of the words added, by hash, at most half
    // full; emptied by finish.
    std::vector<Slot> slots_;
    size_t used_ = 0;
    std::vector<WordEntry*> entries_;
};

// A word's hash for the vocabulary and the scanner's per-file words: its
// first 8 bytes (as head), its last 8 and its length, and every 8 bytes
// between for a longer word.  head is the first min(len, 8) bytes and 0
// above them; the word's bytes are read only within len.  With fold, of
// the word's bytes with ASCII case folded (head folded already).
uint64_t word_hash_rest(uint64_t head, const char* word, size_t len, bool fold);
