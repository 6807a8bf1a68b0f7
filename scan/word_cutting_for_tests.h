// For tests, fuzzers and the benchmark: a line cut into words with the
// class table of the default word rules, 64 bytes at a time.  The scanner no longer cuts
// this way (it takes the runs from classify's masks); what this gives is
// the word rule as the class table states it, held against the literal
// rule in reference_words_for_tests.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "words/word_rules.h"

// Bit i set when byte i of the len (at most 64) bytes at p is a word
// character.
inline uint64_t word_char_mask(const char* p, size_t len)
{
    static constexpr WordRules rules;
    uint64_t mask = 0;
    for (size_t i = 0; i < len; i++)
        mask |= static_cast<uint64_t>(rules.class_of(p[i]) & WORD_CHAR) << i;
    return mask;
}

// Calls found(run) for every run of word characters in the line, left to
// right, those that begin with a digit included.
//
// The line is classified 64 bytes at a time into a bit mask, and the runs
// are taken from the places where the mask changes.
template <typename F> void for_each_run(const char* line, size_t size, F found)
{
    uint64_t carry = 0;  // 1 when a run goes on from the previous block
    size_t start = 0;
    for (size_t base = 0; base < size; base += 64) {
        size_t len = size - base < 64 ? size - base : 64;
        uint64_t mask = word_char_mask(line + base, len);
        // Bit i of before: byte i - 1 was a word character.  Beyond len
        // the mask is 0, so a run that reaches len ends there.
        uint64_t before = (mask << 1) | carry;
        for (uint64_t changes = mask ^ before; changes != 0; changes &= changes - 1) {
            int i = __builtin_ctzll(changes);
            if (mask >> i & 1)
                start = base + i;
            else
                found(std::string_view(line + start, base + i - start));
        }
        carry = mask >> 63;
    }
    if (carry != 0)
        found(std::string_view(line + start, size - start));
}

// Calls found(word) for every word of the line, left to right: the runs
// that do not begin with a digit (0x1F and 123abc are no words).
template <typename F> void for_each_word(const char* line, size_t size, F found)
{
    for_each_run(line, size, [&](std::string_view run) {
        if (!(WordRules{}.class_of(run[0]) & DIGIT))
            found(run);
    });
}
