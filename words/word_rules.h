// The word rules of a run: which bytes make words, whether ASCII case
// counts, and how the text's bytes form characters.  A value the driver
// makes from the options once the command line is read, and hands to the
// index, the scanner and anyone who asks whether a search word can be
// found.
//
// By default a word is a run of ASCII letters, digits and "_" that does
// not begin with a digit, matched byte for byte, and every byte stands for
// itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

enum class TextEncoding : uint8_t {
    ascii,  // every byte by itself; bytes from 0x80 separate words
    utf8,  // Unicode identifiers (XID_Start or "_", then XID_Continue)
    sjis,  // a lead byte and the byte after it are one character, which separates words
};

enum : unsigned char { WORD_CHAR = 1, DIGIT = 2 };

// The classes of the default rule: ASCII letters, digits and "_".
constexpr std::array<unsigned char, 256> ascii_word_classes()
{
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 256; c++) {
        if (c >= '0' && c <= '9')
            classes[c] = WORD_CHAR | DIGIT;
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
            classes[c] = WORD_CHAR;
    }
    return classes;
}

// With -eUTF-8: whether the character at p (of the avail bytes there) is
// an XID_Start character outside ASCII.
bool utf8_begins_word(const char* p, size_t avail);

struct WordRules {
    // Every spelling that differs only in ASCII case is the same word.
    bool fold_case = false;
    TextEncoding encoding = TextEncoding::ascii;
    // ASCII punctuation bytes that are word characters beside the letters,
    // digits and "_", in byte order (at most the 32 punctuation bytes).
    char extra[33] = {};
    unsigned extra_count = 0;
    // The class of every byte under these rules (WORD_CHAR, DIGIT).
    std::array<unsigned char, 256> classes = ascii_word_classes();

    // The byte's class.
    unsigned char class_of(char c) const { return classes[static_cast<unsigned char>(c)]; }

    // Whether the scanner can ever find this word under these rules: it
    // is one word by them, and not one that begins with a digit (with
    // -eUTF-8: valid UTF-8, an XID_Start character or "_" or an extra word
    // character, then XID_Continue or word characters).  The one test of
    // it, for the word table and for the warning about words that cannot
    // be found.
    bool is_findable(const char* word, size_t len) const;

    // Whether a run of word characters that begins at p (avail bytes
    // there) may be a word: its first character is no digit, and with
    // -eUTF-8 no character outside ASCII but an XID_Start one.
    bool begins_word(const char* p, size_t avail) const
    {
        if (static_cast<unsigned char>(p[0]) < 0x80 || encoding != TextEncoding::utf8)
            return !(class_of(p[0]) & DIGIT);
        return utf8_begins_word(p, avail);
    }
};

// The rules that -i, -e and -w ask for: case folding, the encoding, and
// the extra word characters, the ASCII punctuation bytes of extra_chars
// (other bytes are ignored; letters, digits and "_" keep their roles).
// WordRules{} is the default.
WordRules make_word_rules(bool fold_case, TextEncoding encoding, const char* extra_chars);

// An ASCII letter's lower-case form; other bytes as they are.
inline char fold_byte(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// The ASCII capitals of 8 bytes as small letters: a capital is a byte
// whose low 7 bits are in 'A'..'Z' and whose top bit is clear, found for
// all 8 at once (no carry crosses a byte).
inline uint64_t fold_eight(uint64_t v)
{
    constexpr uint64_t ones = 0x0101010101010101u;
    uint64_t low7 = v & 0x7F * ones;
    uint64_t from_a = low7 + (0x80 - 'A') * ones;
    uint64_t past_z = low7 + (0x80 - 'Z' - 1) * ones;
    uint64_t capital = from_a & ~past_z & ~v & 0x80 * ones;
    return v | capital >> 2;
}

// Whether the len bytes at a and at b are the same but for ASCII case.
inline bool same_but_case(const char* a, const char* b, size_t len)
{
    for (size_t i = 0; i < len; i++)
        if (fold_byte(a[i]) != fold_byte(b[i]))
            return false;
    return true;
}

// With -eUTF-8: the length of the character at p (of the avail bytes
// there) when it is an XID_Continue character outside ASCII, else 0.
size_t utf8_word_char(const char* p, size_t avail);
