// For tests and fuzzers: the text-mode reading done by hand.  DOS text:
// Ctrl-Z ends the text, every CR byte goes, "\n" ends a line; a last line
// without a newline still counts, an empty one after the last newline does
// not.  Unix text: a UTF-8 byte-order mark at the start goes, "\n" ends a
// line, a CR before it is no part of the line, every other byte stays.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> reference_lines(const std::string& bytes, bool unix_text = false)
{
    std::string text;
    if (!unix_text) {
        text = bytes.substr(0, bytes.find('\x1A'));
        std::erase(text, '\r');
    } else {
        text = bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
    }
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos)
            nl = text.size();
        size_t end = nl;
        if (unix_text && nl < text.size() && end > at && text[end - 1] == '\r')
            end--;
        lines.push_back(text.substr(at, end - at));
        at = nl + 1;
    }
    return lines;
}
