/*
 * Fills a 256-entry table through constexpr functions, indexed by byte value; punctuation, spaces,
 * control bytes and everything from 0x80 up get class 0.
 */
#include "scan/words.h"

#include <array>

namespace {

constexpr unsigned char classify(int c)
{
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
        return WORD_CHAR;
    return 0;
}

constexpr std::array<unsigned char, 256> make_byte_classes()
{
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 256; c++)
        classes[c] = classify(c);
    return classes;
}

}  // namespace

const std::array<unsigned char, 256> byte_class = make_byte_classes();
