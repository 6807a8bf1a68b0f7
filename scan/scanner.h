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
#include <memory>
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

// Where a scanner hands the occurrences it finds, in file order: take
// gets a batch of them whenever its batch is full and at the end of every
// piece, so that a line of any length holds no more than a batch at once.
struct OccurrenceSink {
    void (*take)(void* context, const Occurrence* items, size_t count);
    void* context;
};

// Where a line's copy (-m) is made: take gives room for a LineText of
// size bytes, which the scanner fills.  Lasting memory when null.
struct LineCopies {
    LineText* (*take)(void* context, size_t size) = nullptr;
    void* context = nullptr;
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
    LineCopies copies = {};
    // When set, room for batch_room occurrences, the caller's.
    Occurrence* batch = nullptr;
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

    // Reads and scans the next piece of the file and hands what it finds
    // to sink.  LINE: a piece was scanned; END: the file is done; ERROR: a
    // read failed.
    TextReader::Result scan_next(const OccurrenceSink& sink);
    // The same, appending what it finds to found.
    TextReader::Result scan_next(std::vector<Occurrence>& found);

    // A batch: handed on once it holds batch_full occurrences (32 bytes
    // each), with room for the at most 32 runs of the block that filled it.
    static constexpr size_t batch_full = 1024;
    static constexpr size_t batch_room = batch_full + 32;

    // Lines read so far: on ERROR, the lines before the failed read.
    uint64_t lines() const { return lines_; }
    // The file's bytes read so far.
    uint64_t bytes_read() const { return reader_.bytes_read(); }

    // On ERROR, the errno of the failed read.
    int read_error() const { return reader_.error(); }

    // With -a, the file's words so far, which the occurrences number.
    FileWords& words() { return words_; }

private:
    // The one loop over a piece's runs, with what it does with a run
    // (search words, or with -a every word) as Runs (scanner.cc).
    template <typename Runs>
    void scan_runs(const char* text, size_t size, const OccurrenceSink& sink, Runs runs);
    // Whether the loop takes the processor's bit instructions with the
    // classifier classify: with the AVX2 form, where the processor has them.
    static bool takes_bit_instructions(classify_fn classify);
    void found_at(WordEntry* entry, uint32_t word, const char* text, size_t size, size_t start,
        size_t len, uint64_t newlines);
    void hand_on_when_full(const OccurrenceSink& sink);
    const LineText* line_text(
        const char* text, size_t size, size_t start, size_t end, uint64_t line);
    uint64_t column_of(const char* text, size_t start, uint64_t line);

    const WordTable& table_;
    FirstBytes first_bytes_;  // the first bytes of the table's words
    classify_fn classify_;
    const bool bit_instructions_;  // takes_bit_instructions(classify_)
    const WordBytes word_bytes_;  // the run's rules, when the scanner was made
    const bool keep_lines_;  // the index's, when the scanner was made
    const bool keep_columns_;  // the same
    const bool all_words_;  // the same: every word but the table's (-a)
    FileWords words_;
    const LineCopies copies_;
    std::unique_ptr<Occurrence[]> own_batch_;  // when the method gives none
    Occurrence* const batch_;
    size_t batch_used_ = 0;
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

// Appends the count occurrences at items, found in the file with index
// file, to their words' lists; with -a, words are the file's words that
// they number, resolved first.
void record_occurrences(const Occurrence* items, size_t count, uint32_t file, FileWords& words);

// Scans the open fd to its end, or to a failed read (ERROR), and records
// what it finds as the file with index file: a batch of occurrences at a
// time, however long its lines.
TextReader::Result scan_and_record(FileScanner& scanner, int fd, uint32_t file);

// Scans the file named name, the file with index file, on this thread and
// records what it finds.  Ends the run when the file cannot be opened or a
// read fails.
void scan_file(FileScanner& scanner, const char* name, uint32_t file);
