// Bytes of names and texts made safe for a page: pure functions over
// bytes, which the site's pages are written with.
//
// Every byte that could end a text or begin markup in one (& < >) becomes
// a character reference: the escaped bytes are element text, and no
// input byte is ever put in an attribute (or a URL).  Control bytes become the visible
// control pictures (U+2400 to U+2421): a NUL, an escape or a carriage
// return changes nothing in a page.  What is left is passed on as the
// page's character set reads it: for UTF-8 pages, bytes that are no UTF-8
// become U+FFFD one by one; Shift_JIS pages take them as they are, since
// no Shift_JIS second byte is one of the bytes escaped above.
//
// No name or text of the input goes into a URL: the site's links are made
// of page numbers and line numbers alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The character set of a site's pages: UTF-8, or Shift_JIS where the
// texts are read as Shift_JIS (-eSJIS).
enum class PageCharset : unsigned char { utf8, shift_jis };

// How a page names its character set in its <meta>.
std::string_view charset_name(PageCharset charset);

// Appends bytes, escaped, to to.
void append_escaped(std::string& to, std::string_view bytes, PageCharset charset);

// The same, and returns it.
std::string escaped(std::string_view bytes, PageCharset charset);

// The length of the UTF-8 sequence that begins bytes (the shortest form,
// no surrogate, at most U+10FFFF), or 0 when none does.
size_t utf8_sequence_length(std::string_view bytes);

// Appends number in decimal.
void append_number(std::string& to, unsigned long long number);
