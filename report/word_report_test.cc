/*
 * Checks the bytes ReportPrinter writes. Each test makes FileEntry objects, puts search words and
 * references into a WordIndex, opens a printer over both and captures its output as a string. The
 * expected bytes come from the general formatter, from the printer's own entry-by-entry output, or
 * from literals. The index is filled before it is printed: the cell layout first, where one is
 * set, then the words, then the references, through the entry that find_word returns.
 */
#include "report/report_printer.h"

#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "index/word_index.h"
#include "text/capture_for_tests.h"
#include "text/format.h"
#include "base/lasting_memory.h"
#include "text/messages.h"
#include "settings/file_entry.h"
#include "index/word_index_for_tests.h"

namespace {

// Header and bytes share one block, sized from the text. No terminator is added, so readers must
// go by size; that lets an empty text, or one with a NUL inside, come through whole.
LineText* line_text(const std::string& text)
{
    auto* t = static_cast<LineText*>(lasting_alloc(sizeof(LineText) + text.size()));
    t->size = text.size();
    memcpy(t->bytes, text.data(), text.size());
    return t;
}

// The report's inputs, by index, as the driver hands them down.
std::vector<FileEntry*> input_files(std::initializer_list<const char*> names)
{
    std::vector<FileEntry*> files;
    for (const char* name : names) {
        const size_t length = strlen(name);
        // files.size() is read before push_back adds the element, so an entry's index is its own
        // position: 0 for the first name, 1 for the second.
        files.push_back(new (lasting_alloc(sizeof(FileEntry))) FileEntry{
            .name = lasting_strdup(name, length),
            .name_len = length,
            .index = static_cast<uint32_t>(files.size())});
    }
    return files;
}

std::string with_lf(std::string text)
{
    // After the erase, at stands on the "\n", and at++ steps past it. "a\r\nb" matches at 1,
    // becomes "a\nb" and is searched on from 2. A "\r" without "\n" after it stays, and "\r\r\n"
    // loses just one "\r".
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at++)
        text.erase(at, 1);
    return text;
}

// One expected reference. The same list feeds append_reference and the expected text, so both
// sides start from equal data; file is an index into files.
struct Ref {
    uint32_t file;
    uint64_t line;
    const LineText* text;
    uint64_t column;
};

