// For tests and the fuzzer: what a scan of given bytes finds, once from a
// FileScanner and once from a plain reading of the rules (the lines of
// reference_lines_for_tests.h, the words of reference_words_for_tests.h),
// in one form that the two are compared in.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "text/capture_for_tests.h"
#include "text/reference_lines_for_tests.h"
#include "scan/reference_words_for_tests.h"
#include "scan/scanner.h"

struct ScanResult {
    using Found = std::tuple<std::string, uint64_t, std::string>;  // word, line, text
    std::vector<Found> found;  // the text is empty unless lines are kept
    uint64_t lines = 0;
    bool read_to_end = true;

    bool operator==(const ScanResult&) const = default;
};

// Line by line, word by word: each word of a line that is_search_word
// takes, with the line's number, and its text when keep is set; extra is
// the punctuation that -w adds.
template <typename F>
ScanResult reference_scan(const std::string& bytes, F is_search_word, bool keep,
    TextMode text = TextMode::dos, const std::string& extra = "")
{
    ScanResult scan;
    for (const std::string& line : reference_lines(bytes, text == TextMode::unix_text)) {
        scan.lines++;
        for (const std::string& w : reference_words(line, extra))
            if (is_search_word(w))
                scan.found.emplace_back(w, scan.lines, keep ? line : "");
    }
    return scan;
}

// What scanner finds in a file holding bytes, read to its end.
inline ScanResult scanner_scan(FileScanner& scanner, const std::string& bytes)
{
    scanner.start(file_holding(bytes));
    std::vector<Occurrence> all;
    TextReader::Result result;
    while ((result = scanner.scan_next(all)) == TextReader::LINE) { }
    ScanResult scan;
    for (const Occurrence& o : all)
        scan.found.emplace_back(std::string(o.entry->word, o.entry->word_len), o.line,
            o.text != nullptr ? std::string(o.text->bytes, o.text->size) : "");
    scan.lines = scanner.lines();
    scan.read_to_end = result == TextReader::END;
    return scan;
}

// The ways a scanner can work on this machine: every classifier form it
// runs, each with read buffers from one byte, where every line outgrows
// the buffer, to the default, reading text of the given mode.
struct NamedScanMethod {
    std::string name;
    ScanMethod method;
};

inline std::vector<NamedScanMethod> every_scan_method(TextMode text = TextMode::dos)
{
    std::vector<NamedScanMethod> methods;
    for (const ClassifyForm& form : classify_forms) {
        if (form.fn == nullptr)
            continue;
        for (size_t size :
            {size_t{1}, size_t{7}, size_t{64}, size_t{4096}, TextReader::default_size})
            methods.push_back({std::string(form.name) + ", buffer " + std::to_string(size) +
                    (text == TextMode::unix_text ? ", Unix text" : ""),
                {.classify = form.fn, .read_buffer = size, .text = text}});
    }
    return methods;
}
