#include "parallel/ordered_work.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <climits>
#include <fcntl.h>
#include <memory>
#include <new>
#include <pthread.h>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#endif
#include <vector>

#include "base/allocation.h"
#include "base/allocator_arenas.h"

namespace {

// A worker's stack.  The scanner and the report's formatter need a few
// kilobytes: every test passed with 16 KB, allocation failures unwinding
// on the workers too.  The default of 8 MB per thread took an
// address-space limit that one thread fits in.  The sanitizers need far
// more, and keep the default.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t worker_stack_size = 0;
#else
constexpr size_t worker_stack_size = 64 << 10;
#endif

// What a worker may take beyond its stack (its buffers and a share of the
// work in flight), for the count an address-space limit allows.
constexpr size_t worker_bytes = 256 << 10;

// The bytes of address space the process has mapped; 0 when unknown.
size_t address_space_used()
{
    int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[64] = {};
    ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    size_t pages = 0;
    for (ssize_t i = 0; i < got && text[i] >= '0' && text[i] <= '9'; i++)
        pages = pages * 10 + (text[i] - '0');
    return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

std::atomic<bool> stopping{false};

// Sleeping until a word changes, for the workers that wait for room.
// std::atomic's wait spins first, and in libstdc++ yields the processor a
// dozen times before it sleeps: a worker woken to find no room yet went
// through that again every time, a dozen system calls and context
// switches for nothing (most of a run's context switches at 15 threads
// with -a).  On Linux the futex is called straight away instead.
#if defined(__linux__)
void sleep_while(std::atomic<uint32_t>& word, uint32_t seen)
{
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr,
        nullptr, 0);
}

// Wakes up to count of the threads asleep on word.
void wake_sleepers(std::atomic<uint32_t>& word, unsigned count)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE,
        static_cast<int>(std::min<unsigned>(count, INT_MAX)), nullptr, nullptr, 0);
}
#else
void sleep_while(std::atomic<uint32_t>& word, uint32_t seen)
{
    word.wait(seen);
}

void wake_sleepers(std::atomic<uint32_t>& word, unsigned count)
{
    if (count >= UINT_MAX / 2)
        word.notify_all();
    else
        for (unsigned k = 0; k < count; k++)
            word.notify_one();
}
#endif

constexpr size_t no_task = SIZE_MAX;

class OrderedWork {
public:
    explicit OrderedWork(const OrderedTasks& tasks)
        : t_(tasks)
        , ready_(std::make_unique<std::atomic<uint32_t>[]>(tasks.count))
        , held_by_(std::make_unique<size_t[]>(tasks.count))
    {
    }

    // Starts the first of up to count workers; returns how many started.
    // The others start one at a time, when the consumer finds the task it
    // needs not ready (see get_ready): as many work as keep the consumer
    // busy, so that a run whose consumer is the slower side (a merge, a
    // write) starts no more threads than it can use, to sleep and wake and
    // take memory beside it.
    unsigned start(unsigned count)
    {
        allowed_ = workers_for_address_space(count);
        share_allocator_arenas_under_address_limit();
        if (!unless_out_of_memory([&] { threads_.reserve(allowed_); }))
            return 0;
        start_more(std::min(allowed_, first_workers));
        return static_cast<unsigned>(threads_.size());
    }

    void consume_in_order()
    {
        for (size_t i = 0; i < t_.count; i++) {
            consuming_ = i;
            get_ready(i);
            t_.consume(i);
            size_t held = held_.fetch_sub(held_by_[i]);
            assert(held >= held_by_[i] && "the bytes held never drop below zero");
            consumed_.store(i + 1);
            room_changed(i + 1, held, held - held_by_[i]);
        }
        consuming_ = no_task;
    }

    void join()
    {
        for (std::thread& t : threads_)
            t.join();
        threads_.clear();
    }

