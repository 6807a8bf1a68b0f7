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
// was given: progress lines, but with -u only when standard error is a
// terminal.
extern int opt_verbose;
extern int16_t opt_layout;  // -x: report layout, 0 by default
// -g: the flat layout (opt_layout 1) as NAME:LINE:COLUMN:WORD lines; a
// later -x chooses its layout instead.
extern int opt_editor_lines;
extern int opt_unix;  // -u: Unix conventions for everything written after it
extern std::string output_name;  // -o: report file; empty for stdout

// One input file name, in command-line order.  The name string is the
// file's identity for the rest of the run: references hold its index.
struct FileEntry {
    char* name;
    size_t name_len;
    uint32_t index;  // place in the table, from 0
};

// The input files in command-line order, by index: the one list of them.
extern std::vector<FileEntry*> file_table;

// Width of the file-name column: the longest name of the table, at least 4.
extern size_t name_width;

// Appends a copy of name to the file table.
void add_file_name(const char* name);
