#include "scan/scanner.h"

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "text/reference_lines_for_tests.h"
#include "scan/reference_scan_for_tests.h"
#include "scan/reference_words_for_tests.h"
#include "words/unicode_words.h"
#include "index/word_index_for_tests.h"

namespace {

class ScannerTest : public ::testing::Test {
protected:
    void add_search_word(const char* w) { index_.add_search_word(w); }
    // What the scanners made after it keep.
    void fix_cell_layout(CellLayout cells) { cells_ = cells; }
    const WordTable& build_table() { return index_.build_table(rules_); }
    // What a scanner looks for in the table's words, under the test's
    // rules and cell layout.
    WordSearch search(const WordTable& table)
    {
        return {.table = table, .rules = rules_, .index = index_, .cells = cells_};
    }

    // Whether word is a search word of the index.
    const std::function<bool(const std::string&)> in_index = [this](const std::string& word) {
        return find_word(index_, word.data(), word.size()) != nullptr;
    };

    WordRules rules_;
    CellLayout cells_;
    WordIndex index_;
};

// Random files (CR LF, Ctrl-Z, NUL, high bytes, lines short and far longer
// than a read, as Unix text a byte-order mark) give the occurrences a
// plain line-by-line reading gives, with every classifier form and read
// buffers of every size, as DOS text and as Unix text.
TEST_F(ScannerTest, FindsWhatALineByLineReadingFinds)
{
    // Under the sanitizers a quarter of the rounds, the first long DOS
    // text and the long Unix one among them, so that the test keeps well
    // within its time on a loaded machine.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr int rounds = 100;
#else
    constexpr int rounds = 400;
#endif
    for (const char* w : {"a", "ab", "a_b", "Zb", "_", "bb9", "9a"})
        add_search_word(w);
    const WordTable& table = build_table();
    std::mt19937 rng(3);
    const std::string alphabet = std::string("ab_Z9 \n\r\x1A\x80\xFF\t+", 13) + '\0';
    // Half the rounds read DOS text, half Unix text, the long ones too.
    const std::vector<NamedScanMethod> methods[2] = {
        every_scan_method(TextMode::dos), every_scan_method(TextMode::unix_text)};
    for (bool keep : {false, true}) {
        fix_cell_layout({.line_texts = keep});
        std::vector<std::unique_ptr<FileScanner>> scanners[2];
        for (int t = 0; t < 2; t++)
            for (const NamedScanMethod& m : methods[t])
                scanners[t].push_back(std::make_unique<FileScanner>(search(table), m.method));
        for (int round = 0; round < rounds; round++) {
            const int t = round / 2 % 2;
            const TextMode text = t == 0 ? TextMode::dos : TextMode::unix_text;
            size_t size = round % 50 == 0 ? 600000 + rng() % 100000 : rng() % 3000;
            // A Ctrl-Z ends DOS text, mostly within a thousand bytes, but
            // not Unix text: Unix texts as short, but for one longer than
            // a default read, without kept lines (the reference keeps a line's copy per
            // occurrence).
            if (text == TextMode::unix_text)
                size = keep || round != 50 ? size % 1000 : size / 2;
            std::string bytes(size, ' ');
            for (char& c : bytes) {
                c = alphabet[rng() % alphabet.size()];
                // Ctrl-Z ends the file: keep it rare.
                if (c == '\x1A' && rng() % 50 != 0)
                    c = 'a';
                if (c == '\n' && round % 7 == 0)
                    c = 'b';  // long lines
            }
            if (round % 3 == 0)
                bytes.insert(0, "\xEF\xBB\xBF");
            ScanResult want = reference_scan(bytes, in_index, keep, text);
            for (size_t m = 0; m < methods[t].size(); m++) {
                ScanResult got = scanner_scan(*scanners[t][m], bytes);
                const std::string& name = methods[t][m].name;
                ASSERT_EQ(got.found, want.found) << "round " << round << ", " << name;
                ASSERT_EQ(got.lines, want.lines) << "round " << round << ", " << name;
                ASSERT_TRUE(got.read_to_end);
            }
        }
    }
}

// A run's end is found in its 64-byte block or the next, and past that by
// a walk over its bytes: runs of lengths around 64 and 128 bytes, at every
// place in a block and across the text's classified stretches, as search
// words and as runs one byte longer or shorter than one, in the middle of
// the text and at its end.
TEST_F(ScannerTest, FindsRunsOfEveryLengthAcrossBlocks)
{
    const std::vector<size_t> word_lengths = {1, 8, 9, 16, 17, 63, 64, 65, 127, 128, 129, 200};
    auto run = [](size_t len) {
        std::string r;
        for (size_t i = 0; i < len; i++)
            r += static_cast<char>('a' + i % 26);
        return r;
    };
    for (size_t len : word_lengths)
        add_search_word(run(len).c_str());
    const WordTable& table = build_table();
    const std::vector<NamedScanMethod> methods = every_scan_method();
    for (size_t len : word_lengths) {
        for (size_t other : {len - 1, len + 1}) {
            for (size_t at = 0; at < 128; at++) {
                size_t pad = at < 64 ? at : 64 * blocks_per_stretch - 128 + at;
                std::string bytes = std::string(pad, ' ') + run(len) + "\n" + run(other) + " " +
                    std::string(at, '.') + run(len) + " x" + run(len);
                ScanResult want = reference_scan(bytes, in_index, false);
                for (const NamedScanMethod& m : methods) {
                    FileScanner scanner(search(table), m.method);
                    ASSERT_EQ(scanner_scan(scanner, bytes), want)
                        << len << " " << other << " " << at << ", " << m.name;
                }
            }
        }
    }
}

TEST_F(ScannerTest, CountsLinesWithAndWithoutALastNewline)
{
    const WordTable& table = build_table();
    // Lines as DOS text, and as Unix text.
    const std::vector<std::tuple<std::string, uint64_t, uint64_t>> cases = {{"", 0, 0},
        {"\n", 1, 1}, {"a", 1, 1}, {"a\nb", 2, 2}, {"a\nb\n", 2, 2}, {"\r\n\r\n", 2, 2},
        {"a\x1A\nb\n", 1, 2}, {"\x1A", 0, 1}, {"\r", 0, 1}, {"a\rb\r", 1, 1},
        {"\xEF\xBB\xBF", 1, 0}, {"\xEF\xBB\xBF\n", 1, 1}, {"\xEF\xBB", 1, 1},
        {std::string(100000, '\n'), 100000, 100000}};
    for (TextMode text : {TextMode::dos, TextMode::unix_text}) {
        for (const NamedScanMethod& m : every_scan_method(text)) {
            FileScanner scanner(search(table), m.method);
            for (const auto& [bytes, dos_lines, unix_lines] : cases)
                EXPECT_EQ(scanner_scan(scanner, bytes).lines,
                    text == TextMode::dos ? dos_lines : unix_lines)
                    << bytes.size() << " bytes, " << m.name;
        }
    }
}

// Unix text keeps every byte: a CR and a Ctrl-Z separate words as a blank
// does, a CR before a newline is no part of a kept line, and a byte-order
// mark at the start is no part of the first line, wherever the reads cut
// them.
TEST_F(ScannerTest, UnixTextKeepsCarriageReturnsAsSeparators)
{
    for (const char* w : {"foo", "ab", "cd"})
        add_search_word(w);
    const WordTable& table = build_table();
    fix_cell_layout({.line_texts = true});
    using Found = ScanResult::Found;
    const std::string bom = "\xEF\xBB\xBF";
    const std::vector<std::pair<std::string, std::vector<Found>>> cases = {
        {"a = 1\rfoo = 2\n", {{"foo", 1, "a = 1\rfoo = 2"}}},
        {"ab\rcd\r\n", {{"ab", 1, "ab\rcd"}, {"cd", 1, "ab\rcd"}}},
        {"x\r\r\nfoo\r", {{"foo", 2, "foo\r"}}},
        {"ab\x1A" "cd\n\x1A" "foo", {{"ab", 1, "ab\x1A" "cd"}, {"cd", 1, "ab\x1A" "cd"},
            {"foo", 2, "\x1A" "foo"}}},
        {bom + "foo\r\n" + bom + "ab\n", {{"foo", 1, "foo"}, {"ab", 2, bom + "ab"}}},
        {"\xEF\xBB" "foo\n", {{"foo", 1, "\xEF\xBB" "foo"}}},
        {"\xEF" "foo\n", {{"foo", 1, "\xEF" "foo"}}},
    };
    for (const NamedScanMethod& m : every_scan_method(TextMode::unix_text)) {
        FileScanner scanner(search(table), m.method);
        for (const auto& [bytes, found] : cases) {
            ScanResult got = scanner_scan(scanner, bytes);
            EXPECT_EQ(got.found, found) << bytes.size() << " bytes, " << m.name;
            EXPECT_EQ(got, reference_scan(bytes, in_index, true, TextMode::unix_text));
        }
    }
}

// Every search word of the lines read by hand with its line and column:
// the place of its first byte in the line as read (DOS text: CR bytes
// dropped; Unix text: after a byte-order mark), from 1.
using Placed = std::tuple<std::string, uint64_t, uint64_t>;

std::vector<Placed> reference_places(const std::string& bytes, TextMode text,
    const std::function<bool(const std::string&)>& in_index)
{
    std::vector<Placed> places;
    uint64_t line_number = 0;
    for (const std::string& line : reference_lines(bytes, text == TextMode::unix_text)) {
        line_number++;
        for (size_t i = 0; i < line.size();) {
            size_t start = i;
            while (i < line.size() && reference_word_char(line[i]))
                i++;
            if (i == start) {
                i++;
                continue;
            }
            std::string word = line.substr(start, i - start);
            if (!reference_digit(word[0]) && in_index(word))
                places.emplace_back(word, line_number, start + 1);
        }
    }
    return places;
}

std::vector<Placed> scanned_places(FileScanner& scanner, const std::string& bytes)
{
    scanner.start(file_holding(bytes));
    std::vector<Occurrence> all;
    while (scanner.scan_next(all) == TextReader::LINE) { }
    std::vector<Placed> places;
    for (const Occurrence& o : all)
        places.emplace_back(std::string(o.entry->word, o.entry->word_len), o.line, o.column);
    return places;
}

// Columns with and without kept lines, for words at a line's start and
// end, after tabs and CR bytes, on lines longer than a read, in random
// files and with every way of scanning.
TEST_F(ScannerTest, ColumnsAreBytePositionsInTheLinesAsRead)
{
    for (const char* w : {"a", "ab", "Zb", "_"})
        add_search_word(w);
    const WordTable& table = build_table();
    std::vector<std::string> files = {"ab\n\tab a\r\n\r\r a\r\nx ab", "a",
        std::string(300000, ' ') + "Zb " + std::string(70000, '+') + "a\nab\n",
        std::string("a\0ab\x80_\x1A ab", 10), "\xEF\xBB\xBF" "ab a\r\nab\n",
        "\xEF\xBB\xBF" "\xEF\xBB\xBF" "ab\n"};
    std::mt19937 rng(5);
    const std::string alphabet = std::string("ab_Z9 \n\r\t\x80+", 11) + '\0';
    for (int round = 0; round < 100; round++) {
        std::string bytes(rng() % 2000, ' ');
        for (char& c : bytes)
            c = alphabet[rng() % alphabet.size()];
        if (round % 4 == 0)
            bytes.insert(0, "\xEF\xBB\xBF");
        files.push_back(bytes);
    }
    for (TextMode text : {TextMode::dos, TextMode::unix_text}) {
        for (bool keep : {false, true}) {
            fix_cell_layout({.line_texts = keep, .columns = true});
            for (const NamedScanMethod& m : every_scan_method(text)) {
                FileScanner scanner(search(table), m.method);
                for (size_t f = 0; f < files.size(); f++)
                    ASSERT_EQ(scanned_places(scanner, files[f]), reference_places(files[f], text, in_index))
                        << "file " << f << ", " << m.name << (keep ? ", lines kept" : "");
            }
        }
    }
}

}  // namespace

