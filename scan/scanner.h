// The source scanner: reads one input file and records a reference for
// every occurrence of a search word.
#pragma once

#include <cstddef>

// Scans the file named by name, which must be the FileEntry's own string
// (references point at it).  Ends the run when the file cannot be opened
// or a read fails.
void scan_file(const char* name);

// Records the words of one line of the current file; the line has no
// newline and may hold NUL bytes.  Exposed for tests.
void scan_line_text(const char* line, size_t size);

// The current file's name and the number of lines read from it so far.
extern const char* scan_file_name;
extern unsigned long scan_line;
