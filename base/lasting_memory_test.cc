#include "base/lasting_memory.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(LastingMemory, PiecesAreZeroedAlignedAndApart)
{
    // Small pieces from shared blocks and large ones with blocks of their
    // own, interleaved; each is filled and then checked, so an overlap
    // would show.
    std::vector<std::pair<unsigned char*, size_t>> pieces;
    for (size_t i = 0; i < 2000; i++) {
        size_t size = i % 100 == 0 ? 100000 + i : i % 57 + 1;
        auto* p = static_cast<unsigned char*>(lasting_alloc(size));
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(void*), 0u);
        for (size_t k = 0; k < size; k++)
            ASSERT_EQ(p[k], 0) << "piece " << i;
        memset(p, static_cast<int>(i % 251 + 1), size);
        pieces.emplace_back(p, size);
    }
    for (size_t i = 0; i < pieces.size(); i++) {
        auto [p, size] = pieces[i];
        for (size_t k = 0; k < size; k++)
            ASSERT_EQ(p[k], i % 251 + 1) << "piece " << i;
    }
}

TEST(LastingMemory, CopiesKeepNulBytesAndEndInOne)
{
    const std::string text("a\0b", 3);
    char* copy = lasting_strdup(text.data(), text.size());
    EXPECT_EQ(std::string(copy, 4), std::string("a\0b\0", 4));
}

// A rewind gives back what was taken since the mark, large pieces too:
// what was taken before stays, and what comes next is zeroed again.
TEST(LastingMemory, ARewindGivesBackWhatWasTakenSinceTheMark)
{
    auto* kept = static_cast<unsigned char*>(lasting_alloc(100));
    memset(kept, 7, 100);
    const LastingMark mark = lasting_mark();
    auto* dropped = static_cast<unsigned char*>(lasting_alloc(100));
    memset(dropped, 9, 100);
    for (int i = 0; i < 20; i++)
        memset(lasting_alloc(100000), 9, 100000);
    lasting_rewind(mark);
    auto* again = static_cast<unsigned char*>(lasting_alloc(100));
    for (size_t k = 0; k < 100; k++) {
        ASSERT_EQ(again[k], 0);
        ASSERT_EQ(kept[k], 7);
    }
}

}  // namespace
