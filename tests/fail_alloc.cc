// Loaded into a run with LD_PRELOAD: makes the heap allocation numbered
// FAIL_ALLOC_AT (counting from 1, from the start of the process) return
// null, as a full heap would.  Every call of malloc, calloc and realloc
// counts; operator new comes through malloc.  With FAIL_ALLOC_COUNT naming
// a file, a process that ends normally writes there how many it made.
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* old, size_t size);
}

namespace {

std::atomic<long> calls;

bool this_one_fails()
{
    static long fail_at = -1;
    if (fail_at < 0) {
        // getenv allocates nothing.
        const char* text = getenv("FAIL_ALLOC_AT");
        fail_at = text != nullptr ? atol(text) : 0;
    }
    if (++calls != fail_at)
        return false;
    errno = ENOMEM;
    return true;
}

__attribute__((destructor)) void write_count()
{
    const char* name = getenv("FAIL_ALLOC_COUNT");
    if (name == nullptr)
        return;
    char text[32];
    int n = snprintf(text, sizeof text, "%ld\n", calls.load());
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        if (write(fd, text, n) != n)
            _exit(125);
        close(fd);
    }
}

}  // namespace

extern "C" {

void* malloc(size_t size)
{
    return this_one_fails() ? nullptr : __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    return this_one_fails() ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* old, size_t size)
{
    return this_one_fails() ? nullptr : __libc_realloc(old, size);
}
}
