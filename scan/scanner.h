// The source scanner: reads one input file and records a reference for
// every occurrence of a search word.
#pragma once

#include <cstddef>

// Scans the file named by name, which must be the FileEntry's own string
// (references point at it).  Ends the run when the file cannot be opened
// or a read fails.
void scan_file(const char* name);
