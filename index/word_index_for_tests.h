// For tests: an entry of the index by its word, found in the index's tree.
// The scanner finds words with the word table.
#pragma once

#include <cstddef>

#include "index/avl/avl.h"
#include "index/word_index.h"

// The entry whose word is exactly the len bytes at word, or null.  Runs
// that begin with a digit are no words and are never found, even when such
// a search word was given.
inline WordEntry* find_word(const char* word, size_t len)
{
    if (len == 0 || (word[0] >= '0' && word[0] <= '9'))
        return nullptr;
    WordEntry key{};
    key.word = word;
    key.word_len = len;
    return static_cast<WordEntry*>(avl_find(word_index, &key));
}
