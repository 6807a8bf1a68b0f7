// libFuzzer target: the JSON values of -j.  The input is any bytes.  Its
// value is read back by a plain reader written here from RFC 8259 and RFC
// 4648 (every escape JSON has, base64 with padding), which must give the
// bytes again; a string may hold no control character unescaped; the
// bytes are UTF-8 exactly when a reference written from the rule (a
// sequence's length from its first byte, the shortest form, no surrogate,
// nothing past U+10FFFF) says so; the value keeps within its room; and
// the escaped text put a piece at a time, cut where characters begin, is
// the string's inside.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "report/json_text.h"
#include "report/utf8_rule_for_tests.h"

namespace {

void check(bool ok)
{
    if (!ok)
        abort();
}

void append_utf8(std::string& to, uint32_t code)
{
    if (code < 0x80) {
        to += static_cast<char>(code);
    } else if (code < 0x800) {
        to += static_cast<char>(0xC0 | code >> 6);
        to += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        to += static_cast<char>(0xE0 | code >> 12);
        to += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        to += static_cast<char>(0x80 | (code & 0x3F));
    }
}

int hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    check(false);
    return 0;
}

// The bytes of the inside of a JSON string (no surrogate pairs: the
// values hold no escape above U+009F); a raw control character is no
// JSON, nor is any C1 control or DEL that the values promise to escape.
std::string read_string_inside(std::string_view json)
{
    std::string bytes;
    for (size_t i = 0; i < json.size(); i++) {
        const auto c = static_cast<unsigned char>(json[i]);
        check(c >= 0x20 && c != 0x7F && c != '"');
        check(
            !(c == 0xC2 && i + 1 < json.size() && static_cast<unsigned char>(json[i + 1]) <= 0x9F));
        if (c != '\\') {
            bytes += json[i];
            continue;
        }
        check(i + 1 < json.size());
        const char e = json[++i];
        switch (e) {
        case '"':
            bytes += '"';
            break;
        case '\\':
            bytes += '\\';
            break;
        case '/':
            bytes += '/';
            break;
        case 'b':
            bytes += '\b';
            break;
        case 'f':
            bytes += '\f';
            break;
        case 'n':
            bytes += '\n';
            break;
        case 'r':
            bytes += '\r';
            break;
        case 't':
            bytes += '\t';
            break;
        case 'u': {
            check(i + 4 < json.size());
            uint32_t code = 0;
            for (int k = 1; k <= 4; k++)
                code = code << 4 | hex(json[i + k]);
            i += 4;
            check(code < 0xD800 || code > 0xDFFF);
            append_utf8(bytes, code);
            break;
        }
        default:
            check(false);
        }
    }
    return bytes;
}

std::string read_base64(std::string_view text)
{
    const std::string_view digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    check(text.size() % 4 == 0);
    std::string bytes;
    for (size_t i = 0; i < text.size(); i += 4) {
        uint32_t v = 0;
        int pad = 0;
        for (int k = 0; k < 4; k++) {
            const char c = text[i + k];
            if (c == '=') {
                // Only at the end, and at most two.
                check(i + 4 == text.size() && k >= 2);
                pad++;
                v <<= 6;
                continue;
            }
            check(pad == 0);
            const size_t at = digits.find(c);
            check(at != std::string_view::npos);
            v = v << 6 | static_cast<uint32_t>(at);
        }
        bytes += static_cast<char>(v >> 16);
        if (pad < 2)
            bytes += static_cast<char>((v >> 8) & 0xFF);
        if (pad < 1)
            bytes += static_cast<char>(v & 0xFF);
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool utf8 = utf8_by_the_rule(bytes);
    check(is_utf8(bytes) == utf8);
    std::string value;
    append_json_value(value, bytes);
    check(value.size() <= json_value_room(size));
    const std::string_view open = "{\"bytes\":\"";
    if (!utf8) {
        check(value.size() >= open.size() + 2 && value.substr(0, open.size()) == open &&
            value.substr(value.size() - 2) == "\"}");
        check(read_base64(std::string_view(value).substr(
                  open.size(), value.size() - open.size() - 2)) == bytes);
        return 0;
    }
    check(value.size() >= 2 && value.front() == '"' && value.back() == '"');
    const std::string_view inside = std::string_view(value).substr(1, value.size() - 2);
    check(read_string_inside(inside) == bytes);
    // A piece at a time, cut where a character begins, every few bytes.
    std::string pieces(json_value_room(size), '\0');
    char* p = pieces.data();
    for (size_t at = 0; at < size;) {
        size_t n = std::min<size_t>(1 + data[at] % 7, size - at);
        while (at + n < size && (data[at + n] & 0xC0) == 0x80)
            n++;
        p = put_escaped_utf8(p, bytes.substr(at, n));
        at += n;
    }
    check(std::string_view(pieces.data(), p - pieces.data()) == inside);
    return 0;
}
