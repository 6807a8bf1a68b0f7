// The run settings and the file table: set while the command line is read,
// read by the driver, which hands the scanner and the reports what they
// need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern int opt_quiet;  // -q: words without references are left out
extern int opt_names_only;  // -n: only the words that were found
extern int opt_keep_lines;  // -m: the reports show the lines found
// -v: 1, progress lines while scanning; -v-: 0, none; -1 while neither
// was given: progress lines, but with -u one line redrawn on the terminal
// of standard error, and none when that is no terminal.
extern int opt_verbose;
extern int16_t opt_layout;  // -x: report layout, 0 by default
// -g: the flat layout (opt_layout 1) as NAME:LINE:COLUMN:WORD lines; a
// later -x chooses its layout instead.
extern int opt_editor_lines;
// -c: one line per word with its number of places and of files; a later
// -x or -g chooses its layout instead.
extern int opt_counts;
// -l: the report is the list of the search words found nowhere, in every
// layout's place.
extern int opt_words_not_found;
// -a: every word of the input is a search word, and the words named are
// left out (a stop list); -a- turns it off.
extern int opt_all_words;
extern int opt_unix;  // -u: Unix conventions for everything written after it
extern std::string output_name;  // -o: report file; empty for stdout
extern bool opt_nul_lists;  // -0: the response files after it are NUL-separated
extern bool opt_walk;  // -r: a folder of the file table stands for the files under it
extern bool opt_git_ignore;  // -k: the walk skips what git would ignore
extern std::string walk_patterns;  // -r's value: patterns for the files the walk finds

// How a name came into the file table.
enum class FileSource : uint8_t {
    named,  // given by the user: read whatever it holds; a failure ends the run
    // Found by the walk of a folder named with -r: skipped when it is
    // binary; a failure in it is reported and the run goes on.
    walked,
    // A folder or entry the walk could not open or read: reported at its
    // turn, as a walked file that cannot be opened is.
    walk_failure,
};

// One input file name, in command-line order (with -r, in the walk's
// order).  The name string is the file's identity for the rest of the
// run: references hold its index.
struct FileEntry {
    char* name;
    size_t name_len;
    uint32_t index = 0;  // place in the table, from 0
    FileSource source = FileSource::named;
    // Set by the scan at the file's turn:
    bool skipped = false;  // not scanned (binary, or not opened or read): not in the report
    bool failed = false;  // a failure was reported and the run went on: the status is 1
    uint64_t bytes_read = 0;  // of the file, by the scan (for the progress line)
    int walk_error = 0;  // a walk failure's errno, for its message
};

// The input files in command-line order, by index: the one list of them.
extern std::vector<FileEntry*> file_table;

// Appends a copy of name to the file table; returns its entry.
FileEntry* add_file_name(const char* name, FileSource source = FileSource::named);

// Appends an entry that was in the table before, at the table's end.
void add_file_entry(FileEntry* entry);

// Width of the file-name column: the longest name of the table that the
// scan did not skip, at least 4.
size_t name_width_of_kept_files();
