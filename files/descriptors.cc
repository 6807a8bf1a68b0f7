#include "files/descriptors.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "base/failure.h"

int keep_above_standard_streams(int fd)
{
    if (fd < 0 || fd > STDERR_FILENO)
        return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    return moved;
}

int must_open_to_read(const char* name)
{
    int fd = open_to_read(name);
    if (fd < 0)
        cannot_open(name);
    return fd;
}

int open_to_read(const char* name)
{
    return keep_above_standard_streams(open_long_name(name, O_RDONLY | O_CLOEXEC));
}

int open_to_read_without_waiting(const char* name)
{
    return keep_above_standard_streams(
        open_long_name(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
}

int open_regular_file(const char* name)
{
    struct stat st;
    if (stat(name, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    int fd = open_to_read_without_waiting(name);
    if (fd < 0)
        return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

int open_long_name(const char* name, int flags, mode_t mode)
{
    size_t length = strlen(name);
    if (length < PATH_MAX)
        return open(name, flags, mode);
    int folder = AT_FDCWD;
    std::string part;
    size_t at = 0;
    while (length - at >= PATH_MAX) {
        // The longest part that ends in "/" and fits.
        size_t slash = std::string_view(name + at, PATH_MAX - 1).rfind('/');
        if (slash == std::string_view::npos || slash == 0) {
            if (folder != AT_FDCWD)
                close(folder);
            errno = ENAMETOOLONG;
            return -1;
        }
        part.assign(name + at, slash + 1);
        int next = openat(folder, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        int error = errno;
        if (folder != AT_FDCWD)
            close(folder);
        if (next < 0) {
            errno = error;
            return -1;
        }
        folder = next;
        at += slash + 1;
    }
    int fd = openat(folder, name + at, flags, mode);
    int error = errno;
    close(folder);
    errno = error;
    return fd;
}
