// For tests and the fuzzer: the word rule read byte at a time, written
// from the literal ASCII ranges and not from the scanner's class table,
// so that a wrong entry in that table shows as a disagreement.
#pragma once

#include <string>
#include <vector>

// extra: the punctuation that -w adds.
inline bool reference_word_char(char c, const std::string& extra = "")
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
        (c != '\0' && extra.find(c) != std::string::npos);
}

inline bool reference_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Blank bytes between response-file names: 0x01 to 0x20 but the newline.
inline bool reference_blank(char c)
{
    unsigned char b = static_cast<unsigned char>(c);
    return b >= 0x01 && b <= 0x20 && b != '\n';
}

inline std::vector<std::string> reference_words(
    const std::string& line, const std::string& extra = "")
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        if (!reference_word_char(line[i], extra)) {
            i++;
            continue;
        }
        size_t start = i;
        while (i < line.size() && reference_word_char(line[i], extra))
            i++;
        if (!reference_digit(line[start]))
            words.push_back(line.substr(start, i - start));
    }
    return words;
}
