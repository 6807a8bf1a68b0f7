// The report as JSON Lines (-j): one record a line, each ended by LF.
//
//   {"type":"word","word":W,"places":P,"files":F}
//   {"type":"place","word":W,"file":NAME,"line":L,"column":C[,"text":T]}
//
// W, NAME and T are what json_text.h makes of their bytes.  Like the
// reference lines, the place records are written by hand into the
// writer's buffer: a file's part of them (from ,"file" to "line":) is
// made once, in the printer's prefixes, and a word's head once per piece.

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "index/word_index.h"
#include "report/json_records.h"
#include "report/json_text.h"
#include "report/report_printer.h"
#include "text/textio.h"

namespace {

constexpr std::string_view word_head = "{\"type\":\"word\",\"word\":";
constexpr std::string_view place_head = "{\"type\":\"place\",\"word\":";
constexpr std::string_view column_key = ",\"column\":";
constexpr std::string_view text_key = ",\"text\":";
constexpr std::string_view record_end = "}\n";
constexpr size_t number_room = 20;

char* put(char* p, std::string_view s)
{
    memcpy(p, s.data(), s.size());
    return p + s.size();
}

char* put_number(char* p, uint64_t number)
{
    return std::to_chars(p, p + number_room, number).ptr;
}

std::string_view word_of(const WordEntry* entry)
{
    return {entry->word, entry->word_len};
}

// A record of room bytes at most, put by fill(p): straight into the
// writer's buffer, or through a copy when it is too long for it.
template <typename F> void write_record(TextWriter& w, size_t room, F fill)
{
    if (room <= w.buffer_size() / 2) {
        char* p = w.reserve(room);
        w.commit(fill(p) - p);
        return;
    }
    std::string record(room, '\0');
    record.resize(fill(record.data()) - record.data());
    w.write_raw(record);
}

void write_word_record(TextWriter& w, const WordEntry* entry, uint64_t places, uint64_t files)
{
    const std::string_view word = word_of(entry);
    write_record(w, json_word_record_room(word.size()), [&](char* at) {
        at = put_json_value(put(at, word_head), word);
        at = put_number(put(at, ",\"places\":"), places);
        at = put_number(put(at, ",\"files\":"), files);
        return put(at, record_end);
    });
}

std::string place_head_of(const WordEntry* entry)
{
    std::string head(place_head);
    append_json_value(head, word_of(entry));
    return head;
}

std::string_view text_of(const LineText* t)
{
    return t == nullptr ? std::string_view() : std::string_view(t->bytes, t->size);
}

}  // namespace

size_t json_word_record_room(size_t word_len)
{
    return word_head.size() + json_value_room(word_len) + 20 + 2 * number_room + record_end.size();
}

size_t json_place_record_room(size_t word_len, size_t prefix, size_t text_len)
{
    return place_head.size() + json_value_room(word_len) + prefix + 2 * number_room +
        column_key.size() + text_key.size() + json_value_room(text_len) + record_end.size();
}

void ReportPrinter::make_json_prefixes()
{
    if (!json_shows_places())
        return;
    prefix_at_.reserve(style_.files.size() + 1);
    prefix_at_.push_back(0);
    for (const FileEntry* f : style_.files) {
        prefix_bytes_ += ",\"file\":";
        append_json_value(prefix_bytes_, std::string_view(f->name, f->name_len));
        prefix_bytes_ += ",\"line\":";
        prefix_at_.push_back(prefix_bytes_.size());
    }
    longest_prefix_ = longest_prefix();
}

bool ReportPrinter::json_leaves_out(uint64_t places) const
{
    if (style_.words_not_found)
        return places != 0;
    if (style_.names_only)
        return places == 0;
    return style_.quiet && places == 0;
}

bool ReportPrinter::json_shows_places() const
{
    return !style_.words_not_found && !style_.names_only && !style_.counts;
}

// The places that walk(found) hands found (some blocks of entry's cells,
// or one file's run), each in a record.
template <typename Walk>
void ReportPrinter::print_place_records(TextWriter& w, const WordEntry* entry, Walk walk) const
{
    const std::string head = place_head_of(entry);
    const size_t place_bytes = json_place_record_room(entry->word_len, longest_prefix_, 0);
    const bool keep_lines = keep_lines_;
    walk([&](uint32_t file, uint64_t line, const LineText* text, uint64_t column) {
        const std::string_view prefix = prefix_of(file);
        const std::string_view shown = keep_lines ? text_of(text) : std::string_view();
        write_record(w, place_bytes + 6 * shown.size(), [&](char* at) {
            at = put_number(put(put(at, head), prefix), line);
            at = put_number(put(at, column_key), column);
            if (keep_lines)
                at = put_json_value(put(at, text_key), shown);
            return put(at, record_end);
        });
    });
}

void ReportPrinter::print_json_piece(TextWriter& w, const WordEntry* entry, bool head,
    const RefBlock* first, const RefBlock* end) const
{
    if (json_leaves_out(entry->ref_count))
        return;
    if (head)
        write_word_record(w, entry, entry->ref_count, entry->file_count);
    if (!json_shows_places())
        return;
    print_place_records(w, entry, [&](auto found) { for_each_reference_in(first, end, found); });
}

std::vector<std::vector<WordRun>> ReportPrinter::runs_by_file() const
{
    std::vector<std::vector<WordRun>> runs(style_.files.size());
    for_each_entry([&](const WordEntry* entry) {
        for_each_file_run(entry, [&](uint32_t file, FileRun run, uint64_t places) {
            runs[file].push_back({entry, run, places});
        });
    });
    return runs;
}

// Layout 3: every word's record, then the places by file, each file's by
// word, then line and column.
void ReportPrinter::print_json_file_order(TextWriter& w) const
{
    for_each_entry([&](const WordEntry* entry) {
        if (!json_leaves_out(entry->ref_count))
            write_word_record(w, entry, entry->ref_count, entry->file_count);
    });
    if (!json_shows_places())
        return;
    const std::vector<std::vector<WordRun>> runs = runs_by_file();
    for (const FileEntry* f : style_.files) {
        for (const WordRun& r : runs[f->index]) {
            print_place_records(
                w, r.entry, [&](auto found) { for_each_reference_of_run(r.run, found); });
        }
    }
}

// Layout 4: the words found in the file, each with its places there.
void ReportPrinter::print_json_file_report(TextWriter& w, const std::vector<WordRun>& runs) const
{
    for (const WordRun& r : runs) {
        write_word_record(w, r.entry, r.places, 1);
        if (style_.names_only)
            continue;
        print_place_records(
            w, r.entry, [&](auto found) { for_each_reference_of_run(r.run, found); });
    }
}
