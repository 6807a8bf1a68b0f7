// The index's records: a search word's entry and its references, the
// cells its occurrences are written in.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The copy of a line that a reference shows with -m: the line without its
// newline.  It may hold NUL bytes.  Lasting memory; shared by every
// reference on the same line.
struct LineText {
    size_t size;
    char bytes[];
};

// A block of reference cells.  A word's cells, read in order, hold for
// each file it was found in a file cell (file_cell_flag | the file's index
// in the file table), then one cell per occurrence with the line number,
// each followed by a cell with its LineText pointer when the index keeps
// lines, and then by a cell with its column when it keeps columns.  A
// file's occurrences are never interleaved with another's, since files are
// recorded one after the other.  An occurrence's cells never straddle two
// blocks, and every block knows the file cell in effect where it begins,
// so that each block can be read by itself.
struct RefBlock {
    RefBlock* next;
    uint64_t start_file;  // the file cell in effect before cells[0]
    uint32_t used;
    uint32_t size;
    uint64_t cells[];
};

// Word order: byte by byte as unsigned values, a prefix first; -1, 0 or 1.
inline int compare_words(const char* a, size_t a_len, const char* b, size_t b_len)
{
    size_t common = a_len < b_len ? a_len : b_len;
    int c = memcmp(a, b, common);
    if (c == 0)
        c = (a_len > b_len) - (a_len < b_len);
    return (c > 0) - (c < 0);
}

constexpr uint64_t file_cell_flag = uint64_t{1} << 63;

// With -t, a line cell's mark of a place that is a definition of its word
// (a tags file names it there).  Line numbers stay below it; the
// readers of the cells (for_each_reference_in) hand the line without it.
constexpr uint64_t definition_flag = uint64_t{1} << 62;

// One distinct search word.
struct WordEntry {
    const char* word;  // the word as the user wrote it; owned by the entry
    size_t word_len;
    RefBlock* first_block;  // null while the word has not been found
    RefBlock* last_block;
    uint64_t ref_count;
    // The files it was found in (a file's index is 32 bits).
    uint32_t file_count;
    // With -t: how many of its places are definitions (counted also where
    // no cells are kept, as with -c); at most one a line and word.  Beside
    // file_count, so that an entry stays seven words.
    uint32_t definition_count;
    uint64_t last_file;  // file cell of the latest occurrence; 0 for none
};

// The index's cell layout: what every occurrence's cells hold beside its
// line number, for the cells written, the cells read, the scanner and the
// report.  The driver fixes it once, before the first occurrence is
// recorded (a run without -m or -g has no cell for them).
struct CellLayout {
    bool line_texts = false;  // -m: a pointer to the line's shared copy
    bool columns = false;  // -g: the column
    bool places = true;  // false with -c, -n, -l: the places are only counted
};

// Gives entry a new last block with room for more cells.
void grow_references(WordEntry* entry);

// The most cells one occurrence takes: a file cell, its line, its text,
// its column.
constexpr uint32_t max_occurrence_cells = 4;

inline void add_reference_cell(WordEntry* entry, uint64_t cell)
{
    RefBlock* b = entry->last_block;
    b->cells[b->used++] = cell;
}

// Records an occurrence at line of the file with index file, with its
// line's text when the layout keeps lines and its column (from 1) when it
// keeps columns (each is ignored otherwise).  A line with definition_flag
// set is a definition of the word there.  Occurrences of one word must
// come in file order.
inline void append_reference(const CellLayout& layout, WordEntry* entry, uint32_t file,
    uint64_t line, const LineText* text, uint64_t column = 0)
{
    uint64_t file_cell = file_cell_flag | file;
    assert(entry->last_file <= file_cell && "occurrences of one word come in file order");
    assert((text != nullptr || !layout.line_texts) && "a kept line comes with every occurrence");
    assert((column != 0 || !layout.columns) && "a kept column comes with every occurrence");
    entry->ref_count++;
    entry->definition_count += (line & definition_flag) != 0;
    if (entry->last_file != file_cell)
        entry->file_count++;
    if (!layout.places) {
        entry->last_file = file_cell;
        return;
    }
    RefBlock* b = entry->last_block;
    if (b == nullptr || b->size - b->used < max_occurrence_cells)
        grow_references(entry);
    if (entry->last_file != file_cell) {
        entry->last_file = file_cell;
        add_reference_cell(entry, file_cell);
    }
    add_reference_cell(entry, line);
    if (layout.line_texts)
        add_reference_cell(entry, reinterpret_cast<uintptr_t>(text));
    if (layout.columns)
        add_reference_cell(entry, column);
}

