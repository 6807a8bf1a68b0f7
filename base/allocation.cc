#include "base/allocation.h"

#include <atomic>
#include <cstdlib>
#include <cstddef>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// What the main thread does when memory runs out, both installed at
// start: the release that may free some (read and written on the main
// thread only), then the handler that ends the run.
struct OutOfMemoryHandlers {
    bool (*release)() = nullptr;
    void (*end_run)() = nullptr;
} handlers;
thread_local bool on_worker_thread = false;
std::atomic<bool> worker_ran_out{false};

// After a failed allocation: returns when memory was freed and the
// allocation is worth another try; else the run ends (or, on a worker,
// the task is given up).
void release_memory_or_give_up()
{
    if (!on_worker_thread && handlers.release != nullptr && handlers.release())
        return;
    out_of_memory();
}

}  // namespace

void set_out_of_memory_handler(void (*handler)())
{
    handlers.end_run = handler;
}

void new_handler_for_out_of_memory()
{
    // Returning from here makes operator new try its allocation again.
    release_memory_or_give_up();
}

bool mark_worker_thread(bool worker)
{
    bool was = on_worker_thread;
    on_worker_thread = worker;
    return was;
}

bool worker_out_of_memory()
{
    return worker_ran_out.load();
}

void set_memory_release(bool (*release)())
{
    handlers.release = release;
}

void out_of_memory()
{
    if (on_worker_thread) {
        worker_ran_out.store(true);
        throw std::bad_alloc();
    }
    if (handlers.end_run != nullptr)
        handlers.end_run();
    _exit(1);
}

void* must_malloc(size_t size)
{
    for (;;) {
        // malloc(0) may return null, which would look like a failure, so one byte is asked for.
        if (void* p = malloc(size == 0 ? 1 : size))
            return p;
        release_memory_or_give_up();
    }
}

void* must_calloc(size_t count, size_t size)
{
    for (;;) {
        if (void* p = calloc(count == 0 ? 1 : count, size == 0 ? 1 : size))
            return p;
        release_memory_or_give_up();
    }
}

void* must_realloc(void* old, size_t size)
{
    for (;;) {
        // A failed realloc leaves old untouched, so the next round can pass it again.
        if (void* p = realloc(old, size == 0 ? 1 : size))
            return p;
        release_memory_or_give_up();
    }
}

void* must_map_pages(size_t size)
{
    for (;;) {
        // mmap refuses a size of 0, which would count here as running out of memory.
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED)
            return p;
        release_memory_or_give_up();
    }
}

void unmap_pages(void* pages, size_t size)
{
    munmap(pages, size);
}

namespace {

// In front of a block of must_allocate_for_merge: the size of its pages,
// 0 for a heap block.  Keeps the block's alignment that of malloc.
struct alignas(std::max_align_t) MergeBlockHead {
    size_t mapped;
};

bool address_space_is_limited()
{
    static const bool limited = [] {
        struct rlimit limit;
        return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
    }();
    return limited;
}

}  // namespace

void* must_allocate_for_merge(size_t size)
{
    const size_t whole = sizeof(MergeBlockHead) + size;
    MergeBlockHead* head;
    if (on_worker_thread && address_space_is_limited()) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t mapped = (whole + page - 1) / page * page;
        head = static_cast<MergeBlockHead*>(must_map_pages(mapped));
        head->mapped = mapped;
    } else {
        head = static_cast<MergeBlockHead*>(must_malloc(whole));
        head->mapped = 0;
    }
    return head + 1;
}

void free_for_merge(void* block)
{
    if (block == nullptr)
        return;
    MergeBlockHead* head = static_cast<MergeBlockHead*>(block) - 1;
    if (head->mapped != 0)
        unmap_pages(head, head->mapped);
    else
        free(head);
}
