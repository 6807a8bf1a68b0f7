#include "report/word_report.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "index/word_index.h"
#include "platform/fatal.h"
#include "platform/format.h"
#include "platform/messages.h"
#include "platform/ordered_work.h"
#include "platform/textio.h"
#include "settings/settings.h"

TextWriter* out;

namespace {

// The reference lines are written by hand rather than through print: the
// formats are fixed, and a large report has millions of them.  What they
// hold is written as print would write it: a file name's own newlines as
// CR LF, and the padding counted in the name's bytes.  The words of
// reference lines are identifiers and the kept lines hold no newline, so
// they are written as they are.

// A file name padded to name_width, in the bytes the writer would give.
std::string padded_name(const FileEntry* f)
{
    std::string s;
    for (size_t i = 0; i < f->name_len; i++) {
        if (f->name[i] == '\n')
            s += '\r';
        s += f->name[i];
    }
    if (f->name_len < name_width)
        s.append(name_width - f->name_len, ' ');
    return s;
}

// For every file, what its reference lines begin with.
struct Prefixes {
    std::vector<std::string> grouped;  // "\t%-*s\t"
    std::vector<std::string> flat;  // "%-*s\t"
    std::vector<std::string> pair;  // "%-*s : "
};

// Built for the file list and name_width of the run; the report calls it
// first on its own thread, so that the workers only read it.
const Prefixes& prefixes()
{
    static Prefixes p;
    static size_t width = 0;
    if (p.flat.size() != file_table.size() || width != name_width) {
        p = {};
        width = name_width;
        for (const FileEntry* f : file_table) {
            std::string name = padded_name(f);
            p.grouped.push_back("\t" + name + "\t");
            p.flat.push_back(name + "\t");
            p.pair.push_back(name + " : ");
        }
    }
    return p;
}

char* put(char* p, std::string_view s)
{
    memcpy(p, s.data(), s.size());
    return p + s.size();
}

// "%6ld": right-justified in 6 columns.
char* put_line_number(char* p, uint64_t line)
{
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, line).ptr;
    size_t len = end - digits;
    if (len < 6) {
        memset(p, ' ', 6 - len);
        p += 6 - len;
    }
    return put(p, std::string_view(digits, len));
}

constexpr size_t line_number_room = 24;

// Writes one line of at most room bytes, which fill(p) puts at p and
// returns the end of: straight into the writer's buffer, or, for a line
// too long for it, through a copy.
template <typename F> void write_line(TextWriter& w, size_t room, F fill)
{
    if (room <= w.buffer_size() / 2) {
        char* p = w.reserve(room);
        w.commit(fill(p) - p);
        return;
    }
    std::string line(room, '\0');
    line.resize(fill(line.data()) - line.data());
    w.write_raw(line);
}

constexpr std::string_view crlf = "\r\n";

std::string_view text_of(const LineText* t)
{
    return t == nullptr ? std::string_view() : std::string_view(t->bytes, t->size);
}

// A part of the report: the lines of the references in a run of one
// entry's blocks, after the entry's own line when head is set.
struct ReportPiece {
    const WordEntry* entry;
    const RefBlock* first;
    const RefBlock* end;
    bool head;
};

// Layout 0: a word line, then an indented line per reference.
void print_grouped(TextWriter& w, const ReportPiece& piece)
{
    const WordEntry* entry = piece.entry;
    if (piece.head)
        print(w, fmt_word, {std::string_view(entry->word, entry->word_len)});
    const Prefixes& p = prefixes();
    for_each_reference_in(
        piece.first, piece.end, [&](uint32_t file, uint64_t line, const LineText* text) {
            std::string_view prefix = p.grouped[file];
            std::string_view shown = opt_keep_lines ? text_of(text) : std::string_view();
            write_line(w, prefix.size() + line_number_room + 3 + shown.size() + 2, [&](char* at) {
                at = put_line_number(put(at, prefix), line);
                if (opt_keep_lines)
                    at = put(put(at, " : "), shown);
                return put(at, crlf);
            });
        });
}

