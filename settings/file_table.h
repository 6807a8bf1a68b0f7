// The file table: the input files of the run in command-line order (with
// -r, in the walk's order), by index.  The driver owns the one table of a
// run and hands it to the walk, the scan and the reports.
#pragma once

#include <cstddef>
#include <vector>

#include "settings/file_entry.h"

using FileTable = std::vector<FileEntry*>;

// Appends a copy of name to table; returns its entry.
FileEntry* add_file_name(FileTable& table, const char* name, FileSource source = FileSource::named);

// Appends an entry that was in a table before, at table's end.
void add_file_entry(FileTable& table, FileEntry* entry);

// Width of the file-name column: the longest name of table that the scan
// did not skip, at least 4.
size_t name_width_of_kept_files(const FileTable& table);
