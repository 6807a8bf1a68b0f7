// What the scan does with a file of the table at its turn, by where its
// name came from.  A named file is scanned whatever it holds, and a
// failure in it ends the run (scan_file).  With -r, a file the walk found
// is passed over when its first block holds a NUL byte (a binary file);
// a walk failure, a walked file that cannot be opened and one whose read
// fails get their message, the run goes on, and it ends with status 1.  A
// file passed over gets no progress line, no references and no place in
// the report.
#pragma once

#include <cstddef>

#include "scan/scanner.h"
#include "settings/file_entry.h"

// The first block of a file: a NUL byte among these first bytes makes a
// file found by the walk binary.  The bytes of the file as they are, before
// any CR is dropped or a Ctrl-Z ends the text.
constexpr size_t first_block_size = 4096;

enum class FirstBlock { text, binary, unreadable };

// Looks at the first block of the open file fd with pread, so that its
// offset stays where it is.
FirstBlock look_at_first_block(int fd);

// What a worker thread does with f, open as fd, ahead of f's turn.
enum class AheadStart {
    scan,  // f is to be scanned
    binary,  // a walked binary file: no one scans it (passed_over_binary at its turn)
    at_turn,  // left to scan_at_turn, which meets a failure as one thread does
};

// Closes fd unless the answer is scan.
AheadStart start_ahead(const FileEntry* f, int fd);

// What the scan did with a file, handed back for the report and the run's
// status.
struct FileOutcome {
    bool skipped = false;  // not scanned (binary, or not opened or read): in no report
    bool failed = false;  // a failure was reported and the run went on: the status is 1
};

// At its turn: the walked file that a worker found binary is passed over.
constexpr FileOutcome passed_over_binary{.skipped = true};

// Called by the merging thread when it comes to a file, before the file's
// occurrences are recorded (and before it is scanned, when it is scanned
// at its turn): a function and the context it is handed.
struct BeforeFile {
    void (*call)(void* context, const FileEntry* file);
    void* context;

    void operator()(const FileEntry* f) const { call(context, f); }
};

// Scans f at its turn on the merging thread and records what it finds,
// after before_file(f) (its progress line), by the rules above.
FileOutcome scan_at_turn(FileScanner& scanner, FileEntry* f, const BeforeFile& before_file);
