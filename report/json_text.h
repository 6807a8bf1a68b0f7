// JSON text for the records of -j, as pure functions over bytes.
//
// A name, word or line is bytes of no known encoding.  One that is
// well-formed UTF-8 becomes a JSON string, with every control character
// (U+0000 to U+001F, U+007F and U+0080 to U+009F) escaped, besides the
// quote and the backslash; any other becomes an object
// {"bytes":"BASE64"} of its bytes in the standard base64 alphabet with
// padding (RFC 4648), so that no byte is lost or replaced.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Whether bytes are well-formed UTF-8 (RFC 3629, the Unicode standard's
// Table 3-7): no overlong form, no surrogate (U+D800 to U+DFFF), nothing
// above U+10FFFF, no sequence cut short.  The empty text is.
bool is_utf8(std::string_view bytes);

// The most bytes put_json_value writes for n bytes.
constexpr size_t json_value_room(size_t n)
{
    return 6 * n + 12;
}

// Puts the JSON value of bytes at p (which has json_value_room(size)
// bytes) and returns its end.
char* put_json_value(char* p, std::string_view bytes);

// Puts the escaped form of bytes at p (six bytes for each at most) and
// returns its end: the inside of a JSON string, without its quotes.  For
// bytes that is_utf8 and that end where a character ends, so that a long
// text can be put a slice at a time.
char* put_escaped_utf8(char* p, std::string_view bytes);

// The same, appended to a string.
void append_json_value(std::string& to, std::string_view bytes);

// Puts the base64 form of bytes at p, 4 bytes for every 3 begun, and
// returns its end.
char* put_base64(char* p, std::string_view bytes);
