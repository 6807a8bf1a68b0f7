#include "report/word_report.h"

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "index/word_index.h"
#include "platform/format.h"
#include "platform/messages.h"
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

const Prefixes& prefixes()
{
    static Prefixes p;
    if (p.flat.size() != file_table.size()) {
        p = {};
        for (const FileEntry* f : file_table) {
            std::string name = padded_name(f);
            p.grouped.push_back("\t" + name + "\t");
            p.flat.push_back(name + "\t");
            p.pair.push_back(name + " : ");
        }
    }
    return p;
}

// "%6ld": right-justified in 6 columns.
void write_line_number(TextWriter& w, uint64_t line)
{
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, line).ptr;
    size_t len = end - digits;
    if (len < 6)
        w.write_padding(6 - len);
    w.write_raw(digits, len);
}

constexpr std::string_view crlf = "\r\n";

std::string_view text_of(const LineText* t)
{
    return t == nullptr ? std::string_view() : std::string_view(t->bytes, t->size);
}

// Layout 0: a word line, then an indented line per reference.
void print_grouped(TextWriter& w, const WordEntry* entry)
{
    print(w, fmt_word, {std::string_view(entry->word, entry->word_len)});
    const Prefixes& p = prefixes();
    for_each_reference(entry, [&](uint32_t file, uint64_t line, const LineText* text) {
        w.write_raw(p.grouped[file]);
        write_line_number(w, line);
        if (opt_keep_lines) {
            w.write_raw(" : ");
            w.write_raw(text_of(text));
        }
        w.write_raw(crlf);
    });
}

// Layout 2: file and word, once per reference.
void print_pairs(TextWriter& w, const WordEntry* entry)
{
    const Prefixes& p = prefixes();
    std::string_view word(entry->word, entry->word_len);
    for_each_reference(entry, [&](uint32_t file, uint64_t, const LineText*) {
        w.write_raw(p.pair[file]);
        w.write_raw(word);
        w.write_raw(crlf);
    });
}

// Layout 1 and every other number: file, line number and word.
void print_flat(TextWriter& w, const WordEntry* entry)
{
    const Prefixes& p = prefixes();
    std::string_view word(entry->word, entry->word_len);
    for_each_reference(entry, [&](uint32_t file, uint64_t line, const LineText* text) {
        w.write_raw(p.flat[file]);
        write_line_number(w, line);
        if (opt_keep_lines) {
            w.write_raw(" [");
            w.write_raw(word);
            w.write_raw("] : ");
            w.write_raw(text_of(text));
        } else {
            w.write_raw(" : ");
            w.write_raw(word);
        }
        w.write_raw(crlf);
    });
}

}  // namespace

void print_word_entry_to(TextWriter& w, const WordEntry* entry)
{
    if (opt_names_only) {
        if (entry->ref_count != 0)
            print(w, fmt_line, {std::string_view(entry->word, entry->word_len)});
        return;
    }
    if (opt_quiet && entry->ref_count == 0)
        return;
    if (opt_layout == 0)
        print_grouped(w, entry);
    else if (opt_layout == 2)
        print_pairs(w, entry);
    else
        print_flat(w, entry);
}

void print_word_entry(void* record)
{
    print_word_entry_to(*out, static_cast<const WordEntry*>(record));
}
