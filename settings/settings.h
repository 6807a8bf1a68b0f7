// The run settings and the file list: set while the command line is read,
// read by the scanner and the reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern int opt_quiet;  // -q: words without references are left out
extern int opt_names_only;  // -n: only the words that were found
extern int opt_keep_lines;  // -m: the reports show the lines found
extern int opt_verbose;  // -v: progress lines while scanning (default)
extern int16_t opt_layout;  // -x: report layout, 0 by default
extern std::string output_name;  // -o: report file; empty for stdout

// Width of the file-name column: the longest file name, at least 4.
extern size_t name_width;

// One input file name, in command-line order.  The name string is the
// file's identity for the rest of the run: references hold its index.
struct FileEntry {
    FileEntry* next;
    char* name;
    size_t name_len;
    uint32_t index;  // place in the list, from 0
};

extern FileEntry* file_list;

// The entries by index, and how many there are.
extern std::vector<FileEntry*> file_table;

// Appends a copy of name to the file list.
void add_file_name(const char* name);
