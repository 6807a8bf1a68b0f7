/*
 * Turns a file's tags into a table for the scan, and reports after the scan the tags that found no
 * place. set sorts the tags so that each word's stand together, then points one hash slot at each
 * such run. begin_scan clears what a scan records, and problems reads those records once the scan
 * is done.
 */
#include "tags/definitions.h"

#include <algorithm>
#include <bit>
#include <tuple>

#include "text/format.h"
#include "text/messages.h"
#include "words/word_rules.h"

namespace {

// The order tags of one word are tested in, and what makes two the same.
auto order_key(const Definition& d)
{
    // The key leads, so that a word's tags form one run. The tag's own position comes last and
    // only breaks ties between otherwise equal tags.
    return std::make_tuple(d.key, d.line, d.pattern.hash,
        d.pattern.length, d.pattern.at_start, d.pattern.at_end, d.tags_file, d.tag_line);
}

bool same_place(const Definition& a, const Definition& b)
{
    if (a.key != b.key || a.line != b.line)
        return false;
    return a.line != 0 ||
        (a.pattern.hash == b.pattern.hash && a.pattern.length == b.pattern.length &&
            a.pattern.at_start == b.pattern.at_start && a.pattern.at_end == b.pattern.at_end);
}

}  // namespace

void FileDefinitions::set(std::vector<Definition> definitions)
{
    // Key 0 also marks a free slot, so no definition may carry it into the table.
    std::erase_if(definitions, [](const Definition& d) { return d.key == 0; });
    std::sort(definitions.begin(), definitions.end(),
        [](const Definition& a, const Definition& b) { return order_key(a) < order_key(b); });
    // The first of a run of the same place stays: the earliest tag.
    definitions.erase(std::unique(definitions.begin(), definitions.end(), same_place),
        definitions.end());
    definitions_ = std::move(definitions);
    size_t words = 0;
    for (size_t i = 0; i < definitions_.size(); i++)
        words += i == 0 || definitions_[i].key != definitions_[i - 1].key;
    // Sized by distinct words, not tags: 3 words give bit_ceil(6) = 8 slots and mask 7. At least
    // half the slots stay free, which is what ends a probe for an absent key.
    slots_.assign(definitions_.empty() ? 0 : std::bit_ceil(2 * words), Slot{});
    mask_ = slots_.empty() ? 0 : slots_.size() - 1;
    filter_ = 0;
    for (size_t i = 0; i < definitions_.size();) {
        size_t end = i;
        while (end < definitions_.size() && definitions_[end].key == definitions_[i].key)
            end++;
        size_t k = index_of(definitions_[i].key);
        while (slots_[k].key != 0)
            k = (k + 1) & mask_;
        slots_[k] = {definitions_[i].key, static_cast<uint32_t>(i), static_cast<uint32_t>(end), 0};
        filter_ |= filter_bit(definitions_[i].key);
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
    complete_ = false;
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
    // The pointers lead into definitions_, so they hold only until the next set.
    return found;
}

bool Definitions::report_problems(uint32_t file, std::string_view file_name)
{
    FileDefinitions* d = of(file);
    // After a scan that broke off, lines_ is still 0 and every tag with a line number would seem
    // past the end.
    if (d == nullptr || !d->complete())
        return false;
    const std::vector<FileDefinitions::Problem> found = d->problems();
    for (const FileDefinitions::Problem& p : found) {
        const Definition& tag = *p.tag;
        std::string_view word = names[tag.name];
        const std::string& tags = tags_files[tag.tags_file];
        if (p.past_end)
            message(msg_tag_past_end, {tags, tag.tag_line, word, tag.line, file_name, d->lines()});
        else
            message(msg_tag_no_line, {tags, tag.tag_line, word, file_name});
    }
    return !found.empty();
}

WordKey Definitions::key_of_name(const char* word, size_t len) const
{
    // Declared outside the if because key may view its bytes until the lookup below.
    std::string folded;
    std::string_view key(word, len);
    if (fold_case) {
        folded.assign(word, len);
        for (char& c : folded)
            c = fold_byte(c);
        key = folded;
    }
    const uint32_t number = name_numbers.find(key, pattern_hash(key));
    // Number 0 becomes key 1, which keeps 0 free for no tag; widening before the addition keeps it
    // from wrapping.
    return number == NameNumbers::none ? 0 : WordKey{number} + 1;
}
