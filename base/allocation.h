// Allocation that never hands back null: when memory runs out, the run
// ends with the out-of-memory message and status 1.
#pragma once

#include <cstddef>
#include <new>

void* must_malloc(size_t size);
void* must_calloc(size_t count, size_t size);
void* must_realloc(void* old, size_t size);

// Pages of their own, outside the heap, zeroed: unmapping them gives their
// address space back, where freed heap memory stays mapped between blocks
// taken after it.  For what the workers hold, which the main thread may
// need back under a limit on the address space (ulimit -v).
void* must_map_pages(size_t size);
void unmap_pages(void* pages, size_t size);

// Memory for what a producer builds on a worker thread and a merge frees
// later, on any thread (the words of -a): on a worker under a limit on the
// address space, pages of its own, so that freeing them gives the address
// space back once the workers were stopped for memory (a heap block a
// worker took stays mapped while blocks taken after it lie above, where
// one thread would have nothing); elsewhere the heap.  The block says
// which it is.  Ends the run, or throws on a worker, as must_malloc does.
void* must_allocate_for_merge(size_t size);
void free_for_merge(void* block);

// A standard allocator over must_allocate_for_merge, for containers.
template <typename T> struct MergeAllocator {
    using value_type = T;
    MergeAllocator() = default;
    template <typename U> MergeAllocator(const MergeAllocator<U>&) { }
    T* allocate(size_t n) { return static_cast<T*>(must_allocate_for_merge(n * sizeof(T))); }
    void deallocate(T* p, size_t) { free_for_merge(p); }
    template <typename U> bool operator==(const MergeAllocator<U>&) const { return true; }
};

// Ends the run for want of memory: calls the handler installed below,
// which prints the message (fatal.h installs it at start-up); without one,
// or when it returns, the process ends with status 1.
//
// On a worker thread (see mark_worker_thread) it throws std::bad_alloc
// instead, and raises worker_out_of_memory(): only the main thread writes
// messages.  The worker's loop catches it, frees what the task held and
// hands the task back, and the main thread does it again at its turn, as
// one thread would.
[[noreturn]] void out_of_memory();

// Installs what out_of_memory calls on the main thread; null for none.
// Set before any worker thread starts.
void set_out_of_memory_handler(void (*handler)());

// What the C++ new handler does: gives the main thread's memory release
// (below) its chance, then out_of_memory.
void new_handler_for_out_of_memory();

// Marks the calling thread as a worker, or no longer one; returns what it
// was before.
bool mark_worker_thread(bool worker = true);
// True once a worker thread ran out of memory.
bool worker_out_of_memory();

// Runs f as a worker would, an allocation failure thrown as std::bad_alloc
// instead of ending the run: for what the main thread does only to run
// on several threads, and can do without.  False when one failed.
// Any other exception goes on to the caller, the thread's mark restored
// first (else the main thread, still marked, would throw where it must end
// the run).
template <typename F> bool unless_out_of_memory(F f)
{
    bool was = mark_worker_thread(true);
    try {
        f();
    } catch (const std::bad_alloc&) {
        mark_worker_thread(was);
        return false;
    } catch (...) {
        mark_worker_thread(was);
        throw;
    }
    mark_worker_thread(was);
    return true;
}

// Set while worker threads run: called on the main thread when an
// allocation there fails, before the run ends.  It stops the workers and
// frees what they hold, and returns true when memory was freed, so that
// the allocation is worth trying again.  Null for none.
void set_memory_release(bool (*release)());
