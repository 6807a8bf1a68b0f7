/*
 * Wraps the C allocators so that callers can use the result unchecked: a null goes to
 * out_of_memory, which does not return.
 */
#include "platform/allocation.h"

#include <atomic>
#include <cstdlib>
#include <unistd.h>

namespace {

void (*out_of_memory_handler)() = nullptr;
thread_local bool on_worker_thread = false;
std::atomic<bool> worker_ran_out{false};

}  // namespace

void set_out_of_memory_handler(void (*handler)())
{
    out_of_memory_handler = handler;
}

void mark_worker_thread()
{
    on_worker_thread = true;
}

bool worker_out_of_memory()
{
    return worker_ran_out.load();
}

void out_of_memory()
{
    if (on_worker_thread) {
        worker_ran_out.store(true);
        // pause returns once a signal handler has run, so the loop is what keeps the thread here.
        for (;;)
            pause();
    }
    if (out_of_memory_handler != nullptr)
        out_of_memory_handler();
    _exit(1);
}

void* must_malloc(size_t size)
{
    // malloc(0) may return null without having failed; asking for 1 byte keeps null meaning out of
    // memory.
    void* p = malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        out_of_memory();
    return p;
}

void* must_calloc(size_t count, size_t size)
{
    void* p = calloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
    if (p == nullptr)
        out_of_memory();
    return p;
}

void* must_realloc(void* old, size_t size)
{
    // Resizing to 0 may free old and return null, which would pass for a failure.
    void* p = realloc(old, size == 0 ? 1 : size);
    if (p == nullptr)
        out_of_memory();
    return p;
}
