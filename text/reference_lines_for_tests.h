// For tests and fuzzers: the DOS text-mode reading done by hand.  Ctrl-Z
// ends the text, every CR byte goes, "\n" ends a line; a last line without
// a newline still counts, an empty one after the last newline does not.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> reference_lines(const std::string& bytes)
{
    std::string text = bytes.substr(0, bytes.find('\x1A'));
    std::erase(text, '\r');
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos)
            nl = text.size();
        lines.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return lines;
}
