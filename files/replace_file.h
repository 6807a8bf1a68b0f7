// Replacing a file whole.  A report is written to a temporary file in the
// folder of the file it replaces, and renamed over that file only once
// the writer on it was flushed and closed with success.  Until then the
// old file is untouched, and every way the run can end early removes the
// temporary file: the object's destructor, fatal_exit and cannot_open
// (through remove_pending_replacements, the exit cleanup) and SIGHUP, SIGINT, SIGPIPE or SIGTERM,
// whose handler removes it and then ends the process by the same signal.
//
// The rename makes the replacement whole for every reader and for every
// failure of the run itself.  It is not made durable with fsync: that
// would cost a disk flush for every report file (layout 4 writes one per
// input), and it guards only against a crash of the whole system, which
// no other write of the tool is guarded against either.
#pragma once

#include <string>

struct PendingFile;

class FileReplacement {
public:
    // name is the file to write, as the user gave it or as it was derived;
    // nothing is opened yet.
    explicit FileReplacement(std::string name);
    // Removes the temporary file unless commit() renamed it.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Opens the file to write and returns a descriptor (never 0, 1 or 2)
    // that the caller owns and closes before commit().
    //
    // A name that does not exist, or that leads to a regular file, gets a
    // new temporary file beside that file; a symbolic link leads through
    // its whole chain, a dangling one to the file it names, so the link
    // itself stays.  The temporary file has the old file's mode and, where
    // the process may give it, its owner; for a new file 0666 less the
    // umask.  The old file must be writable, as it would be to write it in
    // place.  Anything else (a device such as /dev/null, a FIFO, a
    // terminal) is opened and truncated as it is, and so is a regular
    // file that is the process's standard output or standard error
    // (replacing it would lose what is written there) or that the name
    // reaches only through a link of /proc (a file already deleted).
    //
    // Returns -1 with errno when the file cannot be written; nothing was
    // changed then.  Allocates only before it creates anything, so running
    // out of memory in it leaves no file behind.  Main thread only: the
    // first call installs the signal handlers.
    int open();
    // The same, but a failure ends the run through cannot_open
    // (failure.h) with name().
    int must_open();

    // Once the descriptor was closed with success: puts the temporary file
    // in the place of the old one.  Returns false with errno when that
    // fails, after removing the temporary file.  Nothing to do for a file
    // written in place.
    bool commit();
    // The same, but a failure ends the run through cannot_open
    // (failure.h) with name().
    void must_commit();

    const std::string& name() const { return name_; }

private:
    int open_in_place();
    bool open_folder(const std::string& path);
    int create_temporary();
    // Ends the replacement: the temporary file, when there is one, is
    // removed when remove_file says so; the folder is closed.
    void finish(bool remove_file);

    std::string name_;
    std::string base_;  // the last part of the path that is replaced
    int folder_ = -1;  // the folder that holds it
    PendingFile* pending_ = nullptr;
};

// Removes every temporary file not yet renamed over its target.
// Async-signal-safe: no allocation, no lock.  fatal_exit calls it.
void remove_pending_replacements();
