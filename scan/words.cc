#include "scan/words.h"

#include <array>

namespace {

constexpr unsigned char classify(int c)
{
    if (c >= '0' && c <= '9')
        return WORD_CHAR | DIGIT;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
        return WORD_CHAR;
    if (c >= 0x01 && c <= 0x20 && c != '\n')
        return BLANK;
    return 0;
}

}  // namespace

constexpr std::array<unsigned char, 256> make_byte_classes()
{
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 256; c++)
        classes[c] = classify(c);
    return classes;
}

const std::array<unsigned char, 256> byte_class = make_byte_classes();

const char* skip_blanks(const char* p, const char* end)
{
    while (p < end && (class_of(*p) & BLANK))
        p++;
    return p;
}

const char* skip_to_word(const char* p, const char* end)
{
    while (p < end && !(class_of(*p) & WORD_CHAR))
        p++;
    return p;
}

const char* read_word(const char* p, const char* end, std::string_view& word)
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
