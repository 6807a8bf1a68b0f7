// Cutting a line into words.  A word is a run of ASCII letters, digits
// and "_" that does not begin with a digit; every other byte separates
// words, NUL and bytes above 0x7F included.  Pure functions over bytes.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

enum : unsigned char { WORD_CHAR = 1, DIGIT = 2, BLANK = 4 };
extern const std::array<unsigned char, 256> byte_class;

inline unsigned char class_of(char c)
{
    return byte_class[static_cast<unsigned char>(c)];
}

// These sit on the hot path, one call per word of every line read, so
// they are inline.

// Blank bytes are 0x01 to 0x20 except the newline.  Returns the first
// position in [p, end) that is not blank (end when there is none).
inline const char* skip_blanks(const char* p, const char* end)
{
    while (p < end && (class_of(*p) & BLANK))
        p++;
    return p;
}

// Returns the first position in [p, end) that holds a word character.
inline const char* skip_to_word(const char* p, const char* end)
{
    while (p < end && !(class_of(*p) & WORD_CHAR))
        p++;
    return p;
}

// Reads the run of word characters at p (after blanks); returns the
// position after it.  word is the run, or empty when it begins with a
// digit (0x1F, 123abc), which is no word.
inline const char* read_word(const char* p, const char* end, std::string_view& word)
{
    p = skip_blanks(p, end);
    const char* start = p;
    while (p < end && (class_of(*p) & WORD_CHAR))
        p++;
    if (start < p && (class_of(*start) & DIGIT))
        word = {};
    else
        word = {start, static_cast<size_t>(p - start)};
    return p;
}

// Calls found(word) for every word of the line, left to right.
template <typename F> void for_each_word(const char* line, size_t size, F found)
{
    const char* end = line + size;
    const char* p = line;
    for (;;) {
        p = skip_to_word(p, end);
        if (p == end)
            return;
        std::string_view word;
        p = read_word(p, end, word);
        if (!word.empty())
            found(word);
    }
}
