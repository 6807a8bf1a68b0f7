// The report in every layout, written to the writer it is given, in the
// style the driver chose for the run.
//
// Threads: a printer is built once and then only read, so worker threads
// format parts of one report with the same printer, each into a writer of
// its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "index/word_index.h"
#include "settings/file_entry.h"

class TextWriter;
class WordIndex;
struct EntrySpan;

// What the report looks like, chosen once from the options.
struct ReportStyle {
    const std::vector<FileEntry*>& files;  // the input files, by index, the skipped ones too
    // -x: 0 grouped, 2 pairs, 3 and 4 by file, any other number flat.
    int16_t layout = 0;
    bool quiet = false;  // -q: leave out the words that were not found
    bool names_only = false;  // -n: only the words found, one a line
    size_t name_width = 4;  // the file-name column of layouts 0, 1 and 2
    // What ends a reference line (one or two bytes), and what a newline
    // in a file name becomes in one.  The lines written through print (word lines, -n,
    // layouts 3 and 4) end as the writer writes "\n".
    std::string_view line_end = "\r\n";
    // -g: in place of the word-order layout's reference lines, one line
    // NAME:LINE:COLUMN:WORD per reference (and ":" and the line with -m),
    // without padding, in the flat layout's order.  Columns come from the
    // index, which keeps them for this.
    bool editor_lines = false;
    // -c: in place of the layout, one line per word: the word, its number
    // of places and its number of files, tab-separated.  -n still wins.
    bool counts = false;
    // -l: in place of the layout's report, the search words found nowhere,
    // one a line, in word order.
    bool words_not_found = false;
    // -t: the index marks the places that are definitions.  The word-order
    // layouts show a mark at each ("*"), the counts a column of them, the
    // file-order layouts a "*" after a word defined in the file; and -l
    // lists the words found only at their definitions.
    bool definitions = false;
    // -j: the report as JSON Lines (json_report.cc), one record a line
    // ended by LF whatever line_end says, in the order and with the
    // choices of the layout: a word record for every word, then its
    // places, in word order; layout 3 the word records, then the places in
    // file order; layout 4 a report of a file's words and places alone.
    // -q, -n, -c and -l choose the records as they choose the lines.
    bool json = false;
};

// A word of a file's list (layouts 3 and 4): with -t, whether the file
// holds a definition of it.
struct FileWord {
    const WordEntry* entry;
    bool defined = false;
};
using WordList = std::vector<FileWord>;

// One word's places in one file.
struct WordRun {
    const WordEntry* entry;
    FileRun run;
    uint64_t places;
    uint64_t definitions;  // of the places, those that are definitions (-t)
};

class ReportPrinter {
public:
    // The report of index; shows the kept lines when the index keeps them
    // (-m).
    ReportPrinter(const WordIndex& index, const ReportStyle& style);

    const ReportStyle& style() const { return style_; }

    // The word-order report (layouts 0, 1, 2 and the other numbers, and
    // -n): the lines of every entry of the index, in word order.  A large
    // report is formatted in parts on up to workers threads besides this
    // one; the bytes are the same.
    void print_word_order(TextWriter& w, unsigned workers) const;

    // The lines of one entry, as print_word_order writes them.
    void print_entry(TextWriter& w, const WordEntry* entry) const;

    // Layout 3: every file's name, then its words; the files the scan
    // skipped are left out.
    void print_file_order(TextWriter& w) const;

    // For every input file, by index, the search words found in it, in
    // word order, each once.
    std::vector<WordList> words_by_file() const;

    // For every input file, by index, the runs of its places: the words
    // found in it, in word order, each with where its places in the file
    // begin and how many there are.
    std::vector<std::vector<WordRun>> runs_by_file() const;

    // The whole of a file's layout-4 report with -j: its words and places,
    // from its runs.
    void print_json_file_report(TextWriter& w, const std::vector<WordRun>& runs) const;

    // One file's part of layouts 3 and 4, and the whole of its layout-4
    // report: its words.
    void print_words(TextWriter& w, const WordList& words) const;

private:
    void print_span(TextWriter& w, const EntrySpan& span) const;
    bool print_in_parts(TextWriter& w, unsigned workers) const;
    // The longest file prefix of the reference lines.
    size_t longest_prefix() const;
    void print_grouped(TextWriter& w, const EntrySpan& span) const;
    void print_pairs(TextWriter& w, const EntrySpan& span) const;
    void print_flat(TextWriter& w, const EntrySpan& span) const;
    void print_editor_lines(TextWriter& w, const EntrySpan& span) const;
    void print_counts(TextWriter& w, const WordEntry* entry) const;
    // The records of entry's places in its blocks from first to end, after
    // its word record when head is set.
    void print_json_span(TextWriter& w, const WordEntry* entry, bool head,
        const RefBlock* first, const RefBlock* end) const;
    template <typename Walk>
    void print_place_records(TextWriter& w, const WordEntry* entry, Walk walk) const;
    void print_json_file_order(TextWriter& w) const;
    // A word record with these counts.
    void write_json_word(TextWriter& w, const WordEntry* entry, uint64_t places, uint64_t files,
        uint64_t definitions) const;
    // The prefixes of -j: every file's part of a place record.
    void make_json_prefixes();
    // Whether the records of a word are left out, and whether its places are.
    bool json_leaves_out(const WordEntry* entry) const;
    bool json_shows_places() const;
    void append_padded_name(std::string& to, const FileEntry* f, size_t width) const;
    // What file's reference lines begin with; with -j, its part of a place
    // record: from ,"file" to "line":.
    std::string_view prefix_of(uint32_t file) const;

    const WordIndex& index_;
    const ReportStyle style_;
    const bool keep_lines_;  // the index's
    // For every file, what its reference lines begin with, in the bytes the
    // writer would give, one after the other: file i's from prefix_at_[i]
    // to prefix_at_[i + 1].  Empty where the layout has no reference lines
    // (and with -j, where the records show no place).
    std::string prefix_bytes_;
    std::vector<size_t> prefix_at_;
    size_t longest_prefix_ = 0;
};
