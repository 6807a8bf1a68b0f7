// The progress of a scan as one line on a terminal (-u): files done of
// the files named, the megabytes read and the file at hand, cut to the
// terminal's width, redrawn in place at most ten times a second and
// erased when the scan ends or a message is written.  A file's turn costs
// one look at the clock; the line is drawn by the merging thread, between
// two files, so it is no part of what the report holds.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/file_table.h"

class ProgressLine {
public:
    // The line goes to the terminal fd, for the files of files.
    ProgressLine(int fd, const std::vector<FileEntry*>& files);
    // Erases the line.
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // At the turn of f: the line shows the files before it as done, and f.
    void at_file(const FileEntry* f);
    void erase();

    // The line for done of total files, mb megabytes, name, in at most
    // width columns (a name's bytes counted as columns): the name's end is
    // kept, after "...", when it is too long.  No terminal command passes:
    // a C0 or C1 control (U+0080 to U+009F in UTF-8 too), DEL and every
    // byte that is no part of well-formed UTF-8 show as "?".
    static std::string text(
        size_t done, size_t total, uint64_t bytes, const char* name, size_t width);

private:
    void draw(const FileEntry* f);
    size_t width() const;

    const int fd_;
    const std::vector<FileEntry*>& files_;
    size_t counted_ = 0;  // files whose bytes are in bytes_
    uint64_t bytes_ = 0;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point next_draw_{};
};
