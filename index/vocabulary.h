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

#include "index/open_table.h"
#include "index/word_entry.h"

class Vocabulary {
public:
    // While fold_case, every spelling of a word finds one entry, spelled
    // as the first that came (the first place in file order).
    explicit Vocabulary(bool fold_case);

    // The entry of the len bytes at word, hash being their word_hash (the
    // scanner's, folded as this vocabulary folds): found, or added when
    // this is the first time.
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

        bool empty() const { return entry == nullptr; }
    };

    bool same_word(const WordEntry* e, const char* word, size_t len) const;

    const bool fold_case_;
    // The words added, by hash; released by finish.
    OpenTable<Slot> slots_;
    std::vector<WordEntry*> entries_;
};
