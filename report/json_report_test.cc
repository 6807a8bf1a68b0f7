/*
 * Checks the JSON Lines report byte for byte against records written out by hand, or against a
 * second way of writing the same records. Each test builds an index in one order: create it, fix
 * its cell layout, add the search words, then append the references by file and line. A
 * ReportPrinter over that index then writes into a captured TextWriter, whose bytes are compared.
 * The fixture owns the index and three awkward file names, and the expected records below it are
 * shared by the tests that use its small standard index.
 */
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/lasting_memory.h"
#include "index/word_index.h"
#include "index/word_index_for_tests.h"
#include "report/json_text.h"
#include "report/report_printer.h"
#include "settings/file_entry.h"
#include "text/capture_for_tests.h"
#include "text/textio.h"

namespace {

// A kept line laid out as one allocation, the header with the text right behind it. The size is
// stored and no NUL is added, so a text may hold any byte.
LineText* line_text(const std::string& text)
{
    auto* t = static_cast<LineText*>(lasting_alloc(sizeof(LineText) + text.size()));
    t->size = text.size();
    memcpy(t->bytes, text.data(), text.size());
    return t;
}

// The index of each entry is its position in the list, counted from 0 again at each call. The file
// number given to append_reference must be that same position, since the file-order report looks
// up runs by f->index.
std::vector<FileEntry*> input_files(std::initializer_list<std::string> names)
{
    std::vector<FileEntry*> files;
    for (const std::string& name : names) {
        // files.size() is read before push_back adds the entry, so the first file gets 0.
        files.push_back(new (lasting_alloc(sizeof(FileEntry)))
                FileEntry{.name = lasting_strdup(name.c_str(), name.size()),
                    .name_len = name.size(),
                    .index = static_cast<uint32_t>(files.size())});
    }
    return files;
}

// One reference to append. The word is looked up by its strlen, so neither it nor the text can
// hold a NUL here; the text is used only when lines are kept.
struct Place {
    const char* word;
    uint32_t file;
    uint64_t line;
    uint64_t column;
    const char* text;
};

// An index of four words, one found nowhere, over three files whose names
// hold a newline and quotes, and bytes that are no UTF-8; a word that
// holds a quote; lines with a tab, a control byte and no UTF-8.
class JsonReport : public testing::Test {
protected:
    // Builds the standard index behind the shared expected records. The words are added out of
    // order, while the reports are expected to give them as absent, b, main, x"y.
    void make_index(bool keep_lines)
    {
        create_word_index();
        fix_cell_layout({.line_texts = keep_lines, .columns = true});
        for (const char* word : {"main", "absent", "x\"y", "b"})
            add_search_word(word);
        // The counts of the word records come from here: main stands twice in file 0 and once in
        // file 1, so 3 places in 2 files. b has 2 places in 2 files, and absent has none.
        const std::vector<Place> places = {{"b", 0, 1, 1, "b;"},
            {"main", 0, 3, 5, "int main(void)"}, {"main", 0, 10, 1, "main\t\x01"},
            {"b", 1, 5, 3, "  b"}, {"main", 1, 7, 2, "\xff main"}, {"x\"y", 2, 1, 1, "x\"y"}};
        // In file order, as the scan records them.
        for (const Place& p : places)
            append_reference(find_word(p.word, strlen(p.word)), p.file, p.line,
                keep_lines ? line_text(p.text) : nullptr, p.column);
    }
    // Replaces the index of an earlier round, so entries must be looked up again afterwards, as
    // the looping tests do.
    void create_word_index() { index_ = std::make_unique<WordIndex>(); }
    void fix_cell_layout(CellLayout cells) { index_->fix_cell_layout(cells); }
    void add_search_word(const char* word) { index_->add_search_word(word); }
    // The :: is needed: this member hides the free function of the same name, and the call with
    // three arguments would not compile without it.
    WordEntry* find_word(const char* word, size_t len) { return ::find_word(*index_, word, len); }
    void append_reference(
        WordEntry* entry, uint32_t file, uint64_t line, const LineText* text, uint64_t column)
    {
        index_->append_reference(entry, file, line, text, column);
    }
    template <typename F> void for_each_entry(F visit) { index_->for_each_entry(visit); }

    std::unique_ptr<WordIndex> index_;

