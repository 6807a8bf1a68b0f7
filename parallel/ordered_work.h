// Work done on worker threads and taken up in order on the calling thread:
// task i is produced by some worker, and consumed by the caller only after
// tasks 0 to i - 1, whatever order the workers finish in.
//
// Workers stay within a window of tasks ahead of the consumer, and start
// no task while the tasks produced and not yet consumed, with the most
// that those in progress may reach, would hold more than a budget of
// bytes (but for the one the consumer waits for), so that what waits to be
// consumed stays bounded.  The calling thread produces tasks too while it
// would otherwise wait.
//
// A task is handed back, never acted on early: a producer that runs out
// of memory (out_of_memory throws std::bad_alloc on a worker) or that
// cannot finish leaves its task unproduced, and the consumer then does it
// itself at its turn.  When memory runs out on the calling thread, the
// workers are stopped and what they hold is freed, and the calling thread
// goes on alone (see set_memory_release).
#pragma once

#include <csignal>

#include <cstddef>
#include <functional>

#if defined(__GLIBC__)
#include <pthread.h>
#endif

// Produces a task; returns the bytes it holds until it is consumed.  It
// runs on a worker thread, or on the calling thread as a worker.
using produce_fn = std::function<size_t(size_t task)>;

// The bytes that tasks in flight may hold in all, by default.
constexpr size_t waiting_bytes_budget = 32 << 20;

struct OrderedTasks {
    size_t count = 0;
    unsigned workers = 0;  // threads besides the calling one
    size_t window = 0;  // how far ahead of the consumer a task may start
    size_t budget = waiting_bytes_budget;
    // The most bytes task i may hold while it is produced; counted against
    // the budget from its start.  None when empty.
    std::function<size_t(size_t task)> bytes_at_most;
    // Runs once on every thread that produces and gives its producer there
    // (it may hold state of its own, such as a scanner).
    std::function<produce_fn()> make_producer;
    // Runs on the calling thread, in order, once for every task, produced
    // or not: the caller tells which by what produce left.
    std::function<void(size_t task)> consume;
    // Frees what task i holds and leaves it unproduced: after its producer
    // failed, or when the workers are stopped for memory.  Optional.
    std::function<void(size_t task)> release;
    // Frees what the producers keep for later tasks (a pool, say), once
    // the workers were stopped for memory and the tasks released: the
    // calling thread, alone from then on, has no use for it.  Optional.
    std::function<void()> stopped;
};

// Runs the tasks.  Returns false, having run nothing, when no worker
// thread could be started.
bool run_in_order(const OrderedTasks& tasks);

// The same with the default budget and no release.
bool run_in_order(size_t count, unsigned workers, size_t window,
    const std::function<produce_fn()>& make_producer, const std::function<void(size_t)>& consume);

// True on a producing thread once the workers are being stopped: a long
// task then gives up, unproduced.
bool producers_stopping();

// Whether the address space is limited (ulimit -v).
bool address_space_limited();

// Under a limit on the address space, how many of wanted worker threads
// (with their stacks) may start: no more than a sixteenth of what is left.
unsigned workers_for_address_space(unsigned wanted);

// While it lives, threads are made with the small stacks of workers:
// std::thread takes the default attributes, which glibc lets one set.
// They are also made with every signal blocked but those of a fault, so
// that the calling thread alone takes the signals sent to the process: a
// handler that removes a temporary report then never runs on a worker
// while the calling thread renames that file.
class WorkerStacks {
public:
    WorkerStacks();
    ~WorkerStacks();
    WorkerStacks(const WorkerStacks&) = delete;
    WorkerStacks& operator=(const WorkerStacks&) = delete;

private:
#if defined(__GLIBC__)
    pthread_attr_t saved_;
#endif
    bool set_ = false;
    sigset_t signals_;  // the calling thread's mask, put back at the end
};