namespace {

// With rules of their own, set before the table is built.
class ScannerRulesTest : public ScannerTest { };

// Extra word characters (-w$-): random text of them, letters, digits and
// separators, with runs across blocks and buffers, gives what a reading by
// the literal rule gives, in every form and buffer size; the extra
// characters may begin a word, digits still may not.
TEST_F(ScannerRulesTest, ExtraWordCharactersInEveryForm)
{
    rules_ = make_word_rules(false, TextEncoding::ascii, "$-");
    for (const char* w : {"a", "$a", "a-b", "-", "$", "a$", "--a", "9-a", "ab"})
        add_search_word(w);
    const WordTable& table = build_table();
    std::mt19937 rng(31);
    const std::string alphabet = "ab$-9 \n.+";
    const std::vector<NamedScanMethod> methods = every_scan_method();
    for (int round = 0; round < 60; round++) {
        std::string bytes(rng() % 3000 + (round % 10 == 0 ? 70000 : 0), ' ');
        for (char& c : bytes)
            c = alphabet[rng() % alphabet.size()];
        ScanResult want = reference_scan(bytes, in_index, false, TextMode::dos, "$-");
        for (const NamedScanMethod& m : methods) {
            FileScanner scanner(search(table), m.method);
            ASSERT_EQ(scanner_scan(scanner, bytes), want) << "round " << round << ", " << m.name;
        }
    }
}

}  // namespace

