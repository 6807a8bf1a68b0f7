// For tests and the fuzzer: the plain byte-at-a-time reading of the word
// rule, to check for_each_word against.
#pragma once

#include <string>
#include <vector>

#include "scan/words.h"

inline std::vector<std::string> reference_words(const std::string& line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        if (!(class_of(line[i]) & WORD_CHAR)) {
            i++;
            continue;
        }
        size_t start = i;
        while (i < line.size() && (class_of(line[i]) & WORD_CHAR))
            i++;
        if (!(class_of(line[start]) & DIGIT))
            words.push_back(line.substr(start, i - start));
    }
    return words;
}
