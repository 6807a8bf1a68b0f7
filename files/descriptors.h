// Opening files as plain descriptors that never take the place of a
// standard stream.
#pragma once

#include <optional>
#include <sys/types.h>

// Notes the descriptors the process holds, before it opens any: called
// first thing, before any thread starts.
void note_descriptors_at_start();

// A name that stands for a descriptor: one that leads, through its links,
// to an entry of a process's folder of descriptors in /proc (/dev/fd/N,
// /dev/stdin, /proc/self/fd/N, /proc/thread-self/fd/N, a link to one).
// Opening it opens what the descriptor holds at that moment, whatever its
// name was.
struct DescriptorName {
    bool own = false;  // of this process (of any of its threads)
    int fd = -1;  // its number; -1 when the entry's name is no number
};
// Which descriptor name stands for, or nothing when it stands for none.
std::optional<DescriptorName> descriptor_named(const char* name);

// Gives fd itself, or, when it is 0, 1 or 2 (a standard stream was closed
// at start), a copy of it above them, closing fd: what is written to a
// standard stream must never land in a file the tool opened.  -1 stays -1,
// and so does a copy that fails.
int keep_above_standard_streams(int fd);

// Opens name for reading and returns the descriptor, never 0, 1 or 2;
// ends the run through cannot_open (failure.h) when that fails.  A name
// that stands for one of the process's own descriptors that it was not
// started with opens nothing (ENOENT): the run's own files are no inputs,
// and which of them is open at a moment differs from one thread to many.
int must_open_to_read(const char* name);

// The same, but -1 with errno when that fails.
int open_to_read(const char* name);

// Opens name for reading without waiting, so that a FIFO cannot block
// the open (its reads end or fail instead); the descriptor is never 0, 1
// or 2.  -1 with errno when that fails.  A descriptor's name as above.
int open_to_read_without_waiting(const char* name);

// The same for a regular file only: -1 for anything else, also for a FIFO
// that took the name's place after the look at it, and for a name that
// stands for a descriptor (which is read at its turn alone, as a FIFO is).
// The name is looked at before it is opened, so that no device or FIFO is
// opened, and checked once open.
int open_regular_file(const char* name);

// open(2), also for a name longer than the system takes whole (PATH_MAX,
// deep in a tree walked): the folders on its way are then opened a part
// of the name at a time, each part below that length, and only the last
// part is opened with flags.
int open_long_name(const char* name, int flags, mode_t mode = 0);
