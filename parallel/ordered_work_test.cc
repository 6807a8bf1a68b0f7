#include "parallel/ordered_work.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Tasks of many sizes, quick to produce, on several workers within a small
// budget: the calling thread often produces ahead while a worker takes the
// task it meant to, and gives back the room it took for that task.  Every
// task is consumed once and in order, and at each hand-over the bytes
// counted as held cover the task's own (an assert in the Debug builds).
TEST(OrderedWork, ConsumesInOrderTasksOfEverySize)
{
    constexpr size_t count = 20000;
    for (int round = 0; round < 10; round++) {
        std::vector<size_t> order;
        order.reserve(count);
        OrderedTasks tasks;
        tasks.count = count;
        tasks.workers = 4;
        tasks.window = 16;
        tasks.budget = 64 << 10;
        tasks.bytes_at_most = [](size_t i) { return i % 13 * 1000 + 1; };
        tasks.make_producer = []() -> produce_fn { return [](size_t i) { return i % 13 * 500; }; };
        tasks.consume = [&](size_t i) { order.push_back(i); };
        ASSERT_TRUE(run_in_order(tasks));
        ASSERT_EQ(order.size(), count);
        for (size_t i = 0; i < count; i++)
            ASSERT_EQ(order[i], i);
    }
}

// Tasks each far below the budget, produced far faster than they are
// consumed: the workers run ahead until the budget is full and no
// further.  What the tasks in progress may reach, with what those produced
// and not yet consumed hold, never passes the budget but for the one task
// the consumer waits for; the window alone would let it grow to twenty
// times the budget.
TEST(OrderedWork, HoldsNoMoreThanTheBudget)
{
    constexpr size_t budget = 1 << 20, largest = 64 << 10;
    auto most = [](size_t i) { return (16 << 10) + i % 7 * (8 << 10); };
    auto bytes = [most](size_t i) { return most(i) - i % 3 * 1000; };
    std::atomic<size_t> held{0}, peak{0};
    // A task no worker took is consumed unproduced: it held nothing.
    std::vector<std::atomic<bool>> produced(3000);
    auto hold = [&](size_t add, size_t drop) {
        size_t now = held.fetch_add(add) + add - drop;
        held.fetch_sub(drop);
        size_t seen = peak.load();
        while (now > seen && !peak.compare_exchange_weak(seen, now)) { }
    };
    OrderedTasks tasks;
    tasks.count = produced.size();
    tasks.workers = 4;
    tasks.window = 512;
    tasks.budget = budget;
    tasks.bytes_at_most = most;
    tasks.make_producer = [&]() -> produce_fn {
        return [&](size_t i) {
            hold(most(i), 0);
            std::this_thread::sleep_for(std::chrono::microseconds(20));
            hold(0, most(i) - bytes(i));
            produced[i].store(true);
            return bytes(i);
        };
    };
    bool filled = false;
    tasks.consume = [&](size_t i) {
        // The workers fill the budget while the consumer is held up.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (i == 0 && !filled && std::chrono::steady_clock::now() < until) {
            filled = held.load() > budget - 2 * largest;
            std::this_thread::yield();
        }
        if (produced[i].load())
            hold(0, bytes(i));
        if (i % 8 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    };
    ASSERT_TRUE(run_in_order(tasks));
    EXPECT_TRUE(filled) << "the workers never ran ahead to the budget";
    EXPECT_LE(peak.load(), budget + largest);
    EXPECT_EQ(held.load(), 0u);
}

}  // namespace
