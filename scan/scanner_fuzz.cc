// libFuzzer target: the whole scanner (text-mode reading, the word masks,
// the word table) against a plain reading of the rules.  The first line of
// the input names the search words, separated by spaces; the rest is the
// file scanned.  Every occurrence (word, line number, and the line's text
// when lines are kept) must be the one a line-by-line, byte-at-a-time
// reading finds, and the line count must match.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "index/word_index.h"
#include "index/word_table.h"
#include "scan/scanner.h"

#include "platform/capture_for_tests.h"
#include "platform/reference_lines_for_tests.h"
#include "scan/reference_words_for_tests.h"

namespace {

using Found = std::tuple<std::string, uint64_t, std::string>;  // word, line, text

std::set<std::string> search_words(const std::string& first_line)
{
    std::set<std::string> words;
    size_t at = 0;
    while (at <= first_line.size()) {
        size_t space = std::min(first_line.find(' ', at), first_line.size());
        // The command line cannot hold a NUL byte: a word ends there.
        std::string word = first_line.substr(at, space - at).c_str();
        if (!word.empty())
            words.insert(word);
        at = space + 1;
    }
    return words;
}

std::vector<Found> reference_scan(
    const std::string& bytes, const std::set<std::string>& words, bool keep, uint64_t& lines)
{
    std::vector<Found> found;
    lines = 0;
    for (const std::string& line : reference_lines(bytes)) {
        lines++;
        for (const std::string& w : reference_words(line))
            if (words.count(w) == 1)
                found.emplace_back(w, lines, keep ? line : "");
    }
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // Kept lines are never freed: keep them in one run of eight.
    bool keep = (data[0] & 7) == 0;
    std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    size_t nl = std::min(input.find('\n'), input.size());
    std::set<std::string> words = search_words(input.substr(0, nl));
    std::string bytes = input.substr(std::min(nl + 1, input.size()));

    create_word_index();
    for (const std::string& w : words)
        add_search_word(w.c_str());
    WordTable table;
    table.build();
    set_keep_line_texts(keep);
    FileScanner scanner(table);
    int fd = file_holding(bytes);
    scanner.start(fd);
    std::vector<Occurrence> all;
    TextReader::Result result;
    while ((result = scanner.scan_next(all)) == TextReader::LINE) { }
    std::vector<Found> got;
    for (const Occurrence& o : all)
        got.emplace_back(std::string(o.entry->word, o.entry->word_len), o.line,
            o.text != nullptr ? std::string(o.text->bytes, o.text->size) : "");
    uint64_t lines = 0;
    if (result != TextReader::END || got != reference_scan(bytes, words, keep, lines) ||
        scanner.lines() != lines)
        abort();
    destroy_word_index();
    return 0;
}
