// Replacing a file whole.  A report is written to a temporary file in the
// folder of the file it replaces, and renamed over that file only once
// the writer on it was flushed and closed with success.  Until then the
// old file is untouched, and every way the run can end early removes the
// temporary file: the object's destructor, fatal_exit and cannot_open
// (through remove_pending_replacements, the exit cleanup) and every
// signal that would end the process and can be caught (SIGHUP, SIGINT,
// SIGTERM, SIGPIPE, SIGQUIT, SIGALRM, SIGUSR1, SIGXCPU, the faults ...;
// not SIGXFSZ, which the run ignores), whose handler removes it and then
// ends the process by the same signal.  The workers block them (see
// WorkerStacks), so the handler runs on the thread that renames, never
// beside it.
//
// The rename makes the replacement whole for every reader and for every
// failure of the run itself.  It is not made durable with fsync: that
// would cost a disk flush for every report file (layout 4 writes one per
// input), and it guards only against a crash of the whole system, which
// no other write of the tool is guarded against either.
#pragma once

#include <functional>
#include <string>

struct PendingFile;
struct stat;

// What may stand at the name a replacement writes.
enum class ReplaceTarget {
    // A name the user chose: links are followed, and what is no regular
    // file is written in place.
    chosen,
    // A name the tool made up beside an input: only a regular file or
    // nothing.  A symbolic link (dangling or not), a FIFO, a device, a
    // socket or a folder there is refused, never followed or opened, also
    // when it appears between open() and commit().
    derived,
};

// Asked by commit() with the path it is about to rename over; false
// refuses the rename.
using RenameCheck = std::function<bool(const std::string& replaced)>;

class FileReplacement {
public:
    // name is the file to write, as the user gave it or as it was derived;
    // nothing is opened yet.
    explicit FileReplacement(std::string name, ReplaceTarget target = ReplaceTarget::chosen);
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
    // A derived name is never followed: a regular file there, or nothing,
    // gets a temporary file beside it; anything else is refused (see
    // stands_no_regular_file()).  A regular file that is standard output's
    // or standard error's is written in place, as for a chosen name.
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
    // in the place of the old one, after asking the check (when one was
    // set) and, for a derived name, looking again at what stands there.
    // Returns false with errno when that fails or is refused, after
    // removing the temporary file.  Nothing to do for a file written in
    // place.
    bool commit();
    // The same, but a failure ends the run through cannot_open
    // (failure.h) with name().
    void must_commit();

    // Called by commit() before it renames.
    void set_rename_check(RenameCheck check) { check_ = std::move(check); }

    const std::string& name() const { return name_; }
    // True when open() or commit() failed for a derived name because
    // something other than a regular file stands there.
    bool stands_no_regular_file() const { return not_a_file_; }

private:
    int open_chosen();
    int open_derived();
    int open_in_place();
    int open_derived_in_place(const struct stat& old);
    bool may_rename();
    bool open_folder(const std::string& path);
    int create_temporary();
    // Ends the replacement: the temporary file, when there is one, is
    // removed when remove_file says so; the folder is closed.
    void finish(bool remove_file);

    std::string name_;
    ReplaceTarget target_;
    RenameCheck check_;
    std::string path_;  // the path that is replaced: name_, or where its links lead
    std::string base_;  // the last part of path_
    int folder_ = -1;  // the folder that holds it
    PendingFile* pending_ = nullptr;
    bool not_a_file_ = false;
};

// Whether something other than a regular file stands at name (not
// followed): a symbolic link, a FIFO, a device, a socket, a folder.
bool stands_no_regular_file(const std::string& name);

// Sets the exit cleanup and the signal handlers that remove what is not
// yet in place (here and in replace_folder.h); the first replacement
// calls it.  Main thread only.
void install_replacement_cleanup();

// Removes every temporary file not yet renamed over its target, and every
// folder of replace_folder.h not yet in place.
// Async-signal-safe: no allocation, no lock.  fatal_exit calls it.
void remove_pending_replacements();
