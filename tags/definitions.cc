#include "tags/definitions.h"

#include <algorithm>
#include <bit>
#include <tuple>

#include "text/format.h"
#include "text/messages.h"

namespace {

// The order tags of one word are tested in, and what makes two the same.
auto order_key(const Definition& d)
{
    return std::make_tuple(reinterpret_cast<uintptr_t>(d.entry), d.line, d.pattern.hash,
        d.pattern.length, d.pattern.at_start, d.pattern.at_end, d.tags_file, d.tag_line);
}

bool same_place(const Definition& a, const Definition& b)
{
    if (a.entry != b.entry || a.line != b.line)
        return false;
    return a.line != 0 ||
        (a.pattern.hash == b.pattern.hash && a.pattern.length == b.pattern.length &&
            a.pattern.at_start == b.pattern.at_start && a.pattern.at_end == b.pattern.at_end);
}

}  // namespace

void FileDefinitions::set(std::vector<Definition> definitions)
{
    std::erase_if(definitions, [](const Definition& d) { return d.entry == nullptr; });
    std::sort(definitions.begin(), definitions.end(),
        [](const Definition& a, const Definition& b) { return order_key(a) < order_key(b); });
    // The first of a run of the same place stays: the earliest tag.
    definitions.erase(std::unique(definitions.begin(), definitions.end(), same_place),
        definitions.end());
    definitions_ = std::move(definitions);
    size_t words = 0;
    for (size_t i = 0; i < definitions_.size(); i++)
        words += i == 0 || definitions_[i].entry != definitions_[i - 1].entry;
    slots_.assign(definitions_.empty() ? 0 : std::bit_ceil(2 * words), Slot{});
    mask_ = slots_.empty() ? 0 : slots_.size() - 1;
    for (size_t i = 0; i < definitions_.size();) {
        size_t end = i;
        while (end < definitions_.size() && definitions_[end].entry == definitions_[i].entry)
            end++;
        size_t k = index_of(definitions_[i].entry);
        while (slots_[k].entry != nullptr)
            k = (k + 1) & mask_;
        slots_[k] = {definitions_[i].entry, static_cast<uint32_t>(i), static_cast<uint32_t>(end), 0};
        i = end;
    }
}

void FileDefinitions::begin_scan()
{
    for (Definition& d : definitions_)
        d.found = 0;
    for (Slot& s : slots_)
        s.marked_line = 0;
    lines_ = 0;
}

std::vector<FileDefinitions::Problem> FileDefinitions::problems() const
{
    std::vector<Problem> found;
    for (const Definition& d : definitions_) {
        if (d.line != 0 && d.line > lines_)
            found.push_back({&d, true});
        else if (d.line == 0 && d.found == 0)
            found.push_back({&d, false});
    }
    std::sort(found.begin(), found.end(), [](const Problem& a, const Problem& b) {
        return std::tie(a.tag->tags_file, a.tag->tag_line) < std::tie(b.tag->tags_file, b.tag->tag_line);
    });
    return found;
}

bool Definitions::report_problems(uint32_t file, std::string_view file_name)
{
    FileDefinitions* d = of(file);
    if (d == nullptr)
        return false;
    const std::vector<FileDefinitions::Problem> found = d->problems();
    for (const FileDefinitions::Problem& p : found) {
        const Definition& tag = *p.tag;
        std::string_view word(tag.entry->word, tag.entry->word_len);
        const std::string& tags = tags_files[tag.tags_file];
        if (p.past_end)
            message(msg_tag_past_end, {tags, tag.tag_line, word, tag.line, file_name, d->lines()});
        else
            message(msg_tag_no_line, {tags, tag.tag_line, word, file_name});
    }
    return !found.empty();
}
