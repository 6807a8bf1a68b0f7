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
#include "tags/definitions.h"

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

// What the scanners look for and keep, handed down by the driver, and the
// index the merge records what they found into.
struct WordSearch {
    const WordTable& table;  // the search words; with all_words, the stop list
    const WordRules& rules;  // the run's word rules, the table's too
    // Where record_occurrences records, on the merging thread alone;
    // scanners never touch it.
    WordIndex& index;
    // What every occurrence keeps (the index's layout): its line's copy,
    // its column.
    CellLayout cells;
    // -a: every word is a search word but those of the table, and the
    // scanner numbers them in its FileWords.
    bool all_words = false;
    // -t: the definitions the tags files name, by file; an occurrence that
    // is one gets definition_flag in its line.  The scan of a file writes
    // that file's alone (definitions.h).
    Definitions* definitions = nullptr;
};

class FileScanner {
public:
    // Copies the lines of what it finds when search keeps lines, and gives
    // their columns when it keeps columns.
    explicit FileScanner(const WordSearch& search, ScanMethod method = {});

    // Starts scanning the open descriptor fd, which the scanner takes over,
    // as the file with index file (for its definitions; none without).
    static constexpr uint32_t no_file = UINT32_MAX;
    void start(int fd, uint32_t file = no_file);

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

    // What it was made for.
    const WordSearch& search() const { return search_; }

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
    std::string_view line_at(const char* text, size_t size, size_t start, uint64_t line);
    WordKey key_of_word(uint32_t word, const char* bytes, size_t len);

    const WordSearch search_;
    const WordTable& table_;
    const WordRules& rules_;
    FirstBytes first_bytes_;  // the first bytes of the table's words
    classify_fn classify_;
    const bool bit_instructions_;  // takes_bit_instructions(classify_)
    const WordBytes word_bytes_;  // the classifiers' form of the rules
    const bool keep_lines_;  // the search's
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
    // With -t: the run's definitions, the file's, and the latest line a
    // pattern was matched against.
    Definitions* const definitions_;
    FileDefinitions* file_definitions_ = nullptr;
    uint64_t matched_line_ = 0;
    std::string_view matched_text_;
    std::vector<WordKey> word_keys_;  // with -a, by the file's word numbers
};

// Appends the count occurrences at items, found in the file with index
// file, to their words' lists in index; with -a (index collects the
// vocabulary), words are the file's words that they number, resolved
// first.
void record_occurrences(
    WordIndex& index, const Occurrence* items, size_t count, uint32_t file, FileWords& words);

// Scans the open fd to its end, or to a failed read (ERROR), and records
// what it finds as the file with index file, into the search's index: a
// batch of occurrences at a time, however long its lines.
TextReader::Result scan_and_record(FileScanner& scanner, int fd, uint32_t file);

// Scans the file named name, the file with index file, on this thread and
// records what it finds.  Ends the run when the file cannot be opened or a
// read fails.
void scan_file(FileScanner& scanner, const char* name, uint32_t file);
