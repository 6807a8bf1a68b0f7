// For tests and fuzzers: scratch files in memory, to read given bytes
// from and to see what a TextWriter puts into a file.
#pragma once

#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "text/textio.h"

// A descriptor that reads back the given bytes from their start.
inline int file_holding(const std::string& bytes)
{
    int fd = memfd_create("holding", 0);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        abort();
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// Runs write(stream) on a writer over a scratch file, closes the writer
// and returns the file's bytes.
template <typename F> std::string captured(F write, size_t buffer_size = 0)
{
    int fd = memfd_create("captured", 0);
    {
        TextWriter stream(dup(fd), "test", buffer_size);
        write(stream);
        stream.close();
    }
    std::string bytes;
    char buf[4096];
    lseek(fd, 0, SEEK_SET);
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        bytes.append(buf, n);
    close(fd);
    return bytes;
}
