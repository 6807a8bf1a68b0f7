#include "files/descriptors.h"

#include "files/links.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

#include "base/failure.h"

namespace {

// The descriptors the process was started with, in order; set once at
// start (note_descriptors_at_start), read-only afterwards.
std::vector<int> descriptors_at_start;

// The kernel gives up on a path after as many links.
constexpr int max_links = 40;

// The number that text is in decimal, or -1 when it is none.
int descriptor_number(std::string_view text)
{
    if (text.empty() || text.size() > 9)
        return -1;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The process a folder of descriptors in /proc belongs to (PID/fd, or a
// thread's PID/task/TID/fd), by its whole path; 0 when folder is none.
long process_of_descriptor_folder(const std::string& folder)
{
    std::vector<std::string> parts;
    for (size_t at = 0; at < folder.size();) {
        size_t end = folder.find('/', at);
        if (end == std::string::npos)
            end = folder.size();
        if (end > at)
            parts.push_back(folder.substr(at, end - at));
        at = end + 1;
    }
    const size_t n = parts.size();
    if (n < 2 || parts[n - 1] != "fd")
        return 0;
    std::string pid = parts[n - 2];
    if (n >= 4 && parts[n - 3] == "task")
        pid = parts[n - 4];
    const int number = descriptor_number(pid);
    struct statfs fs;
    if (number <= 0 || statfs(folder.c_str(), &fs) != 0 || fs.f_type != PROC_SUPER_MAGIC)
        return 0;
    return number;
}

// A name that stands for a descriptor of this process that it was not
// started with.
bool names_a_later_descriptor(const char* name)
{
    const std::optional<DescriptorName> d = descriptor_named(name);
    return d && d->own &&
        !std::binary_search(descriptors_at_start.begin(), descriptors_at_start.end(), d->fd);
}

// open(2) of an input: a name that stands for a descriptor that the
// process opened since its start opens nothing (ENOENT, as for a
// descriptor that is not open), so that it does not read a file the run
// itself holds at that moment, which one thread and many hold apart.
// Only a name whose last part is a link can stand for one: the open
// without following it tells.
int open_input(const char* name, int flags)
{
    int fd = open_long_name(name, flags | O_NOFOLLOW);
    if (fd >= 0 || errno != ELOOP)
        return fd;
    if (names_a_later_descriptor(name)) {
        errno = ENOENT;
        return -1;
    }
    return open_long_name(name, flags);
}

}  // namespace

void note_descriptors_at_start()
{
    descriptors_at_start.clear();
    // The folder read with getdents64 into a buffer of its own: opendir
    // would allocate, which may fail before anything else does.
    const int folder = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    alignas(8) char buffer[4096];
    for (;;) {
        const long got = syscall(SYS_getdents64, folder, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            const int fd = descriptor_number(entry->d_name);
            if (fd >= 0 && fd != folder)
                descriptors_at_start.push_back(fd);
            at += entry->d_reclen;
        }
    }
    close(folder);
    std::sort(descriptors_at_start.begin(), descriptors_at_start.end());
}

std::optional<DescriptorName> descriptor_named(const char* name)
{
    std::string path = name;
    for (int links = 0; links <= max_links; links++) {
        const size_t slash = path.rfind('/');
        const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
        const std::string folder = slash == std::string::npos ? "."
            : slash == 0                                      ? "/"
                                                              : path.substr(0, slash);
        char* real = realpath(folder.c_str(), nullptr);
        if (real == nullptr)
            return std::nullopt;
        const std::string real_folder = real;
        free(real);
        if (const long process = process_of_descriptor_folder(real_folder))
            return DescriptorName{process == getpid(), descriptor_number(last)};
        const std::string whole = (real_folder == "/" ? "" : real_folder) + "/" + last;
        struct stat st;
        std::string target;
        if (lstat(whole.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || !read_link(whole, target))
            return std::nullopt;
        path = target[0] == '/' ? target : (real_folder == "/" ? "" : real_folder) + "/" + target;
    }
    return std::nullopt;
}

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
    return keep_above_standard_streams(open_input(name, O_RDONLY | O_CLOEXEC));
}

int open_to_read_without_waiting(const char* name)
{
    return keep_above_standard_streams(
        open_input(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
}

int open_regular_file(const char* name)
{
    struct stat st;
    if (lstat(name, &st) != 0)
        return -1;
    // What a name that stands for a descriptor opens depends on the
    // moment: it is read at its turn alone.
    if (S_ISLNK(st.st_mode) && (descriptor_named(name) || stat(name, &st) != 0))
        return -1;
    if (!S_ISREG(st.st_mode))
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
    // PATH_MAX counts the ending NUL, so a name of exactly that length is already too long.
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
        // Saved because close may change errno.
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
