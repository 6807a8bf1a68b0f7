// UTF-8 and the Unicode identifier properties that the -eUTF-8 word rule
// reads: a word is a default identifier of UAX #31, an XID_Start
// character or "_", then XID_Continue characters.  The property tables
// are generated (words/make_xid_tables.sh) and name their Unicode version.
#pragma once

#include <cstddef>
#include <cstdint>

// The length of the well-formed UTF-8 sequence at p (1 to 4 bytes, at most
// avail), with its code point in cp; 0 when the bytes there are no such
// sequence (a stray continuation byte, an overlong form, a surrogate, a
// value above U+10FFFF, or a sequence cut by avail).
size_t utf8_sequence(const char* p, size_t avail, uint32_t& cp);

bool is_xid_start(uint32_t cp);
bool is_xid_continue(uint32_t cp);