// Hands found the occurrence whose line cell is b->cells[i] (see
// for_each_reference_in) and returns the index of its last cell.
template <typename F>
uint32_t found_place(
    const CellLayout& layout, const RefBlock* b, uint32_t i, uint32_t file, F& found)
{
    const uint64_t cell = b->cells[i];
    const LineText* text = nullptr;
    if (layout.line_texts)
        text = reinterpret_cast<const LineText*>(static_cast<uintptr_t>(b->cells[++i]));
    const uint64_t column = layout.columns ? b->cells[++i] : 0;
    const uint64_t line = cell & ~definition_flag;
    if constexpr (std::is_invocable_v<F&, uint32_t, uint64_t, const LineText*, uint64_t, bool>)
        found(file, line, text, column, (cell & definition_flag) != 0);
    else
        found(file, line, text, column);
    return i;
}

// Calls found(file, line, text, column) for every occurrence held in the
// blocks from first up to (not including) end, written in layout, in
// order; text is null unless it keeps lines, column 0 unless it keeps
// columns.  A found that takes a fifth argument is also told whether the
// place is a definition (-t): found(file, line, text, column, definition).
template <typename F>
void for_each_reference_in(
    const CellLayout& layout, const RefBlock* first, const RefBlock* end, F found)
{
    for (const RefBlock* b = first; b != end; b = b->next) {
        auto file = static_cast<uint32_t>(b->start_file & ~file_cell_flag);
        for (uint32_t i = 0; i < b->used; i++) {
            uint64_t cell = b->cells[i];
            if (cell & file_cell_flag) {
                file = static_cast<uint32_t>(cell & ~file_cell_flag);
                continue;
            }
            i = found_place(layout, b, i, file, found);
        }
    }
}

// Calls found(file, line, text, column) for every occurrence of entry,
// written in layout, in order (and with a fifth argument, whether it is a
// definition).
template <typename F>
void for_each_reference(const CellLayout& layout, const WordEntry* entry, F found)
{
    for_each_reference_in(layout, entry->first_block, nullptr, found);
}

// Where one file's occurrences of a word begin: the block and the index
// of the file cell that opens them.  A file's occurrences of a word are
// never interleaved with another's, so they are the occurrences that
// follow up to the next file cell.
struct FileRun {
    const RefBlock* block;
    uint32_t cell;
};

// Calls found(file, run, places, definitions) for every file entry was
// found in, in order, with the number of its occurrences there and of
// those that are definitions (written in layout).
template <typename F>
void for_each_file_run(const CellLayout& layout, const WordEntry* entry, F found)
{
    const uint32_t per_occurrence = 1 + (layout.line_texts ? 1 : 0) + (layout.columns ? 1 : 0);
    uint32_t file = 0;
    FileRun run{nullptr, 0};
    uint64_t places = 0;
    uint64_t definitions = 0;
    for (const RefBlock* b = entry->first_block; b != nullptr; b = b->next) {
        for (uint32_t i = 0; i < b->used;) {
            if (b->cells[i] & file_cell_flag) {
                if (run.block != nullptr)
                    found(file, run, places, definitions);
                file = static_cast<uint32_t>(b->cells[i] & ~file_cell_flag);
                run = {b, i};
                places = 0;
                definitions = 0;
                i++;
                continue;
            }
            places++;
            definitions += (b->cells[i] & definition_flag) != 0;
            i += per_occurrence;
        }
    }
    if (run.block != nullptr)
        found(file, run, places, definitions);
}

// Calls found(file, line, text, column) for every occurrence of one
// file's run, in order, as for_each_reference_in does (with a fifth
// argument, whether it is a definition).
template <typename F> void for_each_reference_of_run(const CellLayout& layout, FileRun run, F found)
{
    const auto file = static_cast<uint32_t>(run.block->cells[run.cell] & ~file_cell_flag);
    uint32_t i = run.cell + 1;
    for (const RefBlock* b = run.block; b != nullptr; b = b->next, i = 0) {
        for (; i < b->used; i++) {
            uint64_t cell = b->cells[i];
            if (cell & file_cell_flag)
                return;
            i = found_place(layout, b, i, file, found);
        }
    }
}
