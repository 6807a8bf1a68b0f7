// Scanning the files of the list on several threads, with the results of
// the one-thread scan: the same occurrences in the same order, the same
// progress lines and the same failures.
//
// Worker threads take files in list order, each scanning into a buffer of
// its own; the calling thread merges the buffers in list order (scanning
// files itself while it would wait) and is the only one that records
// occurrences or writes anything.  A file a worker cannot finish (not a
// regular file, not opened, a failed read or allocation, a line longer
// than a worker's buffer, more occurrences than its share of the memory
// budget) is handed back and scanned by the calling thread at its turn,
// exactly as on one thread.
// What a file's turn does by where its name came from (-r) is
// scan/file_turn's.
#pragma once

#include "index/word_table.h"
#include "text/textio.h"
#include "settings/settings.h"

// Called by the merging thread when it comes to a file, before the file's
// occurrences are recorded (and before it is scanned, when it is scanned
// at its turn).
using before_file_fn = void (*)(const FileEntry* file);

// Scans every file of the list and records what it finds, on that many
// worker threads besides the calling one; with 0 workers the calling
// thread scans alone.  The files are read as text of that mode.  Ends
// the run on the first failure in list order.
void scan_file_list(
    const WordTable& table, unsigned workers, TextMode text, before_file_fn before_file);
