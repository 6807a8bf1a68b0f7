#include "report/word_report.h"

#include <string_view>

#include "settings/settings.h"
#include "index/word_index.h"
#include "platform/format.h"
#include "platform/messages.h"
#include "platform/textio.h"

TextWriter* out;

namespace {

// Layout 0: a word line, then an indented line per reference.
void print_grouped(const WordEntry* entry)
{
    print(*out, fmt_word, {entry->word});
    for (const WordRef* r = entry->refs; r != nullptr; r = r->next) {
        if (opt_keep_lines)
            print(*out, fmt_grouped_ref_line,
                {name_width, r->file, r->line, std::string_view(r->text, r->text_len)});
        else
            print(*out, fmt_grouped_ref, {name_width, r->file, r->line});
    }
}

// Layout 2: file and word, once per reference.
void print_pairs(const WordEntry* entry)
{
    for (const WordRef* r = entry->refs; r != nullptr; r = r->next)
        print(*out, fmt_pair, {name_width, r->file, entry->word});
}

// Layout 1 and every other number: file, line number and word.
void print_flat(const WordEntry* entry)
{
    for (const WordRef* r = entry->refs; r != nullptr; r = r->next) {
        if (opt_keep_lines)
            print(*out, fmt_flat_ref_line,
                {name_width, r->file, r->line, entry->word,
                    std::string_view(r->text, r->text_len)});
        else
            print(*out, fmt_flat_ref, {name_width, r->file, r->line, entry->word});
    }
}

}  // namespace

void print_word_entry(void* record)
{
    auto* entry = static_cast<const WordEntry*>(record);
    if (opt_names_only) {
        if (entry->refs != nullptr)
            print(*out, fmt_line, {entry->word});
        return;
    }
    if (opt_quiet && entry->refs == nullptr)
        return;
    if (opt_layout == 0)
        print_grouped(entry);
    else if (opt_layout == 2)
        print_pairs(entry);
    else
        print_flat(entry);
}
