// The run settings and the file table: set while the command line is read,
// read by the driver, which hands the scanner and the reports what they
// need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/file_entry.h"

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

// The input files in command-line order, by index: the one list of them.
extern std::vector<FileEntry*> file_table;

// Appends a copy of name to the file table; returns its entry.
FileEntry* add_file_name(const char* name, FileSource source = FileSource::named);

// Appends an entry that was in the table before, at the table's end.
void add_file_entry(FileEntry* entry);

// Width of the file-name column: the longest name of the table that the
// scan did not skip, at least 4.
size_t name_width_of_kept_files();