    // The whole word-order report for a style, with 0 workers; the last test compares other worker
    // counts with it.
    std::string word_order(const ReportStyle& style)
    {
        const ReportPrinter printer(*index_, style);
        return captured([&](TextWriter& w) { printer.print_word_order(w, 0); });
    }

    // Newline and quotes are escaped and leave the second name a JSON string. The third begins
    // with 95, a byte that can only continue a UTF-8 character, so the whole name turns into a
    // base64 object.
    const std::vector<FileEntry*> files = input_files({"a.c", "new\nline \"q\".c", "\x95\x5c.c"});
};

// A raw string would keep \n as two characters, so the LF that ends each record is joined on as an
// ordinary literal.
const std::string word_absent = R"({"type":"word","word":"absent","places":0,"files":0})"
                                "\n";
const std::string word_b = R"({"type":"word","word":"b","places":2,"files":2})"
                           "\n";
const std::string word_main = R"({"type":"word","word":"main","places":3,"files":2})"
                              "\n";
const std::string word_xy = R"({"type":"word","word":"x\"y","places":1,"files":1})"
                            "\n";
const std::string b_1 = R"({"type":"place","word":"b","file":"a.c","line":1,"column":1})"
                        "\n";
const std::string b_2 =
    R"({"type":"place","word":"b","file":"new\nline \"q\".c","line":5,"column":3})"
    "\n";
const std::string main_1 = R"({"type":"place","word":"main","file":"a.c","line":3,"column":5})"
                           "\n";
const std::string main_2 = R"({"type":"place","word":"main","file":"a.c","line":10,"column":1})"
                           "\n";
const std::string main_3 =
    R"({"type":"place","word":"main","file":"new\nline \"q\".c","line":7,"column":2})"
    "\n";
// The name's bytes 95 5C 2E 63 make one full group, lVwu, and one byte left over, Yw==. The word
// is valid UTF-8 and stays a string: each value picks its form by itself.
const std::string xy_1 =
    R"({"type":"place","word":"x\"y","file":{"bytes":"lVwuYw=="},"line":1,"column":1})"
    "\n";

TEST_F(JsonReport, RecordsInWordOrderWithTheChoicesOfTheOptions)
{
    make_index(false);
    const std::string places =
        word_absent + word_b + b_1 + b_2 + word_main + main_1 + main_2 + main_3 + word_xy + xy_1;
    // LF whatever the line end, in every layout of the word order, -g's too.
    for (int16_t layout : {0, 1, 2, 7}) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        EXPECT_EQ(word_order({.files = files, .layout = layout, .json = true}), places);
        // The editor_lines choice must leave the JSON unchanged.
        EXPECT_EQ(
            word_order({.files = files, .layout = layout, .editor_lines = true, .json = true}),
            places);
    }
    // With quiet, json_leaves_out drops the one word whose ref_count is 0, and nothing else
    // changes.
    EXPECT_EQ(word_order({.files = files, .quiet = true, .json = true}),
        word_b + b_1 + b_2 + word_main + main_1 + main_2 + main_3 + word_xy + xy_1);
    // counts stops the place records but keeps the word found nowhere; it takes quiet as well to
    // drop that.
    EXPECT_EQ(word_order({.files = files, .counts = true, .json = true}),
        word_absent + word_b + word_main + word_xy);
    EXPECT_EQ(word_order({.files = files, .quiet = true, .counts = true, .json = true}),
        word_b + word_main + word_xy);
    // names_only does both by itself: no places, and no word without a reference.
    EXPECT_EQ(word_order({.files = files, .names_only = true, .json = true}),
        word_b + word_main + word_xy);
    // -l wins over -n and -c.
    EXPECT_EQ(word_order({.files = files,
                  .names_only = true,
                  .counts = true,
                  .words_not_found = true,
                  .json = true}),
        word_absent);
}

