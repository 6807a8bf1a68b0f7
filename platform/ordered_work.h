// Work done on worker threads and taken up in order on the calling thread:
// task i is produced by some worker, and consumed by the caller only after
// tasks 0 to i - 1, whatever order the workers finish in.
//
// Workers stay within a window of tasks ahead of the consumer, and start
// no task while the tasks produced and not yet consumed hold more than a
// budget of bytes (but for the one the consumer waits for), so that what
// waits to be consumed stays bounded.  A worker that runs out of memory
// ends the run on the calling thread (see out_of_memory).
#pragma once

#include <cstddef>
#include <functional>

// Produces a task; returns the bytes it holds until it is consumed.
using produce_fn = std::function<size_t(size_t task)>;

// The bytes that produced tasks may hold while they wait.
constexpr size_t waiting_bytes_budget = 64 << 20;

// Runs tasks 0 to count - 1 on up to workers threads.  make_producer runs
// once on every worker thread and gives the function that produces a task
// there (it may hold state of its own, such as a scanner); consume(i) runs
// on the calling thread, in order, once task i is produced.  Returns false,
// having run nothing, when no worker thread could be started.
bool run_in_order(size_t count, unsigned workers, size_t window,
    const std::function<produce_fn()>& make_producer, const std::function<void(size_t)>& consume);

// Under a limit on the address space, every thread's own malloc arena
// reserves 64 MB of it up front, so a few workers could exhaust a limit
// that the work itself fits in many times over.  Then the threads share
// one arena.  Called before worker threads are started.
void share_allocator_arenas_under_address_limit();