// The reference lines are written by hand; the general formatter with the
// report formats is what they must equal, byte for byte.
TEST(WordReport, HandWrittenLinesEqualTheFormats)
{
    // Names short and long, one with a newline in it; line numbers of every
    // width, past six digits too.
    const std::vector<FileEntry*> files = input_files({"a.c", "a much longer name.c", "new\nline.c", "x"});
    const uint32_t first = 0;
    // Exactly the length of "a much longer name.c", so one name fills the width and the others
    // fall short of it.
    const size_t width = 20;
    // The first two differ in column alone and must still give a line each. The third has an empty
    // text, the fourth a NUL inside its text, which is why its length, 8, is passed. The last line
    // number does not fit in 32 bits. The columns are stored, but no format used in this test
    // prints them.
    const std::vector<Ref> refs = {{first, 1, line_text("int main(void)"), 5},
        {first, 1, line_text("int main(void)"), 1}, {first + 1, 99999, line_text(""), 123456},
        {first + 2, 123456, line_text(std::string("nul\0byte", 8)), 1099511627783},
        {first + 3, 98765432101, line_text("z"), 1}};
    for (bool keep : {false, true}) {
        WordIndex index;
        index.fix_cell_layout({.line_texts = keep, .columns = true});
        index.add_search_word("main");
        WordEntry* entry = find_word(index, "main", 4);
        for (const Ref& r : refs)
            index.append_reference(entry, r.file, r.line, r.text, r.column);
        // Layout 7 has no branch of its own below, so it is expected to give the same flat lines
        // as layout 1.
        for (int16_t layout : {0, 1, 2, 7}) {
            SCOPED_TRACE("layout " + std::to_string(layout) + (keep ? " -m" : ""));
            const ReportPrinter printer(index,
                {.files = files, .layout = layout, .name_width = width});
            std::string got = captured([&](TextWriter& w) { printer.print_entry(w, entry); });
            std::string want = captured([&](TextWriter& w) {
                if (layout == 0)
                    print(w, fmt_word, {"main"});
                for (const Ref& r : refs) {
                    const char* file = files[r.file]->name;
                    std::string_view text(r.text->bytes, r.text->size);
                    // Tested before keep, because the pair has neither line number nor text and so
                    // is the same with and without kept lines.
                    if (layout == 2)
                        print(w, fmt_pair, {width, file, "main"});
                    else if (layout == 0 && keep)
                        print(w, fmt_grouped_ref_line, {width, file, r.line, text});
                    else if (layout == 0)
                        print(w, fmt_grouped_ref, {width, file, r.line});
                    else if (keep)
                        print(w, fmt_flat_ref_line, {width, file, r.line, "main", text});
                    else
                        print(w, fmt_flat_ref, {width, file, r.line, "main"});
                }
            });
            EXPECT_EQ(got, want);
            // Another line end ends the same lines, and stands for a name's
            // newline there; the word line is the writer's.
            const ReportPrinter lf(index,
                {.files = files, .layout = layout, .name_width = width, .line_end = "\n"});
            // The word line keeps "\r\n" even when line_end is "\n". In layout 0 these 8 bytes are
            // therefore compared as they are, and with_lf changes only what follows them; in the
            // other layouts head is empty and all of want is changed.
            std::string head = layout == 0 ? "; main\r\n" : "";
            EXPECT_EQ(captured([&](TextWriter& w) { lf.print_entry(w, entry); }),
                head + with_lf(want.substr(head.size())));
        }
    }
}

// The same for the editor lines of -g, in every layout but the file-order
// ones, which the driver never combines with them.
TEST(WordReport, HandWrittenEditorLinesEqualTheFormats)
{
    const std::vector<FileEntry*> files = input_files({"a.c", "a much longer name.c", "new\nline.c"});
    const uint32_t first = 0;
    // Here the column is printed: 1099511627783 is 2^40 + 7, so a column cut to 32 bits would show
    // as 7.
    const std::vector<Ref> refs = {{first, 1, line_text("int main(void)"), 5},
        {first + 1, 99999, line_text(""), 1},
        {first + 2, 98765432101, line_text(std::string("nul\0main", 8)), 1099511627783}};
    for (bool keep : {false, true}) {
        WordIndex index;
        index.fix_cell_layout({.line_texts = keep, .columns = true});
        index.add_search_word("main");
        WordEntry* entry = find_word(index, "main", 4);
        for (const Ref& r : refs)
            index.append_reference(entry, r.file, r.line, r.text, r.column);
        // Built once, outside the layout loop, since the editor lines must not depend on the
        // layout.
        std::string want = captured([&](TextWriter& w) {
            for (const Ref& r : refs) {
                const char* file = files[r.file]->name;
                std::string_view text(r.text->bytes, r.text->size);
                if (keep)
                    print(w, fmt_editor_ref_line, {file, r.line, r.column, "main", text});
                else
                    print(w, fmt_editor_ref, {file, r.line, r.column, "main"});
            }
        });
        for (int16_t layout : {0, 1, 2, 7}) {
            for (std::string_view end : {"\r\n", "\n"}) {
                SCOPED_TRACE("layout " + std::to_string(layout) + (keep ? " -m" : "") +
                    (end == "\n" ? " LF" : ""));
                // The expected text has no "; main" line, not even for layout 0, and its names are
                // unpadded although name_width is 20.
                const ReportPrinter printer(index, {.files = files,
                    .layout = layout,
                    .quiet = true,
                    .name_width = 20,
                    .line_end = end,
                    .editor_lines = true});
                EXPECT_EQ(captured([&](TextWriter& w) { printer.print_entry(w, entry); }),
                    end == "\n" ? with_lf(want) : want);
            }
        }
    }
}

