// For tests: an entry of an index by its word, found in the index's tree.
// The scanner finds words with the word table.
#pragma once

#include <cstddef>

#include "index/word_index.h"

// The entry whose word is exactly the len bytes at word, or null.  Runs
// that begin with a digit are no words and are never found, even when such
// a search word was given.
inline WordEntry* find_word(const WordIndex& index, const char* word, size_t len)
{
    if (len == 0 || (word[0] >= '0' && word[0] <= '9'))
        return nullptr;
    return index.find_search_word(word, len);
}
