// With -a the index's words are every identifier the scan finds, not the
// words named: those are a stop list, left out.  The merge of the scan
// adds a word when it first meets it, in file order; the report walks
// the words in word order, as ever, through for_each_entry.
//
// Threads: only the thread that merges the scan adds words.
#pragma once

#include <cstddef>
#include <cstdint>

#include "index/word_index.h"

// Sets the named words aside as the stop list (they stay in a tree of
// their own, so that a word table built on them stays valid) and starts
// the index empty, its words to come from the scan.  Called once, before
// the first occurrence.
void begin_vocabulary();

// The entry of the len bytes at word, hash being their word_hash_rest
// (the scanner's): found, or added when this is the first time.  While
// the run's rules fold case, every spelling of a word finds one entry,
// spelled as the first that came (the first place in file order).
WordEntry* vocabulary_word(const char* word, size_t len, uint64_t hash);

// Puts the words added into word order; called once the scan is done,
// before the index is walked.
void finish_vocabulary();

// A word's hash for the vocabulary and the scanner's per-file words: its
// first 8 bytes (as head), its last 8 and its length, and every 8 bytes
// between for a longer word.  head is the first min(len, 8) bytes and 0
// above them; the word's bytes are read only within len.  With fold, of
// the word's bytes with ASCII case folded (head folded already).
uint64_t word_hash_rest(uint64_t head, const char* word, size_t len, bool fold);
