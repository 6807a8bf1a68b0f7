// Cutting a line into words.  A word is a run of ASCII letters, digits
// and "_" that does not begin with a digit; every other byte separates
// words, NUL and bytes above 0x7F included.  Pure functions over bytes,
// inline because they run for every byte read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

enum : unsigned char { WORD_CHAR = 1, DIGIT = 2, BLANK = 4 };
extern const std::array<unsigned char, 256> byte_class;

inline unsigned char class_of(char c)
{
    return byte_class[static_cast<unsigned char>(c)];
}

// Blank bytes are 0x01 to 0x20 except the newline.  Returns the first
// position in [p, end) that is not blank (end when there is none).
inline const char* skip_blanks(const char* p, const char* end)
{
    while (p < end && (class_of(*p) & BLANK))
        p++;
    return p;
}

// Bit i set when byte i of the len (at most 64) bytes at p is a word
// character.
inline uint64_t word_char_mask(const char* p, size_t len)
{
    uint64_t mask = 0;
    for (size_t i = 0; i < len; i++)
        mask |= static_cast<uint64_t>(class_of(p[i]) & WORD_CHAR) << i;
    return mask;
}

// Calls found(run) for every run of word characters in the line, left to
// right, those that begin with a digit included.
//
// The line is classified 64 bytes at a time into a bit mask, and the runs
// are taken from the places where the mask changes: a few steps per run
// instead of a hard-to-predict branch at every byte.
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
        if (!(class_of(run[0]) & DIGIT))
            found(run);
    });
}
