#include "scan/file_words.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "index/word_index.h"

namespace {

// The number of each word of list, in order, each read from a text that
// holds the 7 bytes after it that number_of may read.
template <bool Fold = false>
std::vector<uint32_t> numbers_of(FileWords& words, const std::vector<std::string>& list)
{
    std::vector<uint32_t> numbers;
    for (const std::string& w : list) {
        const std::string text = std::string(w).append("=;     ");
        numbers.push_back(words.number_of<Fold>(text.data(), w.size()));
    }
    return numbers;
}

// "w0" to "w<count-1>", words enough to grow the table far past its first
// size.
std::vector<std::string> many_words(int count)
{
    std::vector<std::string> words;
    for (int i = 0; i < count; i++)
        words.push_back(std::string("w").append(std::to_string(i)));
    return words;
}

TEST(FileWords, NumbersTheWordsInTheOrderTheyFirstCome)
{
    FileWords words;
    EXPECT_EQ(numbers_of(words, {"b", "a", "b", "a_longer_word_than_eight", "a", "c"}),
        (std::vector<uint32_t>{0, 1, 0, 2, 1, 3}));
    EXPECT_EQ(words.size(), 4u);
    // Words that share their first 8 bytes, or their last, are apart.
    FileWords similar;
    EXPECT_EQ(numbers_of(similar, {"prefix_a_end", "prefix_b_end", "prefix_a_end", "prefix_a"}),
        (std::vector<uint32_t>{0, 1, 0, 2}));
    // With Fold, every spelling of a word is one word.
    FileWords folded;
    EXPECT_EQ(numbers_of<true>(folded, {"Main", "MAIN", "main", "other", "mAiN"}),
        (std::vector<uint32_t>{0, 0, 0, 1, 0}));
}

// Between files the table is emptied, in full after a file that used it
// well and slot by slot after one that left it nearly empty: no word of a
// file before keeps its number, whichever way the next file begins.
TEST(FileWords, NoWordOfAFileBeforeKeepsItsNumber)
{
    const std::vector<std::string> large = many_words(3000);
    const std::vector<std::string> small = {"w5", "x", "w5", "w2999", "y"};
    const std::vector<std::string> next = {"y", "w2999", "x", "z", "w5", "w6"};
    for (bool by_take : {false, true}) {
        SCOPED_TRACE(by_take ? "take" : "clear");
        FileWords words;
        auto next_file = [&] {
            if (by_take)
                (void)words.take();
            else
                words.clear();
            EXPECT_EQ(words.size(), 0u);
        };
        std::vector<uint32_t> in_order(large.size());
        for (size_t i = 0; i < in_order.size(); i++)
            in_order[i] = static_cast<uint32_t>(i);
        EXPECT_EQ(numbers_of(words, large), in_order);
        // The table that 3,000 words grew is cleared in full.
        next_file();
        EXPECT_EQ(numbers_of(words, small), (std::vector<uint32_t>{0, 1, 0, 2, 3}));
        // Four words in that table: only their own slots are cleared.
        next_file();
        EXPECT_EQ(numbers_of(words, next), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(words.size(), 6u);
        next_file();
        // And once more from the large file, on the table it left.
        EXPECT_EQ(numbers_of(words, large), in_order);
        EXPECT_EQ(words.size(), large.size());
    }
}

// What take hands the merge: the file's words in their order, which
// resolve turns into the index's entries, the same entry for a word that
// an earlier file added; the words taken from stay empty for the next file.
TEST(FileWords, TheWordsTakenResolveToTheEntriesOfTheIndex)
{
    WordIndex index;
    index.build_table(WordRules{});
    index.begin_vocabulary(false);
    FileWords scanning;
    numbers_of(scanning, {"beta", "alpha", "beta", "a_word_of_many_bytes"});
    FileWords first = scanning.take();
    EXPECT_EQ(scanning.size(), 0u);
    numbers_of(scanning, {"alpha", "gamma"});
    FileWords second = scanning.take();
    first.resolve(index);
    second.resolve(index);
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 2u);
    auto word_of = [](const WordEntry* e) { return std::string(e->word, e->word_len); };
    EXPECT_EQ(word_of(first.entry(0)), "beta");
    EXPECT_EQ(word_of(first.entry(1)), "alpha");
    EXPECT_EQ(word_of(first.entry(2)), "a_word_of_many_bytes");
    EXPECT_EQ(second.entry(0), first.entry(1));
    EXPECT_EQ(word_of(second.entry(1)), "gamma");
    EXPECT_GE(first.bytes(), std::string("betaalphaa_word_of_many_bytes").size());
    index.finish_vocabulary();
}

}  // namespace