TEST_F(JsonReport, KeptLinesAreTheTextOfThePlaces)
{
    make_index(true);
    // Each record ends in a brace and LF, so size() - 2 is just before the brace, where the text
    // follows the column.
    auto with_text = [](std::string record, const std::string& text) {
        return record.insert(record.size() - 2, R"(,"text":)" + text);
    };
    EXPECT_EQ(word_order({.files = files, .json = true}),
        word_absent + word_b + with_text(b_1, R"("b;")") + with_text(b_2, R"("  b")") + word_main +
            with_text(main_1, R"j("int main(void)")j") + with_text(main_2, R"("main\t\u0001")") +
            with_text(main_3, R"({"bytes":"/yBtYWlu"})") + word_xy + with_text(xy_1, R"("x\"y")"));
}

TEST_F(JsonReport, FileOrderGivesTheWordsThenThePlacesByFileThenWord)
{
    make_index(false);
    // All word records come first, then file 0 with b_1, main_1 and main_2, file 1 with b_2 and
    // main_3, and file 2 with xy_1.
    const ReportPrinter printer(*index_, {.files = files, .layout = 3, .json = true});
    EXPECT_EQ(captured([&](TextWriter& w) { printer.print_file_order(w); }),
        word_absent + word_b + word_main + word_xy + b_1 + main_1 + main_2 + b_2 + main_3 + xy_1);
    // absent has no places, so quiet takes away only its word record.
    const ReportPrinter quiet(*index_, {.files = files, .layout = 3, .quiet = true, .json = true});
    EXPECT_EQ(captured([&](TextWriter& w) { quiet.print_file_order(w); }),
        word_b + word_main + word_xy + b_1 + main_1 + main_2 + b_2 + main_3 + xy_1);
    const ReportPrinter names(*index_, {.files = files, .layout = 3, .names_only = true, .json = true});
    EXPECT_EQ(
        captured([&](TextWriter& w) { names.print_file_order(w); }), word_b + word_main + word_xy);
}

// The word records of a single file carry the counts of the run, not of the entry: main has 3
// places in all, but 2 in file 0 and 1 in file 1, and files is 1 in both. A word without a run in
// the file gets no record.
TEST_F(JsonReport, AFilesReportCountsItsOwnPlaces)
{
    make_index(false);
    for (bool names_only : {false, true}) {
        const ReportPrinter printer(*index_,
            {.files = files, .layout = 4, .names_only = names_only, .json = true});
        const std::vector<std::vector<WordRun>> runs = printer.runs_by_file();
        // An assertion that stops the test, because report() indexes runs without a check.
        ASSERT_EQ(runs.size(), 3u);
        auto report = [&](size_t file) {
            return captured([&](TextWriter& w) { printer.print_json_file_report(w, runs[file]); });
        };
        const std::string b_here = R"({"type":"word","word":"b","places":1,"files":1})"
                                   "\n";
        const std::string main_here = R"({"type":"word","word":"main","places":2,"files":1})"
                                      "\n";
        const std::string main_there = R"({"type":"word","word":"main","places":1,"files":1})"
                                       "\n";
        if (names_only) {
            EXPECT_EQ(report(0), b_here + main_here);
            EXPECT_EQ(report(1), b_here + main_there);
            // x"y has its only place in this file, so its record for the whole index serves here
            // too.
            EXPECT_EQ(report(2), word_xy);
        } else {
            EXPECT_EQ(report(0), b_here + b_1 + main_here + main_1 + main_2);
            EXPECT_EQ(report(1), b_here + b_2 + main_there + main_3);
            EXPECT_EQ(report(2), word_xy + xy_1);
        }
    }
}

// With -t: the word records count the definitions, a definition's place
// says so, in every order, and -l lists the words found only where they
// are defined.
TEST_F(JsonReport, DefinitionsAreCountedAndMarked)
{
    create_word_index();
    fix_cell_layout({.columns = true});
    for (const char* word : {"both", "defined", "used"})
        add_search_word(word);
    append_reference(find_word("both", 4), 0, 1 | definition_flag, nullptr, 5);
    append_reference(find_word("both", 4), 1, 9, nullptr, 2);
    append_reference(find_word("defined", 7), 1, 3 | definition_flag, nullptr, 1);
    append_reference(find_word("used", 4), 0, 2, nullptr, 3);
    const std::string both = R"({"type":"word","word":"both","places":2,"files":2,"definitions":1})"
                             "\n";
    const std::string both_1 =
        R"({"type":"place","word":"both","file":"a.c","line":1,"column":5,"definition":true})"
        "\n";
    const std::string both_2 =
        R"({"type":"place","word":"both","file":"new\nline \"q\".c","line":9,"column":2})"
        "\n";
    const std::string defined =
        R"({"type":"word","word":"defined","places":1,"files":1,"definitions":1})"
        "\n";
    const std::string defined_1 =
        R"({"type":"place","word":"defined","file":"new\nline \"q\".c","line":3,"column":1,"definition":true})"
        "\n";
    // A count of 0 is still written with -t, unlike the mark, which appears only at a definition.
    const std::string used = R"({"type":"word","word":"used","places":1,"files":1,"definitions":0})"
                             "\n";
    const std::string used_1 = R"({"type":"place","word":"used","file":"a.c","line":2,"column":3})"
                               "\n";
    EXPECT_EQ(word_order({.files = files, .definitions = true, .json = true}),
        both + both_1 + both_2 + defined + defined_1 + used + used_1);
    // A word is listed when its definitions are all its references and there is at least one:
    // defined has 1 of 1, both has 1 of 2, and used has 0 of 1.
    EXPECT_EQ(
        word_order({.files = files, .words_not_found = true, .definitions = true, .json = true}),
        defined);
    const ReportPrinter by_file(*index_, {.files = files, .layout = 3, .definitions = true, .json = true});
    EXPECT_EQ(captured([&](TextWriter& w) { by_file.print_file_order(w); }),
        both + defined + used + both_1 + used_1 + both_2 + defined_1);
    const ReportPrinter per_file(*index_, {.files = files, .layout = 4, .definitions = true, .json = true});
    const std::vector<std::vector<WordRun>> runs = per_file.runs_by_file();
    // In file 1 both has a use but no definition, as its definition is in file 0; defined lies
    // wholly in file 1 and keeps its full record.
    EXPECT_EQ(captured([&](TextWriter& w) { per_file.print_json_file_report(w, runs[1]); }),
        R"({"type":"word","word":"both","places":1,"files":1,"definitions":0})"
        "\n" +
            both_2 + defined + defined_1);
}