namespace {

// The Shift_JIS rule read byte by byte: a lead byte and the byte after it
// in the line are one character, no word character; the words are the
// runs of the other word characters.
std::vector<std::string> reference_sjis_words(const std::string& line)
{
    std::vector<bool> in_word(line.size());
    for (size_t i = 0; i < line.size(); i++) {
        auto b = static_cast<unsigned char>(line[i]);
        if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))
            i++;  // the lead and the byte after it
        else
            in_word[i] = reference_word_char(line[i]);
    }
    std::vector<std::string> words;
    for (size_t i = 0; i < line.size();) {
        if (!in_word[i]) {
            i++;
            continue;
        }
        size_t start = i;
        while (i < line.size() && in_word[i])
            i++;
        if (!reference_digit(line[start]))
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

ScanResult reference_sjis_scan(
    const std::string& bytes, const std::function<bool(const std::string&)>& in_index)
{
    ScanResult scan;
    for (const std::string& line : reference_lines(bytes)) {
        scan.lines++;
        for (const std::string& w : reference_sjis_words(line))
            if (in_index(w))
                scan.found.emplace_back(w, scan.lines, "");
    }
    return scan;
}

// -eSJIS: a lead byte before a letter, at every place around the 64-byte
// blocks and the classified stretches, before a newline, a CR and the end of
// the text, and after another lead byte (which makes it a second byte),
// in every form and read buffer size; then random text of lead bytes,
// letters and separators.
TEST_F(ScannerRulesTest, ShiftJisCharactersSeparateWords)
{
    rules_.encoding = TextEncoding::sjis;
    for (const char* w : {"ABC", "BC", "C", "A", "x", "Ax"})
        add_search_word(w);
    const WordTable& table = build_table();
    const std::vector<NamedScanMethod> methods = every_scan_method();
    const std::vector<std::string> around = {"\x83" "ABC", "\x83\x83" "ABC", "\x83\x83\x83" "ABC",
        "\x83\n" "ABC", "\x83\r\n" "ABC", "\x83\r" "ABC", "\xE0" "x", "\xFC" "x", "\x80" "ABC",
        "\xA0" "ABC", "\xFD" "ABC", "x\x9F", "\x83" "A\x83" "BC"};
    for (const std::string& bytes : around) {
        for (size_t at : {0, 1, 62, 63, 64, 65, 126, 127, 128, 4095, 4096, 4097}) {
            std::string text = std::string(at, ' ') + bytes + " x\n";
            for (const std::string& t : {text, text.substr(0, text.size() - 3)}) {
                ScanResult want = reference_sjis_scan(t, in_index);
                for (const NamedScanMethod& m : methods) {
                    FileScanner scanner(search(table), m.method);
                    ASSERT_EQ(scanner_scan(scanner, t), want) << at << " " << m.name;
                }
            }
        }
    }
    std::mt19937 rng(37);
    const std::string alphabet = "ABCx \n\x83\x81\xE0\xFC\x80\xA0\r";
    for (int round = 0; round < 40; round++) {
        std::string bytes(rng() % 5000, ' ');
        for (char& c : bytes)
            c = alphabet[rng() % alphabet.size()];
        ScanResult want = reference_sjis_scan(bytes, in_index);
        for (const NamedScanMethod& m : methods) {
            FileScanner scanner(search(table), m.method);
            ASSERT_EQ(scanner_scan(scanner, bytes), want) << "round " << round << ", " << m.name;
        }
    }
}

}  // namespace

