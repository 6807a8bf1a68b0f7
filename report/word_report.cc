#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "index/word_index.h"
#include "base/allocation.h"
#include "text/format.h"
#include "text/messages.h"
#include "parallel/ordered_work.h"
#include "text/textio.h"
#include "report/json_records.h"
#include "report/report_printer.h"

// The reference lines are written by hand rather than through print: the
// formats are fixed, and a large report has millions of them.  What they
// hold is written as print would write it: a file name's own newlines as
// line ends, and the padding counted in the name's bytes.  The words of
// reference lines are identifiers and the kept lines hold no newline, so
// they are written as they are.

// A part of the report: the lines of the references in a run of one
// entry's blocks, after the entry's own line when head is set.
struct EntrySpan {
    const WordEntry* entry;
    const RefBlock* first;
    const RefBlock* end;
    bool head;
};

ReportPrinter::ReportPrinter(const WordIndex& index, const ReportStyle& style)
    : index_(index)
    , style_(style)
    , keep_lines_(index.cell_layout().line_texts)
{
    if (style.json) {
        make_json_prefixes();
        return;
    }
    // Only the reference lines of the word order use the prefixes.
    bool word_order = (style.editor_lines || (style.layout != 3 && style.layout != 4)) &&
        !style.names_only && !style.counts && !style.words_not_found;
    if (!word_order)
        return;
    // "%s:" with -g, else "\t%-*s\t" (layout 0), "%-*s : " (2) or "%-*s\t".
    std::string_view before = !style.editor_lines && style.layout == 0 ? "\t" : "";
    std::string_view after = style.editor_lines ? ":"
        : style.layout == 2                     ? " : "
                                                : "\t";
    size_t width = style.editor_lines ? 0 : style.name_width;
    prefix_at_.reserve(style.files.size() + 1);
    prefix_at_.push_back(0);
    for (const FileEntry* f : style.files) {
        prefix_bytes_ += before;
        append_padded_name(prefix_bytes_, f, width);
        prefix_bytes_ += after;
        prefix_at_.push_back(prefix_bytes_.size());
    }
}

// A file name padded to width, in the bytes the writer would give.
void ReportPrinter::append_padded_name(std::string& to, const FileEntry* f, size_t width) const
{
    std::string_view name(f->name, f->name_len);
    for (size_t newline; (newline = name.find('\n')) != std::string_view::npos;) {
        to += name.substr(0, newline);
        to += style_.line_end;
        name.remove_prefix(newline + 1);
    }
    to += name;
    if (f->name_len < width)
        to.append(width - f->name_len, ' ');
}

std::string_view ReportPrinter::prefix_of(uint32_t file) const
{
    return std::string_view(prefix_bytes_).substr(
        prefix_at_[file], prefix_at_[file + 1] - prefix_at_[file]);
}

