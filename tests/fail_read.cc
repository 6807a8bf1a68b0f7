// Loaded into a run with LD_PRELOAD: makes the read() numbered FAIL_READ_AT
// (counting from 1) of each descriptor opened on the file FAIL_READ_NAME
// fail with EIO, as a bad spot of a disk would.  The file is the one that
// open or openat is given by that name or by a path ending in
// "/" FAIL_READ_NAME.  The count is per descriptor because a run may open
// a file more than once (a worker that starts a file ahead of its turn may
// leave it to the main thread, which reads it from the start again).  With
// FAIL_READ_PIECE=n, each read of the file returns at most n bytes, so that
// a test knows how many lines a reader had when its read failed.
// Positional reads (pread) are left alone: they look at a file without
// reading through it.  Workers read files at the same time, so the state
// is atomic.
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// For each descriptor open on the file, 1 + the reads made of it so far;
// 0 for every other one.  A higher descriptor is never the file.
constexpr int tracked_fds = 4096;
std::atomic<long> reads_of[tracked_fds];

const char* failing_name()
{
    static const char* name = getenv("FAIL_READ_NAME");
    return name;
}

bool names_the_file(const char* path)
{
    const char* name = failing_name();
    if (name == nullptr || path == nullptr)
        return false;
    size_t path_length = strlen(path), name_length = strlen(name);
    if (path_length == name_length)
        return strcmp(path, name) == 0;
    return path_length > name_length && path[path_length - name_length - 1] == '/' &&
        strcmp(path + path_length - name_length, name) == 0;
}

long number_from(const char* variable)
{
    const char* text = getenv(variable);
    return text != nullptr ? atol(text) : 0;
}

// The next definition of the function after this library's: the C
// library's, or a sanitizer's that calls it.
template <class Function> Function next(const char* symbol)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

int remember(int fd, const char* path)
{
    if (fd >= 0 && fd < tracked_fds)
        reads_of[fd] = names_the_file(path) ? 1 : 0;
    return fd;
}

bool takes_mode(int flags)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    mode_t mode = takes_mode(flags) ? va_arg(args, mode_t) : 0;
    va_end(args);
    static auto real = next<int (*)(const char*, int, ...)>("open");
    return remember(real(path, flags, mode), path);
}

int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    mode_t mode = takes_mode(flags) ? va_arg(args, mode_t) : 0;
    va_end(args);
    static auto real = next<int (*)(const char*, int, ...)>("open64");
    return remember(real(path, flags, mode), path);
}

int openat(int folder, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    mode_t mode = takes_mode(flags) ? va_arg(args, mode_t) : 0;
    va_end(args);
    static auto real = next<int (*)(int, const char*, int, ...)>("openat");
    return remember(real(folder, path, flags, mode), path);
}

int openat64(int folder, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    mode_t mode = takes_mode(flags) ? va_arg(args, mode_t) : 0;
    va_end(args);
    static auto real = next<int (*)(int, const char*, int, ...)>("openat64");
    return remember(real(folder, path, flags, mode), path);
}

int close(int fd)
{
    if (fd >= 0 && fd < tracked_fds)
        reads_of[fd] = 0;
    static auto real = next<int (*)(int)>("close");
    return real(fd);
}

ssize_t read(int fd, void* buffer, size_t size)
{
    static auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    if (fd < 0 || fd >= tracked_fds || reads_of[fd] == 0)
        return real(fd, buffer, size);
    static const long fail_at = number_from("FAIL_READ_AT");
    static const long piece = number_from("FAIL_READ_PIECE");
    // The value before the increment is the number of this read.
    if (reads_of[fd]++ == fail_at) {
        errno = EIO;
        return -1;
    }
    if (piece > 0 && size > static_cast<size_t>(piece))
        size = piece;
    return real(fd, buffer, size);
}
}
