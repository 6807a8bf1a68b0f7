// The source scanner: reads an input file and finds every occurrence of a
// search word in it.
//
// Threads: a FileScanner holds the whole state of one scan (reader, line
// count, the line copy being shared); each thread has its own.  The word
// table it looks words up in is read-only.  The occurrences it finds are
// recorded into the words' lists by one thread only (record_occurrences).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "index/word_index.h"
#include "index/word_table.h"
#include "text/textio.h"
#include "scan/classify.h"
#include "scan/file_words.h"

// One occurrence of a search word, before it is recorded.
struct Occurrence {
    // The word's entry; with -a, where the scan cannot know the entry, its
    // number among the file's words (FileWords).  One or the other, so
    // that an occurrence stays four words.
    union {
        WordEntry* entry;
        uint64_t word;
    };
    uint64_t line;
    const LineText* text;  // null unless lines are kept
    uint64_t column;  // the word's first byte in its line, from 1; 0 unless columns are kept
};

// How a scanner reads and classifies its text.  The defaults are the
// fastest; the tests try every classifier form and small read buffers.
struct ScanMethod {
    classify_fn classify = classify_blocks;
    size_t read_buffer = TextReader::default_size;  // the reader's first size
    // When set, read_buffer bytes and the slack, the caller's, which the
    // reader never grows past (a longer line gives TOO_LONG).
    char* buffer = nullptr;
    // Unix text (-u): CR and Ctrl-Z are separators like any other, and a
    // CR before a newline is no part of a kept line.
    TextMode text = TextMode::dos;
};

class FileScanner {
public:
    // Copies the lines of what it finds when the index keeps lines, and
    // gives their columns when it keeps columns.  When the index collects
    // the vocabulary (-a), every word is a search word but those of the
    // table, the stop list, and the scanner numbers them in its
    // FileWords.
    explicit FileScanner(const WordTable& table, ScanMethod method = {});

    // Starts scanning the open descriptor fd, which the scanner takes over.
    void start(int fd);

    // Reads and scans the next piece of the file, appending what it finds
    // to found in file order.  LINE: a piece was scanned; END: the file is
    // done; ERROR: a read failed.
    TextReader::Result scan_next(std::vector<Occurrence>& found);

    // Lines read so far: on ERROR, the lines before the failed read.
    uint64_t lines() const { return lines_; }

    // On ERROR, the errno of the failed read.
    int read_error() const { return reader_.error(); }

    // With -a, the file's words so far, which the occurrences number.
    FileWords& words() { return words_; }

private:
    void scan_text(const char* text, size_t size, std::vector<Occurrence>& found);
    template <bool Fold>
    void scan_runs(const char* text, size_t size, std::vector<Occurrence>& found);
    template <bool Fold>
    void scan_all_words(const char* text, size_t size, std::vector<Occurrence>& found);
    void found_at(std::vector<Occurrence>& found, WordEntry* entry, uint32_t word,
        const char* text, size_t size, size_t start, size_t len, uint64_t newlines);
    const LineText* line_text(
        const char* text, size_t size, size_t start, size_t end, uint64_t line);
    uint64_t column_of(const char* text, size_t start, uint64_t line);

    const WordTable& table_;
    FirstBytes first_bytes_;  // the first bytes of the table's words
    classify_fn classify_;
    const WordBytes word_bytes_;  // the run's rules, when the scanner was made
    const bool keep_lines_;  // the index's, when the scanner was made
    const bool keep_columns_;  // the same
    const bool all_words_;  // the same: every word but the table's (-a)
    FileWords words_;
    TextReader reader_;
    uint64_t lines_ = 0;
    // The copy of the latest line that had an occurrence, shared by the
    // other occurrences on that line.
    uint64_t copied_line_ = 0;
    const LineText* line_copy_ = nullptr;
    // Where the latest line that had an occurrence begins in the text, when
    // columns are kept.
    uint64_t begun_line_ = 0;
    size_t line_begin_ = 0;
};

// Appends the occurrences found in the file with index file to their
// words' lists; with -a, words are the file's words that they number,
// resolved first.
void record_occurrences(const std::vector<Occurrence>& found, uint32_t file, FileWords& words);

// Scans the file named name, the file with index file, on this thread and
// records what it finds.  Ends the run when the file cannot be opened or a
// read fails.
void scan_file(FileScanner& scanner, const char* name, uint32_t file);