// Layout 2: file and word, once per reference.
void print_pairs(TextWriter& w, const ReportPiece& piece)
{
    const Prefixes& p = prefixes();
    std::string_view word(piece.entry->word, piece.entry->word_len);
    for_each_reference_in(piece.first, piece.end, [&](uint32_t file, uint64_t, const LineText*) {
        std::string_view prefix = p.pair[file];
        write_line(w, prefix.size() + word.size() + 2,
            [&](char* at) { return put(put(put(at, prefix), word), crlf); });
    });
}

// Layout 1 and every other number: file, line number and word.
void print_flat(TextWriter& w, const ReportPiece& piece)
{
    const Prefixes& p = prefixes();
    std::string_view word(piece.entry->word, piece.entry->word_len);
    for_each_reference_in(
        piece.first, piece.end, [&](uint32_t file, uint64_t line, const LineText* text) {
            std::string_view prefix = p.flat[file];
            std::string_view shown = opt_keep_lines ? text_of(text) : std::string_view();
            write_line(w, prefix.size() + line_number_room + word.size() + 6 + shown.size() + 2,
                [&](char* at) {
                    at = put_line_number(put(at, prefix), line);
                    if (opt_keep_lines)
                        at = put(put(put(put(at, " ["), word), "] : "), shown);
                    else
                        at = put(put(at, " : "), word);
                    return put(at, crlf);
                });
        });
}

void print_piece(TextWriter& w, const ReportPiece& piece)
{
    const WordEntry* entry = piece.entry;
    if (opt_names_only) {
        if (piece.head && entry->ref_count != 0)
            print(w, fmt_line, {std::string_view(entry->word, entry->word_len)});
        return;
    }
    if (opt_quiet && entry->ref_count == 0)
        return;
    if (opt_layout == 0)
        print_grouped(w, piece);
    else if (opt_layout == 2)
        print_pairs(w, piece);
    else
        print_flat(w, piece);
}

// A run of pieces formatted as one part, and the most bytes it gives.  A
// direct part is one too large to hold: the writing thread formats it
// straight into the report.
struct Chunk {
    std::vector<ReportPiece> pieces;
    size_t bytes = 0;
    bool direct = false;
};

std::vector<const WordEntry*>* walked_entries;

void collect_entry(void* record)
{
    walked_entries->push_back(static_cast<const WordEntry*>(record));
}

// The longest file prefix of the reference lines.
size_t longest_prefix()
{
    const Prefixes& p = prefixes();
    size_t longest = 0;
    for (size_t i = 0; i < p.flat.size(); i++)
        longest = std::max({longest, p.grouped[i].size(), p.flat[i].size(), p.pair[i].size()});
    return longest;
}

// The most bytes the reference lines of a block can take (the sizes
// print_grouped, print_pairs and print_flat make room for): from the
// count of its cells, and with -m from its kept lines too.
size_t block_bytes(const WordEntry* entry, const RefBlock* b, size_t prefix)
{
    const size_t line = prefix + line_number_room + entry->word_len + 8 + 2;
    if (!opt_keep_lines)
        return b->used * line;
    size_t bytes = 0;
    for_each_reference_in(b, b->next,
        [&](uint32_t, uint64_t, const LineText* text) { bytes += line + text_of(text).size(); });
    return bytes;
}

