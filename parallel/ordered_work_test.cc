#include "parallel/ordered_work.h"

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

}  // namespace
