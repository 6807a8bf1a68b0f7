#include "files/descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include "text/fatal.h"
#include "text/format.h"
#include "text/messages.h"

int keep_above_standard_streams(int fd)
{
    if (fd < 0 || fd > STDERR_FILENO)
        return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    return moved;
}

int must_fopen(const char* name, const char* mode)
{
    int flags = mode[0] == 'r' ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
    int fd = keep_above_standard_streams(open(name, flags | O_CLOEXEC, 0666));
    if (fd < 0) {
        message(msg_cannot_open, {name});
        fatal_exit(failure_status());
    }
    return fd;
}