// The report cut into parts of about part_bytes each, in report order; a
// large entry is cut between its blocks, and a block larger than
// part_bytes_at_most is a direct part of its own.
std::vector<Chunk> report_chunks(size_t part_bytes, size_t part_bytes_at_most)
{
    std::vector<const WordEntry*> entries;
    walked_entries = &entries;
    avl_walk(word_index, collect_entry);
    walked_entries = nullptr;
    const size_t prefix = longest_prefix();
    std::vector<Chunk> chunks(1);
    auto close_chunk = [&] {
        if (!chunks.back().pieces.empty())
            chunks.emplace_back();
    };
    for (const WordEntry* e : entries) {
        ReportPiece piece{e, e->first_block, e->first_block, true};
        size_t bytes = e->word_len + 16;  // the entry's own line
        for (const RefBlock* b = e->first_block; b != nullptr; b = b->next) {
            size_t in_block = block_bytes(e, b, prefix);
            if (in_block > part_bytes_at_most) {
                // The pieces before it, then the block alone, written directly.
                if (piece.head || piece.first != b) {
                    chunks.back().pieces.push_back(piece);
                    chunks.back().bytes += bytes;
                }
                close_chunk();
                chunks.back() = {{{e, b, b->next, false}}, in_block, true};
                chunks.emplace_back();
                piece = {e, b->next, b->next, false};
                bytes = 0;
                continue;
            }
            piece.end = b->next;
            bytes += in_block;
            if (chunks.back().bytes + bytes >= part_bytes) {
                chunks.back().pieces.push_back(piece);
                chunks.back().bytes += bytes;
                close_chunk();
                piece = {e, b->next, b->next, false};
                bytes = 0;
            }
        }
        if (piece.head || piece.first != nullptr) {
            chunks.back().pieces.push_back(piece);
            chunks.back().bytes += bytes;
        }
    }
    if (chunks.back().pieces.empty())
        chunks.pop_back();
    return chunks;
}

// A report is formatted in parts on worker threads when it is this large,
// each part about this large and none larger than the limit; the parts in
// flight share the ordered work's budget.
constexpr size_t bytes_for_threads = 2 << 20;
constexpr size_t bytes_per_part = 1 << 20;
constexpr size_t part_bytes_at_most = 4 << 20;

TextWriter* walked_writer;

void print_walked_entry(void* record)
{
    print_word_entry(*walked_writer, static_cast<const WordEntry*>(record));
}

void print_chunk(TextWriter& to, const Chunk& chunk)
{
    for (const ReportPiece& piece : chunk.pieces)
        print_piece(to, piece);
}

// Writes the report in parts formatted on up to workers threads; false,
// having written nothing, when it is too small for that, or when memory
// for the cutting is short (one thread does without it).
bool print_in_parts(TextWriter& w, unsigned workers)
{
    std::vector<Chunk> chunks;
    std::vector<std::unique_ptr<TextWriter>> parts;
    OrderedTasks tasks;
    size_t bytes = 0;
    bool made = unless_out_of_memory([&] {
        chunks = report_chunks(bytes_per_part, part_bytes_at_most);
        for (const Chunk& chunk : chunks)
            bytes += chunk.bytes;
        parts.resize(chunks.size());
        tasks.count = chunks.size();
        tasks.workers = static_cast<unsigned>(std::min<size_t>(workers, chunks.size()));
        tasks.window = 2 * static_cast<size_t>(workers) + 2;
        tasks.bytes_at_most = [&](size_t i) { return chunks[i].direct ? 0 : chunks[i].bytes; };
        tasks.make_producer = [&]() -> produce_fn {
            return [&](size_t i) -> size_t {
                if (chunks[i].direct)
                    return 0;
                // Sized to the part, so that it never grows.
                parts[i] = std::make_unique<TextWriter>();
                parts[i]->set_buffer_size(chunks[i].bytes);
                print_chunk(*parts[i], chunks[i]);
                return parts[i]->buffer_size();
            };
        };
        tasks.release = [&](size_t i) { parts[i].reset(); };
        tasks.consume = [&](size_t i) {
            if (parts[i]) {
                w.write_raw(parts[i]->bytes());
                parts[i].reset();
            } else {
                print_chunk(w, chunks[i]);
            }
        };
    });
    return made && bytes >= bytes_for_threads && run_in_order(tasks);
}

}  // namespace

void print_word_entry(TextWriter& w, const WordEntry* entry)
{
    print_piece(w, {entry, entry->first_block, nullptr, true});
}

void print_word_order_report(TextWriter& w, unsigned workers)
{
    prefixes();  // built here, read by the workers
    if (opt_names_only || workers == 0 || !print_in_parts(w, workers)) {
        walked_writer = &w;
        avl_walk(word_index, print_walked_entry);
        walked_writer = nullptr;
    }
}
