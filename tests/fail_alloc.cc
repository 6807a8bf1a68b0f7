// Loaded into a run with LD_PRELOAD: makes the heap allocation numbered
// FAIL_ALLOC_AT (counting from 1, from the start of the process) return
// null, as a full heap would.  Every call of malloc, calloc and realloc
// counts; operator new comes through malloc.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* old, size_t size);
}

namespace {

long calls;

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