namespace {

char* put(char* p, std::string_view s)
{
    memcpy(p, s.data(), s.size());
    return p + s.size();
}

// "%ld".
char* put_number(char* p, uint64_t number)
{
    return std::to_chars(p, p + 20, number).ptr;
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

// With -t, the mark of a place that is a definition: "*", after the line
// number (as cxref marks a declaration), or after the word where the line
// has no number (layout 2) or where editors read the number (-g).
char* put_mark(char* p, bool definition)
{
    *p = '*';
    return p + definition;
}

// A line end of one or two bytes ("\r\n", "\n"), put by one copy of a
// fixed size: a reference line reserves room for two.
class LineEnd {
public:
    explicit LineEnd(std::string_view end)
        : size_(end.size())
    {
        assert(size_ >= 1 && size_ <= room && "a line end is one or two bytes");
        memcpy(bytes_, end.data(), size_);
    }
    char* put(char* p) const
    {
        memcpy(p, bytes_, room);
        return p + size_;
    }
    static constexpr size_t room = 2;

private:
    char bytes_[room] = {};
    size_t size_;
};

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

std::string_view text_of(const LineText* t)
{
    return t == nullptr ? std::string_view() : std::string_view(t->bytes, t->size);
}

// A run of spans formatted as one part, and the most bytes it gives.  A
// direct part is one too large to hold: the writing thread formats it
// straight into the report.
struct Part {
    std::vector<EntrySpan> spans;
    size_t bytes = 0;
    bool direct = false;
};

// The most bytes of an entry's lines, with prefix the longest file
// prefix: of its own line, and of a reference line with a kept line of
// text_len bytes (the sizes print_grouped, print_pairs, print_flat and
// print_editor_lines make room for, or with -j the records').
struct LineRooms {
    size_t prefix;
    bool json;
    size_t head(const WordEntry* entry) const
    {
        return json ? json_word_record_room(entry->word_len) : entry->word_len + 16;
    }
    size_t reference(const WordEntry* entry, size_t text_len) const
    {
        // A line number, and with -g a column too.
        return json ? json_place_record_room(entry->word_len, prefix, text_len)
                    : prefix + 2 * line_number_room + entry->word_len + 8 + 2 + text_len;
    }
};

// The most bytes the reference lines of a block can take: from the count
// of its cells, and with kept lines from their sizes too (index's).
size_t block_bytes(const WordIndex& index, const WordEntry* entry, const RefBlock* b,
    LineRooms rooms, bool keep_lines)
{
    if (!keep_lines)
        return b->used * rooms.reference(entry, 0);
    size_t bytes = 0;
    index.for_each_reference_in(b, b->next,
        [&](uint32_t, uint64_t, const LineText* text, uint64_t) {
            bytes += rooms.reference(entry, text_of(text).size());
        });
    return bytes;
}

// The report of index cut into parts of about part_bytes each, in report
// order; a large entry is cut between its blocks, and a block larger than
// part_bytes_at_most is a direct part of its own.
std::vector<Part> cut_into_parts(const WordIndex& index, size_t part_bytes,
    size_t part_bytes_at_most, LineRooms rooms, bool keep_lines)
{
    std::vector<Part> parts(1);
    auto close_part = [&] {
        if (!parts.back().spans.empty())
            parts.emplace_back();
    };
    index.for_each_entry([&](const WordEntry* e) {
        EntrySpan span{e, e->first_block, e->first_block, true};
        size_t bytes = rooms.head(e);
        for (const RefBlock* b = e->first_block; b != nullptr; b = b->next) {
            size_t in_block = block_bytes(index, e, b, rooms, keep_lines);
            if (in_block > part_bytes_at_most) {
                // The spans before it, then the block alone, written directly.
                if (span.head || span.first != b) {
                    parts.back().spans.push_back(span);
                    parts.back().bytes += bytes;
                }
                close_part();
                parts.back() = {{{e, b, b->next, false}}, in_block, true};
                parts.emplace_back();
                span = {e, b->next, b->next, false};
                bytes = 0;
                continue;
            }
            span.end = b->next;
            bytes += in_block;
            if (parts.back().bytes + bytes >= part_bytes) {
                parts.back().spans.push_back(span);
                parts.back().bytes += bytes;
                close_part();
                span = {e, b->next, b->next, false};
                bytes = 0;
            }
        }
        if (span.head || span.first != nullptr) {
            parts.back().spans.push_back(span);
            parts.back().bytes += bytes;
        }
    });
    if (parts.back().spans.empty())
        parts.pop_back();
    return parts;
}

// The writers of the parts, given back by the writing thread for the next
// parts: their buffers' pages are touched once, not once for every part.
class PartWriters {
public:
    // A writer into memory of at least bytes, empty.
    std::unique_ptr<TextWriter> take(size_t bytes, std::string_view line_end)
    {
        std::unique_ptr<TextWriter> w;
        {
            // A spare writer large enough, if there is one: a buffer made
            // anew is pages touched anew.
            std::lock_guard<std::mutex> hold(lock_);
            if (!spare_.empty()) {
                size_t k = spare_.size() - 1;
                for (size_t j = 0; j < spare_.size(); j++)
                    if (spare_[j]->buffer_size() >= bytes) {
                        k = j;
                        break;
                    }
                w = std::move(spare_[k]);
                spare_[k] = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        if (!w) {
            w = std::make_unique<TextWriter>();
            w->set_line_end(line_end);
        }
        w->clear();
        // Sized to the part, so that it never grows while it is written.
        if (w->buffer_size() < bytes)
            w->set_buffer_size(bytes);
        return w;
    }

    // Room for as many spare writers as there are parts at once, so that
    // giving one back allocates nothing.
    void reserve(size_t parts) { spare_.reserve(parts); }

    // A writer past that room is freed.
    void give_back(std::unique_ptr<TextWriter> w)
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (spare_.size() < spare_.capacity())
            spare_.push_back(std::move(w));
    }

    // Frees the spare writers (when memory ran short).
    void clear()
    {
        std::lock_guard<std::mutex> hold(lock_);
        spare_.clear();
    }

private:
    std::mutex lock_;
    std::vector<std::unique_ptr<TextWriter>> spare_;
};

// A report is formatted in parts on worker threads when it is this large,
// each part about this large and none larger than the limit; the parts in
// flight share the ordered work's budget.
constexpr size_t bytes_for_threads = 2 << 20;
constexpr size_t bytes_per_part = 1 << 20;
constexpr size_t part_bytes_at_most = 4 << 20;

// A part's buffer: its most bytes rounded up, so that the parts' buffers,
// most of them about a part's size, fit one another's and are used again.
size_t part_buffer_bytes(size_t bytes)
{
    constexpr size_t step = 256 << 10;
    return (bytes + step - 1) / step * step;
}

}  // namespace

// Layout 0: a word line, then an indented line per reference.
void ReportPrinter::print_grouped(TextWriter& w, const EntrySpan& span) const
{
    const WordEntry* entry = span.entry;
    if (span.head)
        print(w, fmt_word, {std::string_view(entry->word, entry->word_len)});
    const LineEnd end(style_.line_end);
    index_.for_each_reference_in(span.first, span.end,
        [&](uint32_t file, uint64_t line, const LineText* text, uint64_t, bool definition) {
            std::string_view prefix = prefix_of(file);
            std::string_view shown = keep_lines_ ? text_of(text) : std::string_view();
            write_line(w, prefix.size() + line_number_room + 3 + shown.size() + LineEnd::room,
                [&](char* at) {
                    at = put_mark(put_line_number(put(at, prefix), line), definition);
                    if (keep_lines_)
                        at = put(put(at, " : "), shown);
                    return end.put(at);
                });
        });
}

// Layout 2: file and word, once per reference.
void ReportPrinter::print_pairs(TextWriter& w, const EntrySpan& span) const
{
    std::string_view word(span.entry->word, span.entry->word_len);
    const LineEnd end(style_.line_end);
    index_.for_each_reference_in(span.first, span.end,
        [&](uint32_t file, uint64_t, const LineText*, uint64_t, bool definition) {
            std::string_view prefix = prefix_of(file);
            write_line(w, prefix.size() + word.size() + 1 + LineEnd::room, [&](char* at) {
                return end.put(put_mark(put(put(at, prefix), word), definition));
            });
        });
}

// Layout 1 and every other number: file, line number and word.
void ReportPrinter::print_flat(TextWriter& w, const EntrySpan& span) const
{
    std::string_view word(span.entry->word, span.entry->word_len);
    const LineEnd end(style_.line_end);
    index_.for_each_reference_in(span.first, span.end,
        [&](uint32_t file, uint64_t line, const LineText* text, uint64_t, bool definition) {
            std::string_view prefix = prefix_of(file);
            std::string_view shown = keep_lines_ ? text_of(text) : std::string_view();
            write_line(w,
                prefix.size() + line_number_room + word.size() + 6 + shown.size() + LineEnd::room,
                [&](char* at) {
                    at = put_mark(put_line_number(put(at, prefix), line), definition);
                    if (keep_lines_)
                        at = put(put(put(put(at, " ["), word), "] : "), shown);
                    else
                        at = put(put(at, " : "), word);
                    return end.put(at);
                });
        });
}

// -g: file, line number, column and word, with the line's text after them
// with -m.
void ReportPrinter::print_editor_lines(TextWriter& w, const EntrySpan& span) const
{
    std::string_view word(span.entry->word, span.entry->word_len);
    const LineEnd end(style_.line_end);
    index_.for_each_reference_in(span.first, span.end,
        [&](uint32_t file, uint64_t line, const LineText* text, uint64_t column, bool definition) {
            std::string_view prefix = prefix_of(file);
            std::string_view shown = keep_lines_ ? text_of(text) : std::string_view();
            write_line(w,
                prefix.size() + 2 * line_number_room + word.size() + 4 + shown.size() +
                    LineEnd::room,
                [&](char* at) {
                    at = put(put_number(put(at, prefix), line), ":");
                    at = put_mark(put(put(put_number(at, column), ":"), word), definition);
                    if (keep_lines_)
                        at = put(put(at, ":"), shown);
                    return end.put(at);
                });
        });
}

// -c: the word, its places and its files.
void ReportPrinter::print_counts(TextWriter& w, const WordEntry* entry) const
{
    std::string_view word(entry->word, entry->word_len);
    if (style_.definitions)
        print(w, fmt_count_definitions,
            {word, entry->ref_count, entry->file_count, entry->definition_count});
    else
        print(w, fmt_count, {word, entry->ref_count, entry->file_count});
}

void ReportPrinter::print_span(TextWriter& w, const EntrySpan& span) const
{
    const WordEntry* entry = span.entry;
    if (style_.json) {
        print_json_span(w, entry, span.head, span.first, span.end);
        return;
    }
    // -l comes before every other choice: its list is the whole report.
    // With -t it lists the words defined and never used: found, and only
    // at their definitions.
    if (style_.words_not_found) {
        const bool listed = style_.definitions
            ? entry->definition_count != 0 && entry->definition_count == entry->ref_count
            : entry->ref_count == 0;
        if (span.head && listed)
            print(w, fmt_line, {std::string_view(entry->word, entry->word_len)});
        return;
    }
    if (style_.names_only) {
        if (span.head && entry->ref_count != 0)
            print(w, fmt_line, {std::string_view(entry->word, entry->word_len)});
        return;
    }
    if (style_.quiet && entry->ref_count == 0)
        return;
    if (style_.counts) {
        if (span.head)
            print_counts(w, entry);
        return;
    }
    assert(prefix_at_.size() == style_.files.size() + 1 && "a word-order printer has every prefix");
    if (style_.editor_lines) {
        print_editor_lines(w, span);
        return;
    }
    if (style_.layout == 0)
        print_grouped(w, span);
    else if (style_.layout == 2)
        print_pairs(w, span);
    else
        print_flat(w, span);
}

void ReportPrinter::print_entry(TextWriter& w, const WordEntry* entry) const
{
    print_span(w, {entry, entry->first_block, nullptr, true});
}

void ReportPrinter::print_word_order(TextWriter& w, unsigned workers) const
{
    // Names and counts are a line per word: no part is worth a thread.
    if (style_.names_only || style_.counts || style_.words_not_found || workers == 0 ||
        !print_in_parts(w, workers))
        index_.for_each_entry([&](const WordEntry* e) { print_entry(w, e); });
}

size_t ReportPrinter::longest_prefix() const
{
    size_t longest = 0;
    for (size_t i = 1; i < prefix_at_.size(); i++)
        longest = std::max(longest, prefix_at_[i] - prefix_at_[i - 1]);
    return longest;
}

// Writes the report in parts formatted on up to workers threads; false,
// having written nothing, when it is too small for that, or when memory
// for the cutting is short (one thread does without it).
bool ReportPrinter::print_in_parts(TextWriter& w, unsigned workers) const
{
    std::vector<Part> parts;
    std::vector<std::unique_ptr<TextWriter>> formatted;
    PartWriters writers;
    OrderedTasks tasks;
    size_t bytes = 0;
    auto print_part = [this](TextWriter& to, const Part& part) {
        for (const EntrySpan& span : part.spans)
            print_span(to, span);
    };
    bool made = unless_out_of_memory([&] {
        parts = cut_into_parts(index_, bytes_per_part, part_bytes_at_most,
            {.prefix = longest_prefix(), .json = style_.json}, keep_lines_);
        for (const Part& part : parts)
            bytes += part.bytes;
        formatted.resize(parts.size());
        tasks.count = parts.size();
        tasks.workers = static_cast<unsigned>(std::min<size_t>(workers, parts.size()));
        tasks.window = 2 * static_cast<size_t>(workers) + 2;
        writers.reserve(tasks.window + workers + 1);
        tasks.bytes_at_most = [&](size_t i) {
            return parts[i].direct ? 0 : part_buffer_bytes(parts[i].bytes);
        };
        tasks.make_producer = [&]() -> produce_fn {
            return [&](size_t i) -> size_t {
                if (parts[i].direct)
                    return 0;
                formatted[i] = writers.take(part_buffer_bytes(parts[i].bytes), style_.line_end);
                print_part(*formatted[i], parts[i]);
                return formatted[i]->buffer_size();
            };
        };
        tasks.release = [&](size_t i) { formatted[i].reset(); };
        tasks.stopped = [&] { writers.clear(); };
        tasks.consume = [&](size_t i) {
            if (formatted[i]) {
                w.write_raw(formatted[i]->bytes());
                writers.give_back(std::move(formatted[i]));
            } else {
                print_part(w, parts[i]);
            }
        };
    });
    return made && bytes >= bytes_for_threads && run_in_order(tasks);
}