// A report large enough to be cut into parts, formatted on threads and
// with a block too large for a part, equals the entries' lines written one
// entry after the other without any cutting.
TEST(WordReport, TheReportCutInPartsEqualsTheEntriesWrittenWhole)
{
    const std::vector<FileEntry*> files = input_files({"one.c", "two.c", "three.c"});
    const uint32_t first = 0;
    const LineText* short_line = line_text("int big; big++;");
    // With kept lines, the 600 references to this line make 12,000,000 bytes of text for one word.
    const LineText* wide_line = line_text(std::string(20000, 'w'));
    for (bool keep : {false, true}) {
        WordIndex index;
        index.fix_cell_layout({.line_texts = keep});
        // "absent" never gets a reference, so the cut report must also agree on an entry with
        // nothing in it.
        for (const char* word : {"absent", "big", "wide", "z"})
            index.add_search_word(word);
        // big: 150,000 references over three files, cut within the entry;
        // wide: with -m, blocks of megabytes.
        WordEntry* big = find_word(index, "big", 3);
        // The division spreads the lines evenly: 1 to 50000 give file 0, 50001 (150003 / 150001)
        // to 100000 give 1, and 100001 to 150000 give 2. Dividing by 150000 instead would send the
        // last line to file 3, which does not exist.
        for (uint64_t line = 1; line <= 150000; line++)
            index.append_reference(
                big, first + static_cast<uint32_t>(line * 3 / 150001), line, short_line);
        WordEntry* wide = find_word(index, "wide", 4);
        for (uint64_t line = 1; line <= 600; line++)
            index.append_reference(wide, first + 1, line, wide_line);
        index.append_reference(find_word(index, "z", 1), first + 2, 7, short_line);
        // Collected after the last reference is in. The order for_each_entry gives is the one
        // print_word_order is held to.
        std::vector<const WordEntry*> entries;
        index.for_each_entry([&](const WordEntry* e) { entries.push_back(e); });
        struct Options {
            int16_t layout;
            bool quiet, names_only;
        };
        for (Options o : {Options{0, false, false}, Options{1, false, false},
                 Options{2, false, false}, Options{0, true, false}, Options{1, false, true}}) {
            const ReportPrinter printer(index, {.files = files,
                .layout = o.layout,
                .quiet = o.quiet,
                .names_only = o.names_only,
                .name_width = 8});
            std::string whole = captured([&](TextWriter& w) {
                for (const WordEntry* e : entries)
                    printer.print_entry(w, e);
            });
            // 0 leaves all the formatting to the calling thread, 3 allows three more beside it;
            // both must match the same whole.
            for (unsigned workers : {0u, 3u}) {
                SCOPED_TRACE("layout " + std::to_string(o.layout) + (keep ? " -m" : "") +
                    (o.quiet ? " -q" : "") + (o.names_only ? " -n" : "") + ", workers " +
                    std::to_string(workers));
                std::string cut = captured(
                    [&](TextWriter& w) { printer.print_word_order(w, workers); }, 1 << 20);
                // Compared inside EXPECT_TRUE so that a failure prints two sizes and not two
                // strings of megabytes.
                EXPECT_TRUE(cut == whole) << cut.size() << " bytes against " << whole.size();
            }
        }
    }
}

}  // namespace

