/*
 * Exercises the index through its public calls: words go in, then come back by exact lookup or by
 * a walk in word order, and recorded references are read back and compared with a plain list kept
 * alongside. Lookups go through the tree, so no word table is built here. The findability cases
 * need only the word rules and no index. Where references are recorded, the cell layout has to be
 * fixed first, and the folding test builds each step on the words left by the step before.
 */
#include "index/word_index.h"
#include "index/word_index_for_tests.h"
#include "words/word_rules.h"

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace {

class WordIndexTest : public ::testing::Test {
protected:
    // A new empty index in place of the one before.
    void renew_index() { index_ = std::make_unique<WordIndex>(); }
    void add_search_word(const char* w) { index_->add_search_word(w); }
    void set_fold_case(bool fold) { index_->set_fold_case(fold); }
    // The leading :: picks the free helper, which this member's name would otherwise hide. The
    // helper returns null for an empty word or one that begins with a digit, without asking the
    // tree.
    WordEntry* find_word(const char* w, size_t len) { return ::find_word(*index_, w, len); }
    std::vector<std::string> words()
    {
        std::vector<std::string> walked;
        index_->for_each_entry(
            [&](const WordEntry* e) { walked.emplace_back(e->word, e->word_len); });
        return walked;
    }

    std::unique_ptr<WordIndex> index_ = std::make_unique<WordIndex>();
};

TEST_F(WordIndexTest, OrdersByUnsignedBytesWithPrefixesFirst)
{
    // The byte \xE9 sorts last only if bytes compare as unsigned; as a signed char it would be
    // negative and come first. "_" (0x5F) falls between the capitals and the small letters.
    for (const char* w : {"alpha", "Zeta", "_x", "main", "Main", "ma", "\xE9t\xE9", "a"})
        add_search_word(w);
    EXPECT_EQ(words(),
        (std::vector<std::string>{"Main", "Zeta", "_x", "a", "alpha", "ma", "main", "\xE9t\xE9"}));
}

// The word rules: ASCII letters, digits and "_", not beginning with a digit.
TEST(Findable, OnlyWordsTheScannerCanCut)
{
    // The explicit length 4 keeps the NUL inside the string; without it the word would end at
    // "nul" and be findable.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"main", true}, {"_", true}, {"A9_z", true}, {"x0", true}, {"", false}, {"9abc", false},
        {"0", false}, {"foo.bar", false}, {"a-b", false}, {"gr\xC3\xBCn", false},
        {"\xE9t\xE9", false}, {"tab\t", false}, {std::string("nul\0", 4), false},
        {"$x", false}, {std::string(300, 'w'), true}};
    for (const auto& [word, findable] : cases)
        EXPECT_EQ(WordRules{}.is_findable(word.data(), word.size()), findable) << word;
}

TEST_F(WordIndexTest, FindsWholeWordsOnly)
{
    std::string long_word(300, 'w');
    add_search_word("foo");
    add_search_word(long_word.c_str());
    // The empty word is stored like any other, which makes the count below 3, though find_word
    // never returns it.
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

// Occurrences come back in the order they were recorded, with their
// files, lines, texts and columns, however the cells fall into blocks.
TEST_F(WordIndexTest, ReferencesComeBackInOrderAcrossBlocksAndFiles)
{
    using Ref = std::tuple<uint32_t, uint64_t, const LineText*, uint64_t>;
    static LineText texts[3];
    // Bit 0 of kept turns line texts on and bit 1 columns, so 0 to 3 cover all four layouts.
    for (int kept = 0; kept < 4; kept++) {
        const bool keep = kept & 1, columns = kept & 2;
        SCOPED_TRACE(std::string(keep ? "lines kept" : "no lines") +
            (columns ? ", columns kept" : ", no columns"));
        // fix_cell_layout asserts that no reference is recorded yet, so each layout needs an index
        // of its own.
        renew_index();
        index_->fix_cell_layout({.line_texts = keep, .columns = columns});
        add_search_word("foo");
        add_search_word("bar");
        WordEntry* foo = find_word("foo", 3);
        WordEntry* bar = find_word("bar", 3);
        ASSERT_NE(foo, nullptr);
        ASSERT_NE(bar, nullptr);
        std::vector<Ref> foo_refs, bar_refs;
        for (uint64_t i = 1; i <= 20000; i++) {
            // Files change every so often; the line numbers pass 2^32.
            uint32_t file = static_cast<uint32_t>(i / 700);
            // Lines also go backwards: i = 5 gives 2^40 + 5 and i = 6 gives 6.
            uint64_t line = i % 5 == 0 ? (uint64_t{1} << 40) + i : i;
            const LineText* text = keep ? &texts[i % 3] : nullptr;
            const uint64_t column = columns ? (i % 7 == 0 ? uint64_t{1} << 33 : i % 50 + 1) : 0;
            index_->append_reference(foo, file, line, text, column);
            foo_refs.emplace_back(file, line, text, column);
            if (i % 3 == 0) {
                index_->append_reference(bar, file, line, text, column);
                bar_refs.emplace_back(file, line, text, column);
            }
        }
        auto refs_of = [&](const WordEntry* e) {
            std::vector<Ref> refs;
            index_->for_each_reference(
                e, [&](uint32_t file, uint64_t line, const LineText* text, uint64_t column) {
                    refs.emplace_back(file, line, text, column);
                });
            return refs;
        };
        EXPECT_EQ(refs_of(foo), foo_refs);
        EXPECT_EQ(refs_of(bar), bar_refs);
        EXPECT_EQ(foo->ref_count, 20000u);
    }
}

}  // namespace

namespace {

// Words that fold to the same as one given before them leave the index
// when folding is turned on, and are refused while it is on; the first
// spelling given stays, as given.
TEST_F(WordIndexTest, FoldingKeepsTheFirstSpellingGiven)
{
    for (const char* w : {"WriteLn", "writeln", "Begin", "x"})
        add_search_word(w);
    set_fold_case(true);
    EXPECT_EQ(words(), (std::vector<std::string>{"Begin", "WriteLn", "x"}));
    for (const char* w : {"WRITELN", "X", "end", "END", "begin"})
        add_search_word(w);
    EXPECT_EQ(words(), (std::vector<std::string>{"Begin", "WriteLn", "end", "x"}));
    set_fold_case(false);
    // Turning folding off went back to exact comparison, so "End" is accepted beside "end".
    add_search_word("End");
    EXPECT_EQ(words(), (std::vector<std::string>{"Begin", "End", "WriteLn", "end", "x"}));
    // The order given decides, not word order: "End" sorts before "end" but was added later, so it
    // is the one dropped.
    set_fold_case(true);
    EXPECT_EQ(words(), (std::vector<std::string>{"Begin", "WriteLn", "end", "x"}));
    set_fold_case(false);
}

}  // namespace
