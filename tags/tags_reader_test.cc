#include "tags/tags_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "index/word_index.h"
#include "index/word_table.h"
#include "words/word_rules.h"

namespace {

TEST(TagFiles, PlainPathsAndNamesRelativeToTheTagsFile)
{
    EXPECT_EQ(plain_path("./a//b/./c"), "a/b/c");
    EXPECT_EQ(plain_path("a/b/"), "a/b");
    EXPECT_EQ(plain_path("/usr//include/./x.h"), "/usr/include/x.h");
    EXPECT_EQ(plain_path("../src/a.c"), "../src/a.c");
    EXPECT_EQ(plain_path("."), ".");
    EXPECT_EQ(plain_path("./"), ".");
    EXPECT_EQ(tag_file_path("tags", "a.c"), "a.c");
    EXPECT_EQ(tag_file_path("./tags", "./a.c"), "a.c");
    EXPECT_EQ(tag_file_path("sub/tags", "a.c"), "sub/a.c");
    EXPECT_EQ(tag_file_path("../tags", "src/a.c"), "../src/a.c");
    EXPECT_EQ(tag_file_path("/tmp/x/tags", "a.c"), "/tmp/x/a.c");
    EXPECT_EQ(tag_file_path("sub/tags", "/usr/include/x.h"), "/usr/include/x.h");
}

class TagsReaderTest : public ::testing::Test {
protected:
    void add_search_word(const char* word) { index_.add_search_word(word); }

    WordRules rules_;
    WordIndex index_;
};

// A tag is kept for every input its file names (a file named twice has
// two), relative to the tags file's folder, and for no other file; its
// name is kept once.
TEST_F(TagsReaderTest, KeepsTheTagsOfTheInputsAndEveryNameOnce)
{
    InputNames inputs;
    inputs.add("./src/a.c", 0);
    inputs.add("src/b.c", 1);
    inputs.add("src//a.c", 2);
    TagsReader reader(inputs, 3, rules_);
    reader.read_text("src/tags",
        "!_TAG_FILE_SORTED\t1\t/0=unsorted/\n"
        "alpha\ta.c\t/^int alpha(void)$/;\"\tf\n"
        "alpha\tb.c\t4;\"\td\n"
        "beta\tother.c\t9;\"\tf\n"
        "gamma\t./b.c\t/^gamma$/;\"\tv\tline:2\n");
    TagSet set = reader.take();
    EXPECT_FALSE(set.failed);
    ASSERT_EQ(set.names.size(), 3u);
    EXPECT_EQ(set.names[0], "alpha");
    EXPECT_EQ(set.names[1], "beta");
    EXPECT_EQ(set.names[2], "gamma");
    ASSERT_EQ(set.by_file[0].size(), 1u);
    EXPECT_EQ(set.by_file[0][0].line, 0u);
    EXPECT_EQ(set.by_file[0][0].tag_line, 2u);
    EXPECT_EQ(set.by_file[0][0].pattern.length, 15u);
    ASSERT_EQ(set.by_file[1].size(), 2u);
    EXPECT_EQ(set.by_file[1][0].line, 4u);
    EXPECT_EQ(set.by_file[1][1].line, 2u);
    EXPECT_EQ(set.by_file[1][1].name, 2u);
    EXPECT_EQ(set.by_file[2].size(), 1u);
}

// With -i a name is one name in any case, spelt as met first.
TEST_F(TagsReaderTest, FoldedNamesAreOneName)
{
    rules_.fold_case = true;
    InputNames inputs;
    TagsReader reader(inputs, 0, rules_);
    reader.read_text("tags", "Foo\ta.c\t1\nfoo\ta.c\t2\nFOO\tb.c\t3\n");
    TagSet set = reader.take();
    ASSERT_EQ(set.names.size(), 1u);
    EXPECT_EQ(set.names[0], "Foo");
}

// Each bad line is passed over, and the run is told it failed; the good
// lines around it are read.
TEST_F(TagsReaderTest, PassesOverBadLinesAndReadsTheRest)
{
    InputNames inputs;
    inputs.add("a.c", 0);
    TagsReader reader(inputs, 1, rules_);
    reader.read_text("tags",
        "good\ta.c\t1\n"
        "no tag here\n"
        "ex\ta.c\t:call X()\n"
        "git-foo\ta.c\t3\n"
        "regex\ta.c\t/^a\\.b$/\n"
        "also_good\ta.c\t/^int also_good;$/\n"
        // A whole line without the name: passed over without a word.
        "anon\ta.c\t/^struct {$/\n");
    TagSet set = reader.take();
    EXPECT_TRUE(set.failed);
    ASSERT_EQ(set.by_file[0].size(), 2u);
    EXPECT_EQ(set.by_file[0][0].tag_line, 1u);
    EXPECT_EQ(set.by_file[0][1].tag_line, 6u);
}

// The definitions of a file: a word's first occurrence on the line a tag
// names, once per word and line; a pattern names the first line it
// matches.
TEST_F(TagsReaderTest, DefinitionsMarkTheFirstOccurrenceOnTheirLine)
{
    add_search_word("alpha");
    add_search_word("beta");
    InputNames inputs;
    inputs.add("a.c", 0);
    TagsReader reader(inputs, 1, rules_);
    reader.read_text("tags",
        "alpha\ta.c\t/^int alpha(int alpha)$/\n"
        "alpha\ta.c\t/^int alpha(int alpha)$/\n"
        "beta\ta.c\t3\n"
        "beta\ta.c\t99\n"
        "gamma\ta.c\t1\n"
        "beta\ta.c\t/^never beta$/\n");
    TagSet set = reader.take();
    const WordTable& table = index_.build_table(rules_);
    Definitions definitions = resolve_tags(set, &table);
    FileDefinitions* d = definitions.of(0);
    ASSERT_NE(d, nullptr);
    const WordKey alpha = key_of(table.find("alpha", 5));
    const WordKey beta = key_of(table.find("beta", 4));
    d->begin_scan();
    std::vector<std::string> texts = {"", "alpha beta", "int alpha(int alpha)", "beta beta",
        "int alpha(int alpha)"};
    auto text_of = [&](uint64_t line) { return [&texts, line] { return std::string_view(texts[line]); }; };
    EXPECT_FALSE(d->defines(alpha, 1, text_of(1)));
    EXPECT_FALSE(d->defines(beta, 1, text_of(1)));
    EXPECT_TRUE(d->defines(alpha, 2, text_of(2)));
    EXPECT_FALSE(d->defines(alpha, 2, text_of(2)));
    EXPECT_TRUE(d->defines(beta, 3, text_of(3)));
    EXPECT_FALSE(d->defines(beta, 3, text_of(3)));
    EXPECT_FALSE(d->defines(alpha, 4, text_of(4)));
    d->end_scan(4);
    const std::vector<FileDefinitions::Problem> problems = d->problems();
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].tag->tag_line, 4u);
    EXPECT_TRUE(problems[0].past_end);
    EXPECT_EQ(problems[1].tag->tag_line, 6u);
    EXPECT_FALSE(problems[1].past_end);
    // A scan again finds the same.
    d->begin_scan();
    EXPECT_TRUE(d->defines(alpha, 2, text_of(2)));
}

}  // namespace
