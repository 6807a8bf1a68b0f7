#include "platform/ordered_work.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <vector>

#include "platform/fatal.h"

void share_allocator_arenas_under_address_limit()
{
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        mallopt(M_ARENA_MAX, 1);
#endif
}

namespace {

class OrderedWork {
public:
    OrderedWork(size_t count, size_t window, const std::function<produce_fn()>& make_producer)
        : count_(count)
        , window_(window)
        , make_producer_(make_producer)
        , ready_(std::make_unique<std::atomic<bool>[]>(count))
        , held_by_(std::make_unique<size_t[]>(count))
    {
    }

    // Starts up to count workers; returns how many started.
    unsigned start(unsigned count)
    {
        share_allocator_arenas_under_address_limit();
        try {
            while (threads_.size() < count)
                threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // No more threads to be had: go on with those that started.
        }
        return static_cast<unsigned>(threads_.size());
    }

    void consume_in_order(const std::function<void(size_t)>& consume)
    {
        for (size_t i = 0; i < count_; i++) {
            wait_until_ready(i);
            consume(i);
            held_.fetch_sub(held_by_[i]);
            consumed_.store(i + 1);
            if (workers_waiting_.load() > 0) {
                std::lock_guard<std::mutex> hold(lock_);
                room_.notify_all();
            }
        }
    }

    // Waits for every worker to end.  One that ran out of memory never
    // does: then the run ends here.
    void join()
    {
        {
            std::unique_lock<std::mutex> hold(lock_);
            while (workers_done_ < threads_.size())
                wait_a_little(hold);
        }
        for (std::thread& t : threads_)
            t.join();
    }

private:
    void work()
    {
        mark_worker_thread();
        produce_fn produce = make_producer_();
        for (;;) {
            size_t i = next_.fetch_add(1);
            if (i >= count_)
                break;
            if (!has_room(i))
                wait_for_room(i);
            held_by_[i] = produce(i);
            held_.fetch_add(held_by_[i]);
            ready_[i].store(true);
            // The lock orders this against the consumer's look at ready_.
            std::lock_guard<std::mutex> hold(lock_);
            if (consumer_waits_for_ == i)
                done_.notify_all();
        }
        std::lock_guard<std::mutex> hold(lock_);
        workers_done_++;
        done_.notify_all();
    }

    // The task the consumer needs next always has room: it never waits
    // for tasks after it.
    bool has_room(size_t i) const
    {
        size_t consumed = consumed_.load();
        return i == consumed || (i < consumed + window_ && held_.load() <= waiting_bytes_budget);
    }

    void wait_for_room(size_t i)
    {
        std::unique_lock<std::mutex> hold(lock_);
        workers_waiting_++;
        room_.wait(hold, [&] { return has_room(i); });
        workers_waiting_--;
    }

    void wait_until_ready(size_t i)
    {
        if (ready_[i].load())
            return;
        std::unique_lock<std::mutex> hold(lock_);
        consumer_waits_for_ = i;
        while (!ready_[i].load())
            wait_a_little(hold);
        consumer_waits_for_ = SIZE_MAX;
    }

    // A worker that ran out of memory never finishes its task, so the
    // consumer looks at the flag now and then while it waits.
    void wait_a_little(std::unique_lock<std::mutex>& hold)
    {
        if (worker_out_of_memory())
            out_of_memory();
        done_.wait_for(hold, std::chrono::milliseconds(20));
    }

    const size_t count_;
    const size_t window_;
    const std::function<produce_fn()>& make_producer_;
    std::unique_ptr<std::atomic<bool>[]> ready_;  // task i is produced
    std::vector<std::thread> threads_;
    std::atomic<size_t> next_{0};  // the next task for a worker to take
    std::atomic<size_t> consumed_{0};  // tasks consumed so far
    std::unique_ptr<size_t[]> held_by_;  // bytes task i holds until consumed
    std::atomic<size_t> held_{0};  // bytes the tasks waiting hold
    std::atomic<unsigned> workers_waiting_{0};  // changed under lock_
    std::mutex lock_;
    std::condition_variable done_;  // a task or a worker is through
    std::condition_variable room_;  // the consumer moved on
    size_t consumer_waits_for_ = SIZE_MAX;  // guarded by lock_
    size_t workers_done_ = 0;  // guarded by lock_
};

}  // namespace

bool run_in_order(size_t count, unsigned workers, size_t window,
    const std::function<produce_fn()>& make_producer, const std::function<void(size_t)>& consume)
{
    OrderedWork work(count, window, make_producer);
    if (work.start(workers) == 0)
        return false;
    work.consume_in_order(consume);
    work.join();
    return true;
}