// A line far longer than the writer's buffer is written in slices, which
// cut no character and no group of base64: the record is the one a large
// buffer takes whole.
TEST_F(JsonReport, ALongLineIsItsRecordInPieces)
{
    std::string utf8, bytes;
    // Mixes characters of one, two and three bytes, 64285 bytes in all, so that a cut at a fixed
    // offset can fall inside a character. The 01 bytes take the longest escape, six bytes for one.
    for (int i = 0; i < 30000; i++)
        utf8 += i % 7 == 0 ? "\x01" : i % 3 == 0 ? "\xe8\xa1\xa8" : "\xc3\xa9";
    // The only bad byte is the last, so the choice of base64 must be made over the whole text
    // before the first slice is written.
    bytes = utf8 + "\xff";
    for (const std::string& text : {utf8, bytes, std::string(100001, '"')}) {
        create_word_index();
        fix_cell_layout({.line_texts = true, .columns = true});
        add_search_word("w");
        append_reference(find_word("w", 1), 0, 1, line_text(text), 1);
        const ReportPrinter printer(*index_, {.files = files, .json = true});
        std::string json_text;
        append_json_value(json_text, text);
        const std::string record =
            R"({"type":"word","word":"w","places":1,"files":1})"
            "\n"
            R"({"type":"place","word":"w","file":"a.c","line":1,"column":1,"text":)" +
            json_text + "}\n";
        // A buffer of 4096 gives slices of 4096 / 8 / 3 * 3 = 510 bytes, which need at most 3060
        // when escaped. The 4 MiB buffer takes the whole record at once: even 100001 quotes ask
        // for little more than 600006 bytes, below half of it.
        for (size_t buffer : {size_t{4096}, size_t{8192} + 5, size_t{1} << 22}) {
            SCOPED_TRACE(std::to_string(text.size()) + " bytes, buffer " + std::to_string(buffer));
            const std::string got =
                captured([&](TextWriter& w) { printer.print_entry(w, find_word("w", 1)); }, buffer);
            // Compared as a bool so that a failure prints two sizes instead of two huge records.
            EXPECT_TRUE(got == record) << got.size() << " bytes against " << record.size();
        }
    }
}