    // Stops the workers and frees what the tasks not yet consumed hold;
    // the calling thread then does them alone.  False when done before.
    bool shed()
    {
        if (shed_)
            return false;
        shed_ = true;
        stopping.store(true);
        wake_room_waiters();
        join();
        own_ = nullptr;
        own_failed_ = true;
        for (size_t j = consuming_ == no_task ? 0 : consuming_ + 1; j < t_.count; j++) {
            if (ready_[j].load() == 0)
                continue;
            if (t_.release)
                t_.release(j);
            held_.fetch_sub(held_by_[j]);
            held_by_[j] = 0;
        }
        if (t_.stopped)
            t_.stopped();
        return true;
    }

private:
    // Workers started at once; the rest as the consumer needs them.
    static constexpr unsigned first_workers = 2;

    // Starts up to count more workers, within what start allowed.
    void start_more(unsigned count)
    {
        count = std::min<unsigned>(count, allowed_ - static_cast<unsigned>(threads_.size()));
        if (count == 0)
            return;
        WorkerStacks small;
        bool was = mark_worker_thread(true);
        try {
            for (unsigned k = 0; k < count; k++)
                threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // No more threads to be had: go on with those that started.
            allowed_ = static_cast<unsigned>(threads_.size());
        } catch (const std::bad_alloc&) {
            allowed_ = static_cast<unsigned>(threads_.size());
        }
        mark_worker_thread(was);
    }

    void work()
    {
        mark_worker_thread();
        try {
            produce_fn produce = t_.make_producer();
            for (;;) {
                size_t i = next_.fetch_add(1);
                if (i >= t_.count)
                    break;
                if (!wait_for_room(i)) {
                    mark_ready(i);
                    break;
                }
                // A worker that could not finish a task ends: memory or
                // descriptors are short, or the workers are stopping.
                if (!produce_here(produce, i))
                    break;
            }
        } catch (const std::bad_alloc&) {
            // Its producer could not be made: it takes no task.
        }
        mark_worker_thread(false);
    }

    size_t bytes_at_most(size_t i) const { return t_.bytes_at_most ? t_.bytes_at_most(i) : 0; }

    // Counts what task i may reach against the budget, when it may start
    // now.  The task the consumer needs next always may: it never waits
    // for tasks after it.
    bool take_room(size_t i)
    {
        size_t most = bytes_at_most(i);
        size_t held = held_.load();
        for (;;) {
            size_t consumed = consumed_.load();
            if (i != consumed && (i >= consumed + t_.window || held + most > t_.budget))
                return false;
            if (held_.compare_exchange_weak(held, held + most))
                return true;
        }
    }

    // False when the workers are stopping.
    bool wait_for_room(size_t i)
    {
        for (;;) {
            if (stopping.load())
                return false;
            uint32_t seen = room_epoch_.load();
            if (take_room(i))
                return true;
            room_waiters_.fetch_add(1);
            if (!stopping.load() && room_epoch_.load() == seen)
                sleep_while(room_epoch_, seen);
            room_waiters_.fetch_sub(1);
        }
    }

    // The consumer moved on to task next, the bytes held falling from
    // before to after.  Once an eighth of the window has opened since the
    // last time, it wakes as many workers that wait for room as tasks came
    // into the window (the ones that wait longest hold the first of them);
    // once the bytes held fell to half the budget, all of them, which take
    // up that room together while what is held is work ready for the
    // consumer.  A wake-up per task consumed made a system call per task on
    // the thread that every other waits for, and a worker that woke for one
    // task slept again after it; all the workers woken for an eighth of a
    // small window (a report's parts: 30 at 15 threads) mostly slept again
    // at once, about four sleeps a part.  The consumer wakes them all
    // before it waits itself, so that the worker holding the task it needs,
    // which always has room, is never left asleep, and so does a stop.
    void room_changed(size_t next, size_t before, size_t after)
    {
        if (room_waiters_.load() == 0)
            return;
        const size_t low = t_.budget / 2;
        const size_t step = std::max<size_t>(1, t_.window / 8);
        if (before > low && after <= low)
            wake_room_waiters();
        else if (next % step == 0)
            // As many as there are tasks that came into the window: the
            // workers that wait longest hold the first of them.
            wake_room_waiters(static_cast<unsigned>(std::min<size_t>(step, UINT_MAX / 4)));
    }

