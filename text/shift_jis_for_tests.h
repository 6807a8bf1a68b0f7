// For tests: the Shift_JIS bytes of UTF-8 text, by the C library's
// converter.  It shares nothing with the escapes the tool's texts are
// written in, so it is the oracle for them.
#pragma once

#include <iconv.h>
#include <stdexcept>
#include <string>
#include <string_view>

// Throws when there is no converter or the text has no Shift_JIS form.
inline std::string to_shift_jis(std::string_view utf8)
{
    iconv_t cd = iconv_open("SHIFT_JIS", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("no Shift_JIS converter");
    std::string sjis(utf8.size() * 2 + 1, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t in_left = utf8.size();
    char* to = sjis.data();
    size_t to_left = sjis.size();
    const size_t converted = iconv(cd, &in, &in_left, &to, &to_left);
    iconv_close(cd);
    if (converted == static_cast<size_t>(-1))
        throw std::runtime_error("no Shift_JIS form for: " + std::string(utf8));
    sjis.resize(sjis.size() - to_left);
    return sjis;
}
