#include "report/json_text.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace {

// What a byte asks of the string writer: copied as it is, escaped, or
// the start of a character of two to four bytes, to be checked.
enum ByteKind : uint8_t { plain, escaped, multibyte };

constexpr std::array<uint8_t, 256> byte_kinds = [] {
    std::array<uint8_t, 256> kinds{};
    for (int c = 0; c < 256; c++)
        kinds[c] = c < 0x20 || c == '"' || c == '\\' || c == 0x7F ? escaped
            : c >= 0x80                                           ? multibyte
                                                                  : plain;
    return kinds;
}();

// The length of the well-formed character of more than one byte at p,
// with n bytes left from p; 0 when it is none.
size_t multibyte_length(const unsigned char* p, size_t n)
{
    const unsigned char c = p[0];
    auto continues = [&](size_t i, unsigned char low, unsigned char high) {
        return i < n && p[i] >= low && p[i] <= high;
    };
    if (c >= 0xC2 && c <= 0xDF)
        return continues(1, 0x80, 0xBF) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        // E0 needs A0 and above (no overlong form), ED at most 9F (no surrogate).
        const unsigned char low = c == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = c == 0xED ? 0x9F : 0xBF;
        return continues(1, low, high) && continues(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // F0 needs 90 and above, F4 at most 8F (U+10FFFF).
        const unsigned char low = c == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = c == 0xF4 ? 0x8F : 0xBF;
        return continues(1, low, high) && continues(2, 0x80, 0xBF) && continues(3, 0x80, 0xBF) ? 4
                                                                                               : 0;
    }
    return 0;
}

constexpr char hex_digits[] = "0123456789abcdef";

char* put_escape(char* p, unsigned code)
{
    char short_form = 0;
    switch (code) {
    case '"':
        short_form = '"';
        break;
    case '\\':
        short_form = '\\';
        break;
    case '\b':
        short_form = 'b';
        break;
    case '\f':
        short_form = 'f';
        break;
    case '\n':
        short_form = 'n';
        break;
    case '\r':
        short_form = 'r';
        break;
    case '\t':
        short_form = 't';
        break;
    default:
        break;
    }
    *p++ = '\\';
    if (short_form != 0) {
        *p++ = short_form;
        return p;
    }
    memcpy(p, "u00", 3);
    p[3] = hex_digits[code >> 4];
    p[4] = hex_digits[code & 0xF];
    return p + 5;
}

// Puts the escaped bytes at p and returns their end, or null when the
// bytes are no well-formed UTF-8 (having written some of them).
char* put_string_body(char* p, std::string_view bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        // The plain run first, in one copy.
        size_t run = i;
        while (run < n && byte_kinds[s[run]] == plain)
            run++;
        memcpy(p, s + i, run - i);
        p += run - i;
        i = run;
        if (i == n)
            break;
        if (byte_kinds[s[i]] == escaped) {
            p = put_escape(p, s[i]);
            i++;
            continue;
        }
        const size_t length = multibyte_length(s + i, n - i);
        if (length == 0)
            return nullptr;
        // C2 80 to C2 9F: the C1 control characters.
        if (length == 2 && s[i] == 0xC2 && s[i + 1] <= 0x9F) {
            p = put_escape(p, s[i + 1]);
        } else {
            memcpy(p, s + i, length);
            p += length;
        }
        i += length;
    }
    return p;
}

// The JSON string of bytes at p, or null as above.
char* put_json_string(char* p, std::string_view bytes)
{
    *p++ = '"';
    p = put_string_body(p, bytes);
    if (p == nullptr)
        return nullptr;
    *p++ = '"';
    return p;
}

constexpr char base64_digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

bool is_utf8(std::string_view bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        if (s[i] < 0x80) {
            i++;
            continue;
        }
        const size_t length = multibyte_length(s + i, n - i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

char* put_base64(char* p, std::string_view bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const uint32_t v = uint32_t{s[i]} << 16 | uint32_t{s[i + 1]} << 8 | s[i + 2];
        p[0] = base64_digits[v >> 18];
        p[1] = base64_digits[(v >> 12) & 0x3F];
        p[2] = base64_digits[(v >> 6) & 0x3F];
        p[3] = base64_digits[v & 0x3F];
        p += 4;
    }
    if (i < n) {
        const bool two = i + 1 < n;
        const uint32_t v = uint32_t{s[i]} << 16 | (two ? uint32_t{s[i + 1]} << 8 : 0);
        p[0] = base64_digits[v >> 18];
        p[1] = base64_digits[(v >> 12) & 0x3F];
        p[2] = two ? base64_digits[(v >> 6) & 0x3F] : '=';
        p[3] = '=';
        p += 4;
    }
    return p;
}

char* put_escaped_utf8(char* p, std::string_view bytes)
{
    char* end = put_string_body(p, bytes);
    assert(end != nullptr && "the escaped bytes are UTF-8");
    return end;
}

char* put_json_value(char* p, std::string_view bytes)
{
    if (char* end = put_json_string(p, bytes))
        return end;
    // Written over what the string had begun.
    constexpr std::string_view open = "{\"bytes\":\"";
    memcpy(p, open.data(), open.size());
    p = put_base64(p + open.size(), bytes);
    memcpy(p, "\"}", 2);
    return p + 2;
}

void append_json_value(std::string& to, std::string_view bytes)
{
    const size_t at = to.size();
    to.resize(at + json_value_room(bytes.size()));
    char* end = put_json_value(to.data() + at, bytes);
    to.resize(end - to.data());
}