    // Wakes up to count of the workers that wait for room; all of them by
    // default.
    void wake_room_waiters(unsigned count = UINT_MAX)
    {
        room_epoch_.fetch_add(1);
        if (room_waiters_.load() == 0)
            return;
        wake_sleepers(room_epoch_, count);
    }

    // Produces task i, whose room is taken.  False when it failed; the
    // task is then left unproduced.
    bool produce_here(const produce_fn& produce, size_t i)
    {
        size_t most = bytes_at_most(i);
        bool done = !stopping.load();
        size_t bytes = 0;
        if (done) {
            try {
                bytes = produce(i);
            } catch (const std::bad_alloc&) {
                done = false;
                if (t_.release)
                    t_.release(i);
            }
        }
        held_by_[i] = bytes;
        held_.fetch_add(bytes);
        held_.fetch_sub(most);
        mark_ready(i);
        return done && !stopping.load();
    }

    void mark_ready(size_t i)
    {
        ready_[i].store(1);
        if (consumer_waits_for_.load() == i)
            ready_[i].notify_one();
    }

    // Makes task i ready for the consumer: a worker's, one the calling
    // thread produces after others while it waits, or, when no worker took
    // it, left for consume to do.
    void get_ready(size_t i)
    {
        // The workers do not keep up: one more, while there are tasks
        // left for it, and once the consumer took as many tasks as there
        // are workers since the last one started (until then it waits for
        // them to get going, not for want of them).
        if (ready_[i].load() == 0 && !shed_ && threads_.size() < allowed_ &&
            next_.load() < t_.count && i >= started_at_ + threads_.size()) {
            start_more(1);
            started_at_ = i;
        }
        for (;;) {
            if (ready_[i].load() != 0)
                return;
            size_t next = next_.load();
            if (next == i && next_.compare_exchange_strong(next, i + 1))
                return;
            if (next <= i || next >= t_.count || !produce_ahead(next))
                break;
        }
        consumer_waits_for_.store(i);
        wake_room_waiters();
        while (ready_[i].load() == 0)
            ready_[i].wait(0);
        consumer_waits_for_.store(no_task);
    }

    // Produces the task after the one the consumer waits for on the calling
    // thread, as a worker would, when it has room.
    bool produce_ahead(size_t next)
    {
        if (stopping.load() || !has_own_producer() || !take_room(next))
            return false;
        // A worker may have taken the task meanwhile: the room taken for it
        // is given back.  (A failed exchange overwrites what it compared,
        // which must not name the task whose room is given back.)
        size_t expected = next;
        if (!next_.compare_exchange_strong(expected, next + 1)) {
            held_.fetch_sub(bytes_at_most(next));
            return false;
        }
        mark_worker_thread();
        produce_here(own_, next);
        mark_worker_thread(false);
        return true;
    }

    bool has_own_producer()
    {
        if (!own_ && !own_failed_) {
            mark_worker_thread();
            try {
                own_ = t_.make_producer();
            } catch (const std::bad_alloc&) {
                own_failed_ = true;
            }
            mark_worker_thread(false);
        }
        return static_cast<bool>(own_);
    }

    const OrderedTasks& t_;
    std::unique_ptr<std::atomic<uint32_t>[]> ready_;  // 1: task i is through
    std::unique_ptr<size_t[]> held_by_;  // bytes task i holds until consumed
    std::vector<std::thread> threads_;
    produce_fn own_;  // the calling thread's producer, once it produced
    std::atomic<size_t> next_{0};  // the next task for a worker to take
    std::atomic<size_t> consumed_{0};  // tasks consumed so far
    std::atomic<size_t> held_{0};  // bytes the tasks in flight hold or may reach
    std::atomic<uint32_t> room_epoch_{0};  // changes when room may have opened
    std::atomic<unsigned> room_waiters_{0};
    std::atomic<size_t> consumer_waits_for_{no_task};
    size_t consuming_ = no_task;  // calling thread only
    bool shed_ = false;  // calling thread only
    bool own_failed_ = false;  // calling thread only
    unsigned allowed_ = 0;  // the most workers to start; calling thread only
    size_t started_at_ = 0;  // the task the consumer needed when the last one started; the same
};

