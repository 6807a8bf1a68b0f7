// Allocation that never hands back null: when memory runs out, the run
// ends with the out-of-memory message and status 1.
#pragma once

#include <cstddef>

void* must_malloc(size_t size);
void* must_calloc(size_t count, size_t size);
void* must_realloc(void* old, size_t size);

// Ends the run for want of memory: calls the handler installed below,
// which prints the message (fatal.h installs it at start-up); without one,
// or when it returns, the process ends with status 1.
//
// On a worker thread (see mark_worker_thread) it only raises
// worker_out_of_memory() and blocks the thread for good: only the main
// thread writes messages, and it ends the run when it sees the flag.
[[noreturn]] void out_of_memory();

// Installs what out_of_memory calls on the main thread; null for none.
// Set before any worker thread starts.
void set_out_of_memory_handler(void (*handler)());

// Marks the calling thread as a worker thread.
void mark_worker_thread();
// True once a worker thread ran out of memory.
bool worker_out_of_memory();
