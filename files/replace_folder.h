// Replacing a folder whole, as replace_file.h replaces a file: what the
// run writes goes into a new folder beside the old one, which is put in
// its place only once it is complete.  Until then the old folder is
// untouched, and every way the run can end early (the destructor,
// fatal_exit and cannot_open through the exit cleanup, the signals that
// replace_file.h lists) removes the new folder and what it holds.
//
// The folder holds files alone, never sub-folders or links: its cleanup
// runs in a signal handler and removes the files one by one.  Only a
// folder that the caller's check accepts is replaced: a name where
// nothing stands gets the new folder, anything else is refused.
#pragma once

#include <functional>
#include <string>

struct PendingFolder;

// Whether the folder open at the descriptor may be replaced (its files
// removed): a folder this tool wrote.
using FolderCheck = std::function<bool(int folder)>;

class FolderReplacement {
public:
    FolderReplacement(std::string name, FolderCheck may_replace);
    ~FolderReplacement();
    FolderReplacement(const FolderReplacement&) = delete;
    FolderReplacement& operator=(const FolderReplacement&) = delete;

    // Whether the name could be replaced now: nothing stands there, or a
    // folder (not a link to one) that the check accepts.  Looks only.
    // False with errno EEXIST when something else stands there, or with
    // the errno of the look when the name's folder cannot be opened or
    // read.
    bool may_replace();

    // Makes the new folder beside the name and returns a descriptor of it
    // (the object's; never 0, 1 or 2), in which the caller creates its
    // files.  -1 with errno when that fails; nothing was made then.  Main
    // thread only.
    int open();

    // Puts the new folder in the name's place: atomically, over nothing or
    // over the old folder, which is then checked again and removed.
    // Returns false with errno, having removed the new folder and changed
    // nothing, when something else stands there now (EEXIST) or the
    // rename fails.
    bool commit();

    const std::string& name() const { return name_; }

private:
    bool open_parent();
    void finish(bool remove_folder);

    std::string name_;
    FolderCheck may_replace_;
    std::string base_;  // the last part of name_
    int parent_ = -1;
    int folder_ = -1;
    PendingFolder* pending_ = nullptr;
};

// Removes every new folder not yet put in place.  Async-signal-safe; the
// exit cleanup of replace_file.h calls it.
void remove_pending_folders();
