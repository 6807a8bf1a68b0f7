// One line of a tags file, the format ctags writes and vim reads, cut into
// its parts: a pure function over the line's bytes.
//
//   NAME<Tab>FILE<Tab>ADDRESS;"<Tab>FIELD<Tab>FIELD...
//   NAME<Tab>FILE<Tab>ADDRESS            (the old format, without fields)
//
// The address is a line number, or a search pattern /.../ (?...? searches
// backward), or a line number followed by ";" and a pattern (ctags'
// --excmd=combine); a pattern may hold tabs.  A field is KIND alone or
// NAME:VALUE; of them only "line:N" is read, the line ctags saw the name
// on.  Lines that begin with "!_TAG_" say things about the file (sorted
// or not, the program that wrote it) and hold no tag.
#pragma once

#include <cstdint>
#include <string_view>

// A search pattern as the tags file writes it: the bytes between its
// delimiters, still escaped.
struct RawPattern {
    std::string_view bytes;
    char delimiter = '/';  // '/' or '?'
};

struct TagLine {
    enum Kind : uint8_t {
        tag,  // a tag: name, file and an address
        header,  // a "!_TAG_" line
        not_a_tag,  // fewer than three fields, an empty name or file, or a NUL byte
        bad_address,  // the address is no line number and no search pattern
    };
    Kind kind = not_a_tag;
    std::string_view name;
    std::string_view file;
    // The line the address names: its number, or else the line: field; 0
    // when it gives none (a pattern alone says where).
    uint64_t line = 0;
    // The pattern of the address, when it has one (bytes empty when not).
    bool has_pattern = false;
    RawPattern pattern;
};

// Cuts line (without its newline; a CR before it is dropped) into a tag.
TagLine parse_tag_line(std::string_view line);
