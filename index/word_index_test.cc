#include "index/word_index.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<std::string> walked;
void collect(void* record)
{
    walked.emplace_back(static_cast<WordEntry*>(record)->word);
}

class WordIndexTest : public ::testing::Test {
protected:
    void SetUp() override { create_word_index(); }
    void TearDown() override { destroy_word_index(); }
    std::vector<std::string> words()
    {
        walked.clear();
        avl_walk(word_index, collect);
        return walked;
    }
};

TEST_F(WordIndexTest, OrdersByUnsignedBytesWithPrefixesFirst)
{
    for (const char* w : {"alpha", "Zeta", "_x", "main", "Main", "ma", "\xE9t\xE9", "a"})
        add_search_word(w);
    EXPECT_EQ(words(),
        (std::vector<std::string>{"Main", "Zeta", "_x", "a", "alpha", "ma", "main", "\xE9t\xE9"}));
}

TEST_F(WordIndexTest, FindsWholeWordsOnly)
{
    std::string long_word(300, 'w');
    add_search_word("foo");
    add_search_word(long_word.c_str());
    add_search_word("");
    EXPECT_NE(find_word("foo", 3), nullptr);
    EXPECT_EQ(find_word("foo_bar", 3 + 4), nullptr);
    EXPECT_EQ(find_word("fo", 2), nullptr);
    EXPECT_EQ(find_word("Foo", 3), nullptr);
    ASSERT_NE(find_word(long_word.data(), long_word.size()), nullptr);
    EXPECT_EQ(find_word(long_word.data(), 259), nullptr);
    std::string longer = long_word + "w";
    EXPECT_EQ(find_word(longer.data(), longer.size()), nullptr);
    EXPECT_EQ(words().size(), 3u);
}

TEST_F(WordIndexTest, ReferencesAppendInOrderAcrossBlocks)
{
    add_search_word("foo");
    add_search_word("bar");
    WordEntry* foo = find_word("foo", 3);
    WordEntry* bar = find_word("bar", 3);
    ASSERT_NE(foo, nullptr);
    ASSERT_NE(bar, nullptr);
    for (unsigned long i = 1; i <= 1000; i++) {
        append_reference(foo)->line = i;
        if (i % 3 == 0)
            append_reference(bar)->line = i;
    }
    auto lines_of = [](const WordEntry* e) {
        std::vector<unsigned long> lines;
        for (const WordRef* r = e->refs; r != nullptr; r = r->next)
            lines.push_back(r->line);
        return lines;
    };
    std::vector<unsigned long> expected(1000);
    for (unsigned long i = 0; i < 1000; i++)
        expected[i] = i + 1;
    EXPECT_EQ(lines_of(foo), expected);
    EXPECT_EQ(lines_of(bar).size(), 333u);
    EXPECT_EQ(lines_of(bar).back(), 999u);
    EXPECT_EQ(foo->ref_count, 1000u);
}

}  // namespace
