// The search pattern of a tag, read as vim reads one when it jumps to a
// tag: with 'nomagic' and case counting.  "^" at the pattern's start ties
// it to the line's start, "$" at its end to the line's end; every other
// byte stands for itself ("$" and "^" too, elsewhere).  Escapes: "\\" is a
// backslash, "\/" a slash, "\?" in ?...? the delimiter, "\^" and "\$" the
// bytes themselves.  Any other escape is an atom of vim's regular
// expressions (as "\." or "\s"), which no ctags writes and kovra does not
// read: such a pattern is refused.
//
// A pattern is kept as a PatternKey: its length, its first bytes and a
// 64-bit hash of its bytes, so that the patterns of a tags file of a
// gigabyte are held in a few dozen bytes each.  A pattern tied to neither
// end keeps its bytes, since it may match anywhere in a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tags/tag_line.h"

struct TagPattern {
    bool at_start = false;  // "^": from the line's first byte
    bool at_end = false;  // "$": up to its last byte
    std::string text;  // the bytes the line must hold there, unescaped
};

// The pattern raw stands for; none when it holds an escape kovra does not
// read.
std::optional<TagPattern> read_tag_pattern(const RawPattern& raw);
// The same into p, whose text's memory is used again; false for none.
bool read_tag_pattern(const RawPattern& raw, TagPattern& p);

// Whether line (without its newline) holds a match of p.
bool pattern_matches(const TagPattern& p, std::string_view line);

// The 64-bit hash that PatternKey keeps of a pattern's bytes.
uint64_t pattern_hash(std::string_view bytes);

// A pattern in a few words (see above).
struct PatternKey {
    uint64_t hash = 0;
    uint64_t head = 0;  // the first min(length, 8) bytes, the rest zero
    uint32_t length = 0;
    bool at_start = false;
    bool at_end = false;
    // The bytes, for a pattern tied to neither end: lasting memory, or
    // null.
    const char* anywhere = nullptr;
};

// The key of p; its bytes, for a pattern tied to neither end, are copied
// into lasting memory.
PatternKey pattern_key(const TagPattern& p);

// Whether line (without its newline) holds a match of the pattern of key:
// as pattern_matches, but for a collision of the hash, whose chance is
// about one in 2^64.
bool key_matches(const PatternKey& key, std::string_view line);
