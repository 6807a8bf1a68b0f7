// The byte classes of the word rule.  A word is a run of ASCII letters,
// digits and "_" that does not begin with a digit; every other byte
// separates words, NUL and bytes above 0x7F included.  The scanner's
// portable classifier reads this table for every byte.
#pragma once

#include <array>

enum : unsigned char { WORD_CHAR = 1 };
extern const std::array<unsigned char, 256> byte_class;

inline unsigned char class_of(char c)
{
    return byte_class[static_cast<unsigned char>(c)];
}
