/*
 * Turns raw bytes into page text in one pass: runs that need no change are copied whole, and the
 * byte that stops a run is replaced, passed on or, on UTF-8 pages, first measured as the start of
 * a sequence. Output is appended to the caller's string, so a page can be built piece by piece. No
 * state is kept between calls, so a sequence split over two calls is not recognised.
 */
#include "site/html.h"

#include <charconv>

std::string_view charset_name(PageCharset charset)
{
    return charset == PageCharset::shift_jis ? "shift_jis" : "utf-8";
}

size_t utf8_sequence_length(std::string_view bytes)
{
    if (bytes.empty())
        return 0;
    auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char c = at(0);
    if (c < 0x80)
        return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0;  // no overlong form
        else if (c == 0xED)
            high = 0x9F;  // no surrogate
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;  // at most U+10FFFF
    } else {
        return 0;
    }
    // The size is tested first: at(1) would read past the end of a lone lead byte such as C2.
    if (bytes.size() < length || at(1) < low || at(1) > high)
        return 0;
    for (size_t i = 2; i < length; i++)
        if (at(i) < 0x80 || at(i) > 0xBF)
            return 0;
    return length;
}

void append_escaped(std::string& to, std::string_view bytes, PageCharset charset)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // A run of bytes that need nothing, copied at once.
        size_t plain = i;
        while (plain < bytes.size()) {
            unsigned char p = static_cast<unsigned char>(bytes[plain]);
            if (p < 0x20 || p == '&' || p == '<' || p == '>' || p >= 0x7F)
                break;
            plain++;
        }
        if (plain > i) {
            to.append(bytes.data() + i, plain - i);
            i = plain;
            // c still holds the run's first byte, so the loop starts over to test for the end and
            // read the byte that stopped the run.
            continue;
        }
        switch (c) {
        case '&': to += "&amp;"; break;
        case '<': to += "&lt;"; break;
        case '>': to += "&gt;"; break;
        case '\t': to += '\t'; break;
        case 0x7F: to += "&#x2421;"; break;
        default:
            if (c < 0x20) {
                static const char hex[] = "0123456789ABCDEF";
                // The picture's code point is 2400 hex plus the byte, so its last two digits are
                // the byte's own: 1B gives 241B.
                to += "&#x24";
                to += hex[c >> 4];
                to += hex[c & 15];
                to += ';';
            } else if (charset == PageCharset::shift_jis) {
                to += static_cast<char>(c);
            } else if (size_t n = utf8_sequence_length(bytes.substr(i)); n != 0) {
                to.append(bytes.data() + i, n);
                i += n;
                // i already stands after the sequence; the increment below would skip a byte.
                continue;
            } else {
                to += "\xEF\xBF\xBD";
            }
        }
        i++;
    }
}

std::string escaped(std::string_view bytes, PageCharset charset)
{
    std::string to;
    append_escaped(to, bytes, charset);
    return to;
}

void append_number(std::string& to, unsigned long long number)
{
    char digits[24];
    to.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}
