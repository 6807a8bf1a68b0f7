// The walk of the folders named with -r: a folder stands for the regular
// files under it, in an order that is the same on every run.
//
// Order: the entries of a folder sorted by their name bytes (unsigned,
// as memcmp compares them, whatever the locale), each sub-folder walked
// in its place, depth first.  So "a/x" comes before "a-b" although "-"
// sorts before "/": the folder "a" is the entry "a", before "a-b".
//
// Names: the folder's name as the user wrote it, "/" and the entry's name
// ("src/a.c", "./src/a.c"); no second "/" when the folder's name already
// ends in one ("src/" gives "src/a.c").
//
// What the walk skips: entries whose names begin with "." (a named folder
// is walked whatever its name; with git's rules, inside a work tree, only
// ".git", and what the rules ignore), symbolic links it finds (to files and to
// folders; a named link is followed, as the user named it), anything that
// is neither a regular file nor a folder (FIFOs, devices, sockets), and
// files whose last name no pattern matches.  Patterns apply to files, not
// to the folders walked.
//
// Failures: a folder that cannot be opened or read, the named one too, or
// an entry whose type cannot be told, is handed to the failure callback
// with its errno at its place in the order, and the walk goes on without
// it; but ENOMEM ends the run through out_of_memory, as wherever memory
// runs out.  A folder is read in full and closed before the walk enters its
// sub-folders, so one thread holds one folder open at a time, however deep
// the tree.  Sub-folders are opened by their whole name; a name longer
// than the system takes (PATH_MAX) is opened a part at a time
// (open_long_name), so a tree of any depth is walked whole, and the scan
// opens its files the same way.
//
// Threads: with workers, folders are read on that many threads besides the
// calling one; the callbacks always run on the calling thread, in the
// order above, with the same arguments as on one thread.  A folder that a
// worker fails to read is read again by the calling thread at its turn,
// while no worker holds a folder open, so that a failure is the one the
// calling thread meets alone (such as the limit on descriptors).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The patterns of -r: shell patterns separated by commas, each matched
// with fnmatch(3) against a file's last name.  Empty items are left out;
// with none left, every name matches.  A pattern holding "/" matches no
// last name.
class NamePatterns {
public:
    NamePatterns() = default;
    explicit NamePatterns(std::string_view list);

    bool match(const char* last_name) const;

private:
    std::vector<std::string> patterns_;
};

// Called for every file a name stands for.  name is NUL-terminated and
// lives until the call returns; found_by_walk is false for a name that
// is not a folder, given as it stands.
using file_found_fn = std::function<void(const char* name, size_t length, bool found_by_walk)>;

// Called for a folder or entry the walk cannot open or read, with errno.
using walk_failed_fn = std::function<void(const char* name, int error)>;

// Walks the names it is given, one after another, with up to that many
// worker threads besides the calling one (0: the calling thread alone).
// Starting a thread costs as much as reading tens of folders, so the
// workers start one by one, as the walk finds folders that no worker had
// time for (a small tree is walked by the calling thread alone), and stop
// when the walker is destroyed.
class GitRules;

class FolderWalker {
public:
    // With git, git's ignore rules take out what git would ignore (-k);
    // rules_unread is then called, on the calling thread at the folder's
    // turn, for each of its rules files that is there but could not be
    // read (which holds no rules), with its name and errno.
    FolderWalker(NamePatterns patterns, unsigned workers, file_found_fn found,
        walk_failed_fn failed, const GitRules* git = nullptr, walk_failed_fn rules_unread = nullptr);
    ~FolderWalker();

    // Hands on the files name stands for: name itself when it is not a
    // folder (or a link to one), else every file of the walk of that
    // folder.
    void walk_name(const char* name);

private:
    class Walk;
    std::unique_ptr<Walk> walk_;
};

// How the walk goes about its work; tests change it to reach every path.
struct WalkTuning {
    // Asks fstatat for the type of every entry, as where readdir does not
    // tell it.
    bool ask_entry_types = false;
    // The folders the calling thread reads itself, for want of a worker
    // that had time for them, before it starts the first worker (then one
    // more for every such folder).
    unsigned folders_before_workers = 8;
};
extern WalkTuning walk_tuning;
