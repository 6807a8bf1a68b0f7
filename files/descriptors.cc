#include "files/descriptors.h"

#include <fcntl.h>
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
    int fd = keep_above_standard_streams(open(name, O_RDONLY | O_CLOEXEC));
    if (fd < 0)
        cannot_open(name);
    return fd;
}

int open_to_read_without_waiting(const char* name)
{
    return keep_above_standard_streams(open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
}

int open_regular_file(const char* name, bool seen_regular)
{
    struct stat st;
    if (!seen_regular && (stat(name, &st) != 0 || !S_ISREG(st.st_mode)))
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