// A file's runs found in blocks of every shape: a run that begins at a
// block's first cell, one that spans blocks, many files of one place.
TEST_F(JsonReport, RunsByFileHoldEveryPlaceOnce)
{
    create_word_index();
    fix_cell_layout({.columns = true});
    add_search_word("w");
    WordEntry* w = find_word("w", 1);
    const std::vector<FileEntry*> many = [] {
        std::vector<FileEntry*> f;
        for (int i = 0; i < 3000; i++) {
            std::string name = std::to_string(i);
            f.push_back(input_files({name.append(".c")})[0]);
        }
        // Each file came from its own input_files call and so has index 0; this gives it its
        // position in the list.
        for (size_t i = 0; i < f.size(); i++)
            f[i]->index = static_cast<uint32_t>(i);
        return f;
    }();
    uint64_t expected_places = 0;
    for (uint32_t file = 0; file < many.size(); file++) {
        // Files 0 to 7 get 5000, 1, 2, 0, 1, 2, 0 and 5000 places, so long runs lie among tiny
        // ones and files with none.
        const uint64_t count = file % 7 == 0 ? 5000 : file % 3;
        for (uint64_t line = 1; line <= count; line++)
            append_reference(w, file, line, nullptr, line + 1);
        expected_places += count;
    }
    const ReportPrinter printer(*index_, {.files = many, .layout = 4, .json = true});
    const std::vector<std::vector<WordRun>> runs = printer.runs_by_file();
    uint64_t seen = 0;
    for (uint32_t file = 0; file < many.size(); file++) {
        const uint64_t count = file % 7 == 0 ? 5000 : file % 3;
        // One run for a file with places and none for a file without; it must hold before
        // runs[file][0] is read.
        ASSERT_EQ(runs[file].size(), count == 0 ? 0u : 1u) << file;
        if (count == 0)
            continue;
        EXPECT_EQ(runs[file][0].places, count);
        // Each reference must bring exactly the next line, so a place lost, repeated or out of
        // order shows at once.
        uint64_t next_line = 1;
        index_->for_each_reference_of_run(
            runs[file][0].run, [&](uint32_t f, uint64_t line, const LineText*, uint64_t column) {
                EXPECT_EQ(f, file);
                EXPECT_EQ(line, next_line);
                EXPECT_EQ(column, line + 1);
                next_line++;
                seen++;
            });
        // Catches a run that ends early: after 5000 places next_line must be 5001.
        EXPECT_EQ(next_line, count + 1);
    }
    EXPECT_EQ(seen, expected_places);
}

// Cut in parts and formatted on threads, with blocks too large for a
// part, the records are those of one entry after the other.
TEST_F(JsonReport, TheRecordsCutInPartsEqualTheEntriesWrittenWhole)
{
    // The third name is split in two literals because a hex escape takes every hex digit after it,
    // and the two e's would be read as part of \xff.
    const std::vector<FileEntry*> three = input_files({"one.c", "tw\"o.c",
        "thr\xff"
        "ee.c"});
    const LineText* short_line = line_text("int big; big++;\x01");
    // Each newline is escaped to two bytes, so a record with this line holds over 40000 bytes, and
    // the 600 of them about 24 MB. All the places share the one LineText.
    const LineText* wide_line = line_text(std::string(20000, '\n'));
    for (bool keep : {false, true}) {
        create_word_index();
        fix_cell_layout({.line_texts = keep, .columns = true});
        for (const char* word : {"absent", "big", "wide", "z"})
            add_search_word(word);
        WordEntry* big = find_word("big", 3);
        for (uint64_t line = 1; line <= 150000; line++)
            append_reference(
                big, static_cast<uint32_t>(line * 3 / 150001), line, short_line, line % 80 + 1);
        WordEntry* wide = find_word("wide", 4);
        for (uint64_t line = 1; line <= 600; line++)
            append_reference(wide, 1, line, wide_line, 1);
        append_reference(find_word("z", 1), 2, 7, short_line, 3);
        std::vector<const WordEntry*> entries;
        for_each_entry([&](const WordEntry* e) { entries.push_back(e); });
        const ReportPrinter printer(*index_, {.files = three, .json = true});
        const std::string whole = captured([&](TextWriter& w) {
            for (const WordEntry* e : entries)
                printer.print_entry(w, e);
        });
        // Makes sure there is enough output to be cut, also without kept lines: 150000 places of
        // at least 65 bytes come to more than 9 MB.
        EXPECT_GT(whole.size(), size_t{4} << 20);
        for (unsigned workers : {0u, 1u, 3u, 14u}) {
            SCOPED_TRACE(std::string(keep ? "-m" : "") + ", workers " + std::to_string(workers));
            // The buffer size differs from that of the whole report too, and neither it nor the
            // number of workers may show in the bytes.
            const std::string cut =
                captured([&](TextWriter& w) { printer.print_word_order(w, workers); }, 1 << 20);
            EXPECT_TRUE(cut == whole) << cut.size() << " bytes against " << whole.size();
        }
    }
}

}  // namespace
