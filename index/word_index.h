// The word index: the search words, in word order, each with the places
// where it was found.  One AvlTree of WordEntry records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "index/avl/avl.h"

// One occurrence of a search word.
struct WordRef {
    WordRef* next;  // following occurrence; null at the end
    const char* file;  // the FileEntry's own name string (its identity)
    unsigned long line;  // line number in that file, from 1
    const char* text;  // the line without its newline, when lines are kept
    size_t text_len;  // bytes in text; it may hold NUL bytes
};

// One distinct search word.  refs lists its occurrences in the order they
// were found: files in command-line order, lines in file order, left to
// right within a line.
struct WordEntry {
    WordRef* refs;  // null while the word has not been found
    const char* word;  // the word as the user wrote it; owned by the entry
    size_t word_len;
    WordRef* last_ref;  // tail of refs, so that appending does not walk it
    size_t ref_count;
    WordRef* spare;  // unused references of the entry's latest block
    size_t spare_count;
};

extern AvlTree* word_index;

// Makes the empty index; called once before any word is added.
void create_word_index();
// Releases the index's entries and nodes; words and references stay.
void destroy_word_index();

// The tree's callbacks.  Keys are WordEntry values that point at the
// caller's text.
void* word_dup(const void* key);
void word_free(void* entry);
// Byte by byte as unsigned values, a prefix first: -1, 0 or 1.
int word_compare(const void* key, const void* entry);

// Adds name as a search word; a word already held gets a warning on
// standard output and is otherwise left as it is.
void add_search_word(const char* name);

// For every first byte, a bit per length (63 and more share the last bit)
// of the search words that begin with it: most words of the input are
// turned away by this before any tree search.
extern uint64_t search_word_shapes[256];

inline uint64_t word_length_bit(size_t len)
{
    return uint64_t{1} << (len < 63 ? len : 63);
}

WordEntry* find_word_in_tree(const char* word, size_t len);

// The entry whose word is exactly the len bytes at word, or null.  Runs
// that begin with a digit are no words and are never found, even when such
// a search word was given.  Inline: the scanner calls it for every run of
// word characters it reads.
inline WordEntry* find_word(const char* word, size_t len)
{
    if (len == 0 ||
        !(search_word_shapes[static_cast<unsigned char>(word[0])] & word_length_bit(len)))
        return nullptr;
    return find_word_in_tree(word, len);
}

// Appends a new, zeroed occurrence to entry and returns it.  An entry's
// occurrences are taken from blocks of its own, which grow with the
// entry, so that a report walks them through memory in order.
WordRef* append_reference(WordEntry* entry);
