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

#include "index/word_table.h"
#include "scan/file_turn.h"
#include "settings/file_entry.h"
#include "tags/definitions.h"
#include "text/textio.h"

// Called by the merging thread when it comes to a file, before the file's
// occurrences are recorded (and before it is scanned, when it is scanned
// at its turn).
using before_file_fn = void (*)(const FileEntry* file);

// What the driver hands the scan: all it reads of the run's settings.
struct ScanPlan {
    const std::vector<FileEntry*>& files;  // the inputs, by index
    unsigned workers = 0;  // threads besides the calling one; 0: it scans alone
    TextMode text = TextMode::dos;  // how the files are read
    before_file_fn before_file = nullptr;  // the progress line
    // -t: the definitions to mark, by file; their problems in a file (a
    // pattern that matched no line, a line past its end) are told at the
    // file's turn once it is scanned, and make it failed.
    Definitions* definitions = nullptr;
};

// Scans every file of the plan and records what it finds, on the plan's
// worker threads besides the calling one.  Ends the run on the first
// failure in list order that ends it; returns what became of each file,
// by index.
std::vector<FileOutcome> scan_file_list(const WordTable& table, const ScanPlan& plan);
