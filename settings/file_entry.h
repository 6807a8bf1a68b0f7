// One input file of the run: its name, its place in the file table and
// where its name came from.  The scan is handed a list of them and reads
// nothing else of the settings.
#pragma once

#include <cstddef>
#include <cstdint>

// How a name came into the file table.
enum class FileSource : uint8_t {
    named,  // given by the user: read whatever it holds; a failure ends the run
    // Found by the walk of a folder named with -r: skipped when it is
    // binary; a failure in it is reported and the run goes on.
    walked,
    // A folder or entry the walk could not open or read: reported at its
    // turn, as a walked file that cannot be opened is.
    walk_failure,
};

// One input file name, in command-line order (with -r, in the walk's
// order).  The name string is the file's identity for the rest of the
// run: references hold its index.
struct FileEntry {
    char* name;
    size_t name_len;
    uint32_t index = 0;  // place in the table, from 0
    FileSource source = FileSource::named;
    // Set by the driver from what the scan returns (FileOutcome), but
    // bytes_read, which the scan writes:
    bool skipped = false;  // not scanned (binary, or not opened or read): not in the report
    bool failed = false;  // a failure was reported and the run went on: the status is 1
    uint64_t bytes_read = 0;  // of the file, by the scan at its turn (for the progress line)
    int walk_error = 0;  // a walk failure's errno, for its message
    // A named file whose failure is reported and after which the run goes
    // on, as a walked file's is (-u: grep's way with a missing file).
    bool failure_goes_on = false;
};