namespace {

// With -t the places that are definitions are marked in every layout: a
// "*" after the line number, after the word where there is no number
// (layout 2) and in the editor lines (-g, where the editors read the
// number), a column in the counts, a "*" after a word defined in a file of
// the file-order lists; other places keep their bytes.
TEST(WordReport, DefinitionsAreMarkedInEveryLayout)
{
    const std::vector<FileEntry*> files = input_files({"a.c", "b.c"});
    for (bool keep : {false, true}) {
        WordIndex index;
        index.fix_cell_layout({.line_texts = keep, .columns = true});
        index.add_search_word("main");
        WordEntry* entry = find_word(index, "main", 4);
        const LineText* text = line_text("int main");
        // The mark travels in the line number itself, as a flag bit that must not show in the
        // printed 3. The next reference is on the same line without the flag, so the "*" has to
        // belong to the place and not to the line.
        index.append_reference(entry, 0, 3 | definition_flag, text, 5);
        index.append_reference(entry, 0, 3, text, 9);
        index.append_reference(entry, 1, 12, text, 1);
        EXPECT_EQ(entry->definition_count, 1u);
        // plain is expected when the index drops the line texts, with_lines when it keeps them.
        // The two are equal for layout 2 and the counts, which print no text.
        struct LayoutCase {
            int16_t layout;
            bool editor_lines;
            bool counts;
            std::string plain, with_lines;
        };
        const LayoutCase cases[] = {
            {0, false, false, "; main\r\n\ta.c \t     3*\r\n\ta.c \t     3\r\n\tb.c \t    12\r\n",
                "; main\r\n\ta.c \t     3* : int main\r\n\ta.c \t     3 : int main\r\n"
                "\tb.c \t    12 : int main\r\n"},
            {1, false, false, "a.c \t     3* : main\r\na.c \t     3 : main\r\nb.c \t    12 : main\r\n",
                "a.c \t     3* [main] : int main\r\na.c \t     3 [main] : int main\r\n"
                "b.c \t    12 [main] : int main\r\n"},
            {2, false, false, "a.c  : main*\r\na.c  : main\r\nb.c  : main\r\n",
                "a.c  : main*\r\na.c  : main\r\nb.c  : main\r\n"},
            {1, true, false, "a.c:3:5:main*\r\na.c:3:9:main\r\nb.c:12:1:main\r\n",
                "a.c:3:5:main*:int main\r\na.c:3:9:main:int main\r\nb.c:12:1:main:int main\r\n"},
            {0, false, true, "main\t3\t2\t1\r\n", "main\t3\t2\t1\r\n"},
        };
        for (const LayoutCase& c : cases) {
            SCOPED_TRACE("layout " + std::to_string(c.layout) + (c.editor_lines ? " -g" : "") +
                (c.counts ? " -c" : "") + (keep ? " -m" : ""));
            const ReportPrinter printer(index, {.files = files,
                .layout = c.layout,
                .editor_lines = c.editor_lines,
                .counts = c.counts,
                .definitions = true});
            EXPECT_EQ(captured([&](TextWriter& w) { printer.print_entry(w, entry); }),
                keep ? c.with_lines : c.plain);
        }
        // a.c has a marked and an unmarked place, yet the word is listed there once, with the "*":
        // one definition in the file is enough. b.c has only an unmarked place.
        const ReportPrinter by_file(index, {.files = files, .layout = 3, .definitions = true});
        EXPECT_EQ(captured([&](TextWriter& w) { by_file.print_file_order(w); }),
            "a.c\r\n\tmain*\r\nb.c\r\n\tmain\r\n");
        // -l with -t: a word is listed when all its places are definitions.
        const ReportPrinter unused(index, {.files = files, .words_not_found = true, .definitions = true});
        // One of the three places is a definition, the other two are uses, so the word must not be
        // listed.
        EXPECT_EQ(captured([&](TextWriter& w) { unused.print_entry(w, entry); }), "");
    }
    // No cell layout is set on this index, and its one reference comes without text or column.
    WordIndex index;
    index.add_search_word("only_defined");
    index.add_search_word("nowhere");
    WordEntry* defined = find_word(index, "only_defined", 12);
    index.append_reference(defined, 0, 7 | definition_flag, nullptr);
    const ReportPrinter unused(index, {.files = files, .words_not_found = true, .definitions = true});
    // "only_defined" has a single place, a definition, and is listed; "nowhere" has no place at
    // all, and the expected text leaves it out.
    EXPECT_EQ(captured([&](TextWriter& w) { unused.print_word_order(w, 0); }), "only_defined\r\n");
}

}  // namespace
