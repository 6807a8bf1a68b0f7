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

#include <vector>

#include "scan/file_turn.h"
#include "scan/scanner.h"
#include "settings/file_entry.h"
#include "tags/definitions.h"
#include "text/textio.h"

// What the driver hands the scan: all it reads of the run's settings.
struct ScanPlan {
    const std::vector<FileEntry*>& files;  // the inputs, by index
    unsigned workers = 0;  // threads besides the calling one; 0: it scans alone
    TextMode text = TextMode::dos;  // how the files are read
    BeforeFile before_file;  // the progress line
};

// Scans every file of the plan for what search looks for and records what
// it finds into its index, on the plan's worker threads besides the
// calling one.  Ends the run on the first
// failure in list order that ends it; returns what became of each file,
// by index.
std::vector<FileOutcome> scan_file_list(const WordSearch& search, const ScanPlan& plan);
