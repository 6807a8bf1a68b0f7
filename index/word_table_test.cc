#include "index/word_table.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

class WordTableTest : public ::testing::Test {
protected:
    void SetUp() override { create_word_index(); }
    void TearDown() override { destroy_word_index(); }
};

// Short random words over a small alphabet, so that texts hit the search
// words often and miss them by a byte often.
std::string random_word(std::mt19937& rng, size_t max_len)
{
    static const char alphabet[] = "ab_Z09";
    std::string w(1 + rng() % max_len, ' ');
    for (char& c : w)
        c = alphabet[rng() % (sizeof alphabet - 1)];
    return w;
}

TEST_F(WordTableTest, FindsExactlyWhatTheTreeFinds)
{
    std::mt19937 rng(11);
    for (int i = 0; i < 3000; i++)
        add_search_word(random_word(rng, i % 2 ? 6 : 40).c_str());
    WordTable table;
    table.build();
    size_t found = 0;
    for (int i = 0; i < 200000; i++) {
        std::string w = random_word(rng, i % 2 ? 6 : 40);
        WordEntry* expected = find_word(w.data(), w.size());
        ASSERT_EQ(table.find(w.data(), w.size()), expected) << w;
        found += expected != nullptr;
    }
    EXPECT_GT(found, 10000u);
}

TEST_F(WordTableTest, NeverFindsWordsThatBeginWithADigit)
{
    for (const char* w : {"1st", "0x1F", "9", "x1"})
        add_search_word(w);
    WordTable table;
    table.build();
    for (const char* w : {"1st", "0x1F", "9"})
        EXPECT_EQ(table.find(w, strlen(w)), nullptr) << w;
    EXPECT_NE(table.find("x1", 2), nullptr);
}

TEST_F(WordTableTest, WorksEmpty)
{
    WordTable table;
    EXPECT_EQ(table.find("a", 1), nullptr);
    table.build();
    EXPECT_EQ(table.find("a", 1), nullptr);
}

// Words that share their first and last bytes and their length still
// land in different slots and are told apart.
TEST_F(WordTableTest, TellsApartWordsThatDifferOnlyInTheMiddle)
{
    std::vector<std::string> words;
    for (int i = 0; i < 5000; i++) {
        std::string w = "prefix_" + std::to_string(100000 + i) + "_suffix";
        words.push_back(w);
        if (i % 2 == 0)
            add_search_word(w.c_str());
    }
    WordTable table;
    table.build();
    for (size_t i = 0; i < words.size(); i++) {
        WordEntry* e = table.find(words[i].data(), words[i].size());
        ASSERT_EQ(e != nullptr, i % 2 == 0) << words[i];
        if (e != nullptr) {
            EXPECT_EQ(std::string(e->word, e->word_len), words[i]);
        }
    }
}

}  // namespace