namespace {

// The UTF-8 rule read one character at a time: the runs of XID_Continue
// characters (and ASCII word bytes), of which those that begin with an
// XID_Start character or a non-digit ASCII word byte are words; a byte of
// no well-formed sequence separates.
std::vector<std::string> reference_utf8_words(const std::string& line)
{
    std::vector<std::string> words;
    size_t i = 0;
    auto word_char = [&](size_t at, size_t& len, bool& starts) {
        uint32_t cp;
        len = utf8_sequence(line.data() + at, line.size() - at, cp);
        if (len == 0) {
            len = 1;
            return false;
        }
        if (cp < 0x80) {
            starts = !reference_digit(line[at]);
            return reference_word_char(line[at]);
        }
        starts = is_xid_start(cp);
        return is_xid_continue(cp);
    };
    while (i < line.size()) {
        size_t len;
        bool starts;
        if (!word_char(i, len, starts)) {
            i += len;
            continue;
        }
        size_t start = i;
        bool is_word = starts;
        i += len;
        while (i < line.size() && word_char(i, len, starts))
            i += len;
        if (is_word)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

// -eUTF-8: words of letters from several scripts, combining marks, digits
// of other scripts and invalid bytes, at every place around the blocks,
// runs of more than 64 bytes, in every form and read buffer size.
TEST_F(ScannerRulesTest, Utf8IdentifiersInEveryForm)
{
    rules_.encoding = TextEncoding::utf8;
    const std::vector<std::string> pieces = {"gr\xC3\xBCn", "gr", "ten", "\xCF\x80", "x",
        "\xD9\xA0", "e\xCC\x81", "\xCC\x81", "\xE5\xA4\x89\xE6\x95\xB0", "_", "9", " ", "\n",
        "\xFF", "\xC3", "\x80", "\xED\xA0\x80", "\xF0\x9F\x98\x80", "\xE2\x80\xBF", "\xC2\xB7"};
    for (const char* w : {"gr\xC3\xBC" "n", "gr", "ten", "ten\xCF\x80", "\xCF\x80", "x",
             "e\xCC\x81", "\xE5\xA4\x89\xE6\x95\xB0", "x\xD9\xA0", "_\xE2\x80\xBF", "\xCC\x81x"})
        add_search_word(w);
    const WordTable& table = build_table();
    auto reference = [&](const std::string& bytes) {
        ScanResult scan;
        for (const std::string& line : reference_lines(bytes)) {
            scan.lines++;
            for (const std::string& w : reference_utf8_words(line))
                if (in_index(w))
                    scan.found.emplace_back(w, scan.lines, "");
        }
        return scan;
    };
    const std::vector<NamedScanMethod> methods = every_scan_method();
    std::mt19937 rng(41);
    for (int round = 0; round < 60; round++) {
        std::string bytes;
        size_t target = rng() % 3000 + (round % 10 == 0 ? 70000 : 0);
        while (bytes.size() < target)
            bytes += pieces[rng() % (round % 3 == 0 ? 6 : pieces.size())];
        ScanResult want = reference(bytes);
        for (const NamedScanMethod& m : methods) {
            FileScanner scanner(search(table), m.method);
            ASSERT_EQ(scanner_scan(scanner, bytes), want) << "round " << round << ", " << m.name;
        }
    }
}

// -eUTF-8: a character of 4 bytes that begins 1, 2 or 3 bytes before the
// edge of a 64-byte block (or of a classified chunk), so that its bytes
// lie in two blocks: at a word's start, inside it, at its end and alone,
// in every form and read buffer size.
TEST_F(ScannerRulesTest, Utf8CharacterOfFourBytesAcrossABlockEdge)
{
    rules_.encoding = TextEncoding::utf8;
    const std::string wide = "\xF0\x9D\x90\x80";  // U+1D400, a letter
    const std::vector<std::string> words = {"a" + wide + "bc", wide + "b", "ab" + wide, wide};
    for (const std::string& w : words)
        add_search_word(w.c_str());
    const WordTable& table = build_table();
    auto reference = [&](const std::string& bytes) {
        ScanResult scan;
        for (const std::string& line : reference_lines(bytes)) {
            scan.lines++;
            for (const std::string& w : reference_utf8_words(line))
                if (in_index(w))
                    scan.found.emplace_back(w, scan.lines, "");
        }
        return scan;
    };
    const std::vector<NamedScanMethod> methods = every_scan_method();
    for (const std::string& w : words) {
        const size_t lead = w.find(wide);
        for (size_t edge : {64, 128, 4096}) {
            for (size_t before = 1; before <= 4; before++) {
                const std::string text = std::string(edge - before - lead, ' ') + w + " x\n";
                const ScanResult want = reference(text);
                ASSERT_EQ(want.found.size(), 1u);
                for (const NamedScanMethod& m : methods) {
                    FileScanner scanner(search(table), m.method);
                    ASSERT_EQ(scanner_scan(scanner, text), want)
                        << w.size() << " bytes, " << before << " before " << edge << ", " << m.name;
                }
            }
        }
    }
}

}  // namespace
