#include "index/word_table.h"
#include "index/word_index_for_tests.h"

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

class WordTableTest : public ::testing::Test {
protected:
    // A new empty index in place of the one before.
    void renew_index() { index_ = std::make_unique<WordIndex>(); }
    void add_search_word(const char* w) { index_->add_search_word(w); }
    void set_fold_case(bool fold) { index_->set_fold_case(fold); }
    WordEntry* find_word(const char* w, size_t len) { return ::find_word(*index_, w, len); }
    template <typename F> void for_each_entry(F visit) { index_->for_each_entry(visit); }
    const WordTable& build_table() { return index_->build_table(rules_); }

    WordRules rules_;
    std::unique_ptr<WordIndex> index_ = std::make_unique<WordIndex>();
};

// Looks w up from a heap copy of exactly its size, so that the address
// sanitizer sees a read past either end of the word.
WordEntry* find_exactly(const WordTable& table, const std::string& w)
{
    std::unique_ptr<char[]> copy(new char[w.size()]);
    memcpy(copy.get(), w.data(), w.size());
    return table.find(copy.get(), w.size());
}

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

// With few words the table tests a run's first byte and length before its
// filter, with many it goes to the filter at once: both ways are checked.
TEST_F(WordTableTest, FindsExactlyWhatTheTreeFinds)
{
    std::mt19937 rng(11);
    // Lengths up to 6 make many near neighbours, up to 20 cross the 8 and
    // 16 bytes a slot holds, up to 40 the longer words.
    const size_t max_lens[] = {6, 20, 40};
    for (int words : {40, 3000}) {
        renew_index();
        for (int i = 0; i < words; i++)
            add_search_word(random_word(rng, max_lens[i % 3]).c_str());
        const WordTable& table = build_table();
        size_t found = 0;
        for (int i = 0; i < 200000; i++) {
            std::string w = random_word(rng, max_lens[i % 3]);
            WordEntry* expected = find_word(w.data(), w.size());
            ASSERT_EQ(find_exactly(table, w), expected) << w;
            found += expected != nullptr;
        }
        EXPECT_GT(found, words * 3u) << words;
    }
}

// A word of each length from 1 to 40 bytes, and the words one byte away
// from it at each place: the filter samples only some of the bytes and a
// slot holds a short word whole, so a byte that either leaves out must
// still tell the words apart.  Each table holds the word and one of its
// neighbours only: in so small a table the two often share a probe
// sequence, so that a byte the comparison skips shows.
TEST_F(WordTableTest, TellsApartWordsOneByteApart)
{
    for (size_t len = 1; len <= 40; len++) {
        std::string base;
        for (size_t i = 0; i < len; i++)
            base += static_cast<char>('a' + i % 26);
        for (size_t at = 0; at < len; at++) {
            std::vector<std::string> words = {base, base, base, base, base};
            const char bytes[] = {'Q', '_', '7', '\xE9'};
            for (size_t i = 0; i < 4; i++)
                words[i + 1][at] = bytes[i];
            renew_index();
            add_search_word(words[0].c_str());
            add_search_word(words[1 + at % 2].c_str());
            const WordTable& table = build_table();
            for (const std::string& w : words) {
                WordEntry* expected = find_word(w.data(), w.size());
                ASSERT_EQ(find_exactly(table, w), expected) << w;
            }
        }
    }
}

TEST_F(WordTableTest, NeverFindsWordsThatBeginWithADigit)
{
    for (const char* w : {"1st", "0x1F", "9", "x1"})
        add_search_word(w);
    const WordTable& table = build_table();
    for (const char* w : {"1st", "0x1F", "9"})
        EXPECT_EQ(table.find(w, strlen(w)), nullptr) << w;
    EXPECT_NE(table.find("x1", 2), nullptr);
}

// A word inside a text is read a whole 8 bytes at a time: whatever the
// bytes after it hold, word characters or not, each prefix of a longer run
// is found as itself and as nothing longer.
TEST_F(WordTableTest, FindsAWordInATextWhateverFollowsIt)
{
    const std::string run = "abcdefghijklmnopqrstu";
    for (size_t len = 1; len <= run.size(); len += 2)
        add_search_word(run.substr(0, len).c_str());
    const WordTable& table = build_table();
    for (const char* after : {"", "vwxyz0123", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF", " \n\t.,;:"}) {
        for (size_t len = 1; len <= run.size(); len++) {
            std::string text = run.substr(0, len) + after + std::string(WordTable::read_past, '\0');
            WordEntry* e = table.find_in_text(text.data(), len);
            ASSERT_EQ(e != nullptr, len % 2 == 1) << len << " " << after;
            if (e != nullptr) {
                EXPECT_EQ(std::string(e->word, e->word_len), run.substr(0, len));
            }
        }
    }
}

TEST_F(WordTableTest, WorksEmpty)
{
    WordTable table;
    EXPECT_EQ(table.find("a", 1), nullptr);
    table.build({}, false);
    EXPECT_EQ(table.find("a", 1), nullptr);
    EXPECT_EQ(table.find("a", 0), nullptr);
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
    const WordTable& table = build_table();
    for (size_t i = 0; i < words.size(); i++) {
        WordEntry* e = find_exactly(table, words[i]);
        ASSERT_EQ(e != nullptr, i % 2 == 0) << words[i];
        if (e != nullptr) {
            EXPECT_EQ(std::string(e->word, e->word_len), words[i]);
        }
    }
}

}  // namespace

namespace {

std::string folded(std::string w)
{
    for (char& c : w)
        c = fold_byte(c);
    return w;
}

// With case folded, a run finds the entry of the word it equals but for
// ASCII case, whatever the case of either: short words, words the slots
// hold whole, longer ones; and bytes that fold only by a blind OR of 0x20
// ("@" and "`", "[" and "{", "_" and DEL) stay apart.
TEST_F(WordTableTest, FoldedFindsEverySpellingAndNoOtherWord)
{
    std::mt19937 rng(23);
    auto random_spelling = [&](size_t max_len) {
        static const char alphabet[] = "abzAZB_09@`[{";
        std::string w(1 + rng() % max_len, ' ');
        for (char& c : w)
            c = alphabet[rng() % (sizeof alphabet - 1)];
        return w;
    };
    const size_t max_lens[] = {4, 20, 40};
    for (int words : {30, 2000}) {
        renew_index();
        rules_ = make_word_rules(true, TextEncoding::ascii, "@`[{");
        set_fold_case(true);
        std::map<std::string, WordEntry*> by_fold;
        for (int i = 0; i < words; i++)
            add_search_word(random_spelling(max_lens[i % 3]).c_str());
        for_each_entry([&](WordEntry* e) {
            if (rules_.is_findable(e->word, e->word_len))
                by_fold[folded(std::string(e->word, e->word_len))] = e;
        });
        const WordTable& table = build_table();
        ASSERT_TRUE(table.folds());
        size_t found = 0;
        for (int i = 0; i < 200000; i++) {
            std::string w = random_spelling(max_lens[i % 3]);
            auto it = by_fold.find(folded(w));
            WordEntry* expected = it == by_fold.end() ? nullptr : it->second;
            if (!rules_.is_findable(w.data(), w.size()))
                expected = nullptr;
            ASSERT_EQ(find_exactly(table, w), expected) << w;
            found += expected != nullptr;
        }
        EXPECT_GT(found, 100u) << words;
        set_fold_case(false);
        rules_ = {};
    }
}

}  // namespace
