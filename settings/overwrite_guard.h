// Whether an output of the run would be written over one of its inputs:
// the files of the table and the response files it read.  A name is told
// by the file it leads to (file_identity), so that another path, a hard
// link or a symbolic link to an input is that input too.
//
// The inputs are looked at on disk once, when the first question is
// asked: on worker threads for a long list.  A guard belongs to one
// thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/file_table.h"

class OverwriteGuard {
public:
    // files and response_files must outlive the guard; workers is the
    // number of threads it may start besides the calling one.
    OverwriteGuard(const std::vector<FileEntry*>& files,
        const std::vector<std::string>& response_files, unsigned workers);

    // Whether writing to name would write over an input: name is an
    // input's name, or leads to an input's file.
    bool would_overwrite_an_input(const std::string& name);

    // The same for every output, by the file_identity of its name (see
    // identities_of).
    std::vector<bool> would_overwrite_inputs(const std::vector<std::string>& identities);

    // The file_identity of the input file with index file.
    const std::string& identity_of_file(uint32_t file);

    // The file_identity of every name, on the worker threads for a long
    // list.
    std::vector<std::string> identities_of(const std::vector<std::string>& names) const;

private:
    void look_at_inputs();
    std::string_view input_name(size_t input) const;

    const std::vector<FileEntry*>& files_;
    const std::vector<std::string>& response_files_;
    const unsigned workers_;
    bool looked_ = false;
    // The files' identities by index, then the response files'.
    std::vector<std::string> identities_;
};
