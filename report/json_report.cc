// The report as JSON Lines (-j): one record a line, each ended by LF.
//
//   {"type":"word","word":W,"places":P,"files":F[,"definitions":D]}
//   {"type":"place","word":W,"file":NAME,"line":L,"column":C[,"text":T][,"definition":true]}
//
// (D with -t, T with -m, and the mark at a definition with -t.)
// W, NAME and T are what json_text.h makes of their bytes.  Like the
// reference lines, the place records are written by hand into the
// writer's buffer: a file's part of them (from ,"file" to "line":) is
// made once, in the printer's prefixes, and a word's head once per span.

#include <algorithm>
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
constexpr std::string_view definitions_key = ",\"definitions\":";
constexpr std::string_view definition_mark = ",\"definition\":true";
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

// The JSON value of a text too long for the writer's buffer, a slice at
// a time, so that no copy of it is made: slices of whole characters when
// it is UTF-8, of whole groups of three bytes for its base64.
void write_json_value_in_slices(TextWriter& w, std::string_view bytes)
{
    // Of the text's bytes, what a slice's form (six bytes for one) leaves
    // room for in the buffer.
    const size_t slice = std::max<size_t>(w.buffer_size() / 8 / 3 * 3, 12);
    const bool utf8 = is_utf8(bytes);
    w.write_raw(utf8 ? "\"" : "{\"bytes\":\"");
    while (!bytes.empty()) {
        size_t n = std::min(slice, bytes.size());
        // A character is not cut: back to where one begins.
        while (utf8 && n < bytes.size() && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80)
            n--;
        char* p = w.reserve(6 * n);
        w.commit(
            (utf8 ? put_escaped_utf8(p, bytes.substr(0, n)) : put_base64(p, bytes.substr(0, n))) -
            p);
        bytes.remove_prefix(n);
    }
    w.write_raw(utf8 ? "\"" : "\"}");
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
    return word_head.size() + json_value_room(word_len) + 20 + definitions_key.size() +
        3 * number_room + record_end.size();
}

size_t json_place_record_room(size_t word_len, size_t prefix, size_t text_len)
{
    return place_head.size() + json_value_room(word_len) + prefix + 2 * number_room +
        column_key.size() + text_key.size() + json_value_room(text_len) + definition_mark.size() +
        record_end.size();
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

// As the text leaves out their lines: -l lists the words found nowhere,
// with -t those found only at their definitions.
bool ReportPrinter::json_leaves_out(const WordEntry* entry) const
{
    const bool found = entry->ref_count != 0;
    if (style_.words_not_found)
        return style_.definitions
            ? entry->definition_count == 0 || entry->definition_count != entry->ref_count
            : found;
    if (style_.names_only)
        return !found;
    return style_.quiet && !found;
}

void ReportPrinter::write_json_word(TextWriter& w, const WordEntry* entry, uint64_t places,
    uint64_t files, uint64_t definitions) const
{
    const std::string_view word = word_of(entry);
    const bool with_definitions = style_.definitions;
    write_record(w, json_word_record_room(word.size()), [&](char* at) {
        at = put_json_value(put(at, word_head), word);
        at = put_number(put(at, ",\"places\":"), places);
        at = put_number(put(at, ",\"files\":"), files);
        if (with_definitions)
            at = put_number(put(at, definitions_key), definitions);
        return put(at, record_end);
    });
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
    walk([&](uint32_t file, uint64_t line, const LineText* text, uint64_t column, bool definition) {
        const std::string_view prefix = prefix_of(file);
        const std::string_view shown = keep_lines ? text_of(text) : std::string_view();
        auto put_place = [&](char* at) {
            at = put_number(put(put(at, head), prefix), line);
            return put_number(put(at, column_key), column);
        };
        auto put_end = [&](char* at) {
            if (definition)
                at = put(at, definition_mark);
            return put(at, record_end);
        };
        const size_t room = place_bytes + 6 * shown.size();
        if (!keep_lines || room <= w.buffer_size() / 2) {
            write_record(w, room, [&](char* at) {
                at = put_place(at);
                if (keep_lines)
                    at = put_json_value(put(at, text_key), shown);
                return put_end(at);
            });
            return;
        }
        // A long line: its text goes in slices.
        write_record(w, place_bytes, [&](char* at) { return put(put_place(at), text_key); });
        write_json_value_in_slices(w, shown);
        write_record(w, place_bytes, put_end);
    });
}

void ReportPrinter::print_json_span(TextWriter& w, const WordEntry* entry, bool head,
    const RefBlock* first, const RefBlock* end) const
{
    if (json_leaves_out(entry))
        return;
    if (head)
        write_json_word(w, entry, entry->ref_count, entry->file_count, entry->definition_count);
    if (!json_shows_places())
        return;
    print_place_records(w, entry, [&](auto found) { index_.for_each_reference_in(first, end, found); });
}

std::vector<std::vector<WordRun>> ReportPrinter::runs_by_file() const
{
    std::vector<std::vector<WordRun>> runs(style_.files.size());
    index_.for_each_entry([&](const WordEntry* entry) {
        index_.for_each_file_run(
            entry, [&](uint32_t file, FileRun run, uint64_t places, uint64_t definitions) {
                runs[file].push_back({entry, run, places, definitions});
            });
    });
    return runs;
}

// Layout 3: every word's record, then the places by file, each file's by
// word, then line and column.
void ReportPrinter::print_json_file_order(TextWriter& w) const
{
    index_.for_each_entry([&](const WordEntry* entry) {
        if (!json_leaves_out(entry))
            write_json_word(w, entry, entry->ref_count, entry->file_count, entry->definition_count);
    });
    if (!json_shows_places())
        return;
    const std::vector<std::vector<WordRun>> runs = runs_by_file();
    for (const FileEntry* f : style_.files) {
        for (const WordRun& r : runs[f->index]) {
            print_place_records(
                w, r.entry, [&](auto found) { index_.for_each_reference_of_run(r.run, found); });
        }
    }
}

// Layout 4: the words found in the file, each with its places there.
void ReportPrinter::print_json_file_report(TextWriter& w, const std::vector<WordRun>& runs) const
{
    for (const WordRun& r : runs) {
        write_json_word(w, r.entry, r.places, 1, r.definitions);
        if (style_.names_only)
            continue;
        print_place_records(
            w, r.entry, [&](auto found) { index_.for_each_reference_of_run(r.run, found); });
    }
}
