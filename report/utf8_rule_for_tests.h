// Well-formed UTF-8 from the rule itself, for the tests and the fuzzer of
// the JSON values: a sequence's length from its first byte's high bits,
// its code point from the low bits of every byte, then the shortest form,
// no surrogate and nothing past U+10FFFF.  Written apart from the code's
// own tables, so that a wrong table cannot pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

inline bool utf8_by_the_rule(std::string_view text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        const unsigned c = s[i];
        const size_t length = c < 0x80 ? 1
            : (c >> 5) == 0x6          ? 2
            : (c >> 4) == 0xE          ? 3
            : (c >> 3) == 0x1E         ? 4
                                       : 0;
        if (length == 0 || i + length > text.size())
            return false;
        uint32_t code = length == 1 ? c : c & (0x7F >> length);
        for (size_t k = 1; k < length; k++) {
            if ((s[i + k] >> 6) != 0x2)
                return false;
            code = code << 6 | (s[i + k] & 0x3F);
        }
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}
