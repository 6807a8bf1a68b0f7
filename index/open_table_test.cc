#include "index/open_table.h"

#include <map>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

struct Slot {
    uint64_t key;  // 0 for an empty slot
    uint64_t hash;

    bool empty() const { return key == 0; }
};

// Keys in a few hashes only, so that runs of slots collide and wrap
// around the table's end; every key found again after the table grew, the
// missing ones not, and a table emptied run by run holds nothing.
TEST(OpenTable, FindsWhatItHoldsThroughCollisionsAndGrowth)
{
    OpenTable<Slot> table;
    table.reset(4);
    std::map<uint64_t, uint64_t> held;  // key: hash
    std::mt19937_64 rng(7);
    auto hash_of = [](const Slot& s) { return s.hash; };
    for (uint64_t key = 1; key <= 3000; key++) {
        const uint64_t hash = rng() % 5 == 0 ? rng() : key % 7 + (uint64_t{1} << 40) - 3;
        Slot& at = table.probe(hash, [&](const Slot& s) { return s.key == key; });
        ASSERT_TRUE(at.empty());
        table.fill(at, {key, hash}, hash_of, 4);
        held[key] = hash;
        ASSERT_LE(table.used() * 2, table.capacity());
    }
    EXPECT_EQ(table.used(), held.size());
    for (const auto& [key, hash] : held) {
        const Slot* s = table.find(hash, [&](const Slot& s) { return s.key == key; });
        ASSERT_NE(s, nullptr) << key;
        EXPECT_EQ(s->key, key);
        const uint64_t other = key + 100000;
        EXPECT_EQ(table.find(hash, [&](const Slot& s) { return s.key == other; }), nullptr);
    }
    for (const auto& [key, hash] : held)
        table.clear_run(hash);
    table.forget_used();
    for (const auto& [key, hash] : held)
        EXPECT_EQ(table.find(hash, [&](const Slot& s) { return s.key == key; }), nullptr);
    EXPECT_EQ(table.used(), 0u);
}

// Every spelling of a word that differs only in ASCII case has the hash
// of the word folded; words that differ in a byte the head and tail leave
// out (in the middle of a long word) differ in their hash.
TEST(OpenTable, TheWordHashFoldsAndSeesEveryByte)
{
    const std::string word = "Some_Identifier_Of_Forty_Bytes_Or_So_xyz";
    std::string lower = word;
    for (char& c : lower)
        c = fold_byte(c);
    auto head = [](const std::string& w, bool fold) {
        uint64_t h = 0;
        memcpy(&h, w.data(), std::min<size_t>(w.size(), 8));
        return fold ? fold_eight(h) : h;
    };
    EXPECT_EQ(word_hash<true>(head(word, true), word.data(), word.size()),
        word_hash<false>(head(lower, false), lower.data(), lower.size()));
    EXPECT_NE(word_hash<false>(head(word, false), word.data(), word.size()),
        word_hash<false>(head(lower, false), lower.data(), lower.size()));
    std::string middle = lower;
    middle[20] = 'q';
    EXPECT_NE(word_hash<false>(head(middle, false), middle.data(), middle.size()),
        word_hash<false>(head(lower, false), lower.data(), lower.size()));
}

}  // namespace
