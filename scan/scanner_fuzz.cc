// libFuzzer target: the whole scanner (text-mode reading, the word masks,
// the word table) against a plain reading of the rules.  The first byte
// picks whether lines are kept and the read buffer's size; the first line
// after it names the search words, separated by spaces; the rest is the
// file scanned.  With every classifier form this machine runs, every
// occurrence (word, line number, and the line's text when lines are kept)
// must be the one a line-by-line, byte-at-a-time reading finds, and the
// line count must match.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "index/word_index.h"
#include "scan/scanner.h"

#include "scan/reference_scan_for_tests.h"

namespace {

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // Kept lines are never freed: keep them in one run of eight.
    bool keep = (data[0] & 7) == 0;
    const size_t buffer_sizes[] = {1, 7, 64, 4096, TextReader::default_size};
    size_t buffer_size = buffer_sizes[(data[0] >> 3) % std::size(buffer_sizes)];
    const TextMode text = (data[0] >> 3) / std::size(buffer_sizes) % 2 != 0 ? TextMode::unix_text
                                                                            : TextMode::dos;
    std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    size_t nl = std::min(input.find('\n'), input.size());
    std::set<std::string> words = search_words(input.substr(0, nl));
    std::string bytes = input.substr(std::min(nl + 1, input.size()));

    WordIndex index;
    for (const std::string& w : words)
        index.add_search_word(w.c_str());
    const WordRules rules;
    const WordSearch search{.table = index.build_table(rules),
        .rules = rules,
        .index = index,
        .cells = {.line_texts = keep}};
    ScanResult want = reference_scan(
        bytes, [&](const std::string& w) { return words.count(w) == 1; }, keep, text);
    for (const ClassifyForm& form : classify_forms) {
        if (form.fn == nullptr)
            continue;
        FileScanner scanner(search, {.classify = form.fn, .read_buffer = buffer_size, .text = text});
        if (scanner_scan(scanner, bytes) != want)
            abort();
    }
    return 0;
}
