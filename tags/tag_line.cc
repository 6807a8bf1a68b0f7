#include "tags/tag_line.h"

#include <limits>

namespace {

// A decimal number that fills text, at least 1 and below 2^62 (the index
// keeps a flag in a line's cell above that); 0 for anything else.
uint64_t line_number(std::string_view text)
{
    if (text.empty() || text.size() > 18)
        return 0;
    uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    return n;
}

// The length of the pattern that begins at text[0] (its delimiter) up to
// and with its closing delimiter; 0 when it is not closed.  A backslash
// takes the byte after it along, so "\/" does not close "/.../".
size_t pattern_length(std::string_view text)
{
    const char delimiter = text[0];
    for (size_t i = 1; i < text.size(); i++) {
        if (text[i] == '\\')
            i++;
        else if (text[i] == delimiter)
            return i + 1;
    }
    return 0;
}

// The line: field among the tab-separated fields, 0 when there is none.
uint64_t line_field(std::string_view fields)
{
    while (!fields.empty()) {
        size_t tab = fields.find('\t');
        std::string_view field = fields.substr(0, tab);
        if (field.starts_with("line:"))
            return line_number(field.substr(5));
        if (tab == std::string_view::npos)
            break;
        fields.remove_prefix(tab + 1);
    }
    return 0;
}

}  // namespace

TagLine parse_tag_line(std::string_view line)
{
    TagLine t;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.starts_with("!_TAG_")) {
        t.kind = TagLine::header;
        return t;
    }
    if (line.find('\0') != std::string_view::npos)
        return t;
    const size_t tab1 = line.find('\t');
    if (tab1 == std::string_view::npos || tab1 == 0)
        return t;
    const size_t tab2 = line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos || tab2 == tab1 + 1)
        return t;
    t.name = line.substr(0, tab1);
    t.file = line.substr(tab1 + 1, tab2 - tab1 - 1);
    std::string_view address = line.substr(tab2 + 1);
    t.kind = TagLine::bad_address;
    if (address.empty())
        return t;
    // A line number first, alone or before ";" and a pattern.
    size_t digits = 0;
    while (digits < address.size() && address[digits] >= '0' && address[digits] <= '9')
        digits++;
    if (digits > 0) {
        t.line = line_number(address.substr(0, digits));
        if (t.line == 0)
            return t;
        address.remove_prefix(digits);
        if (address.starts_with(";/") || address.starts_with(";?"))
            address.remove_prefix(1);
    }
    if (address.starts_with("/") || address.starts_with("?")) {
        const size_t length = pattern_length(address);
        if (length == 0)
            return t;
        t.has_pattern = true;
        t.pattern = {address.substr(1, length - 2), address[0]};
        address.remove_prefix(length);
    } else if (digits == 0) {
        return t;
    }
    // What follows the address: nothing, or ;" and the fields.
    if (address.starts_with(";\"")) {
        address.remove_prefix(2);
        if (!address.empty() && address[0] != '\t')
            return t;
        if (t.line == 0 && !address.empty())
            t.line = line_field(address.substr(1));
    } else if (!address.empty()) {
        return t;
    }
    t.kind = TagLine::tag;
    return t;
}
