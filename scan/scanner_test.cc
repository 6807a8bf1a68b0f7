#include "scan/scanner.h"

#include <random>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/capture_for_tests.h"
#include "platform/reference_lines_for_tests.h"
#include "scan/reference_words_for_tests.h"

namespace {

using Found = std::tuple<std::string, uint64_t, std::string>;  // word, line, text

std::vector<Found> scanned(FileScanner& scanner, const std::string& bytes, uint64_t* lines)
{
    scanner.start(file_holding(bytes));
    std::vector<Occurrence> all;
    while (scanner.scan_next(all) == TextReader::LINE) { }
    *lines = scanner.lines();
    std::vector<Found> found;
    for (const Occurrence& o : all)
        found.emplace_back(std::string(o.entry->word, o.entry->word_len), o.line,
            o.text ? std::string(o.text->bytes, o.text->size) : "");
    return found;
}

// Line by line, word by word, as the rules say.
std::vector<Found> expected(const std::string& bytes, bool keep, uint64_t* lines)
{
    std::vector<Found> found;
    *lines = 0;
    for (const std::string& line : reference_lines(bytes)) {
        ++*lines;
        for (const std::string& w : reference_words(line))
            if (find_word(w.data(), w.size()) != nullptr)
                found.emplace_back(w, *lines, keep ? line : "");
    }
    return found;
}

class ScannerTest : public ::testing::Test {
protected:
    void SetUp() override { create_word_index(); }
    void TearDown() override
    {
        destroy_word_index();
        set_keep_line_texts(false);
    }
};

// Random files (CR LF, Ctrl-Z, NUL, high bytes, lines short and far longer
// than a read) give the occurrences a plain line-by-line reading gives.
TEST_F(ScannerTest, FindsWhatALineByLineReadingFinds)
{
    for (const char* w : {"a", "ab", "a_b", "Zb", "_", "bb9", "9a"})
        add_search_word(w);
    WordTable table;
    table.build();
    std::mt19937 rng(3);
    const std::string alphabet = std::string("ab_Z9 \n\r\x1A\x80\xFF\t+", 13) + '\0';
    for (bool keep : {false, true}) {
        set_keep_line_texts(keep);
        FileScanner scanner(table);
        for (int round = 0; round < 400; round++) {
            size_t size = round % 50 == 0 ? 600000 + rng() % 100000 : rng() % 3000;
            std::string bytes(size, ' ');
            for (char& c : bytes) {
                c = alphabet[rng() % alphabet.size()];
                // Ctrl-Z ends the file: keep it rare.
                if (c == '\x1A' && rng() % 50 != 0)
                    c = 'a';
                if (c == '\n' && round % 7 == 0)
                    c = 'b';  // long lines
            }
            uint64_t lines = 0;
            uint64_t want_lines = 0;
            std::vector<Found> got = scanned(scanner, bytes, &lines);
            ASSERT_EQ(got, expected(bytes, keep, &want_lines)) << "round " << round;
            ASSERT_EQ(lines, want_lines) << "round " << round;
        }
    }
}

TEST_F(ScannerTest, CountsLinesWithAndWithoutALastNewline)
{
    WordTable table;
    table.build();
    FileScanner scanner(table);
    const std::vector<std::pair<std::string, uint64_t>> cases = {{"", 0}, {"\n", 1}, {"a", 1},
        {"a\nb", 2}, {"a\nb\n", 2}, {"\r\n\r\n", 2}, {"a\x1A\nb\n", 1}, {"\x1A", 0},
        {std::string(100000, '\n'), 100000}};
    for (const auto& [bytes, lines] : cases) {
        uint64_t got = 0;
        scanned(scanner, bytes, &got);
        EXPECT_EQ(got, lines) << bytes.size() << " bytes";
    }
}

}  // namespace