OrderedWork* current_work;  // read and written by the calling thread only

bool release_workers_memory()
{
    return current_work != nullptr && current_work->shed();
}

}  // namespace

bool address_space_limited()
{
    struct rlimit limit;
    return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

// Under a limit on the address space the workers, with their stacks, take
// no more than a sixteenth of what is left of it: what they hold beyond
// one thread's needs must not decide whether a run fits.
unsigned workers_for_address_space(unsigned wanted)
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return wanted;
    size_t used = address_space_used();
    size_t left = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
    size_t allowed = left / 16 / (worker_bytes + worker_stack_size);
    return static_cast<unsigned>(std::min<size_t>(wanted, allowed));
}

WorkerStacks::WorkerStacks()
{
    sigset_t blocked;
    sigfillset(&blocked);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
        sigdelset(&blocked, fault);
    pthread_sigmask(SIG_BLOCK, &blocked, &signals_);
#if defined(__GLIBC__)
    if (worker_stack_size == 0 || pthread_getattr_default_np(&saved_) != 0)
        return;
    pthread_attr_t attr;
    if (pthread_getattr_default_np(&attr) == 0) {
        set_ = pthread_attr_setstacksize(&attr, worker_stack_size) == 0 &&
            pthread_setattr_default_np(&attr) == 0;
        pthread_attr_destroy(&attr);
    }
    if (!set_)
        pthread_attr_destroy(&saved_);
#endif
}

WorkerStacks::~WorkerStacks()
{
#if defined(__GLIBC__)
    if (set_) {
        pthread_setattr_default_np(&saved_);
        pthread_attr_destroy(&saved_);
    }
#endif
    pthread_sigmask(SIG_SETMASK, &signals_, nullptr);
}

bool run_in_order(const OrderedTasks& tasks)
{
    // What one thread would not allocate must not end the run.
    std::unique_ptr<OrderedWork> made;
    if (!unless_out_of_memory([&] { made = std::make_unique<OrderedWork>(tasks); }))
        return false;
    OrderedWork& work = *made;
    stopping.store(false);
    if (work.start(tasks.workers) == 0)
        return false;
    current_work = &work;
    set_memory_release(release_workers_memory);
    work.consume_in_order();
    set_memory_release(nullptr);
    current_work = nullptr;
    work.join();
    return true;
}

bool run_in_order(size_t count, unsigned workers, size_t window,
    const std::function<produce_fn()>& make_producer, const std::function<void(size_t)>& consume)
{
    // Here every task is consumed after it was produced: one that no
    // worker produced is produced on the calling thread first.
    std::unique_ptr<std::atomic<bool>[]> produced;
    produce_fn own;
    OrderedTasks tasks;
    bool made = unless_out_of_memory([&] {
        produced = std::make_unique<std::atomic<bool>[]>(count);
        tasks.count = count;
        tasks.workers = workers;
        tasks.window = window;
        tasks.make_producer = [&]() -> produce_fn {
            produce_fn produce = make_producer();
            return [&produced, produce](size_t i) {
                size_t bytes = produce(i);
                produced[i].store(true);
                return bytes;
            };
        };
        tasks.consume = [&](size_t i) {
            if (!produced[i].load()) {
                if (!own)
                    own = make_producer();
                own(i);
            }
            consume(i);
        };
    });
    return made && run_in_order(tasks);
}

bool producers_stopping()
{
    return stopping.load(std::memory_order_relaxed);
}
