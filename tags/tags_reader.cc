#include "tags/tags_reader.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "base/lasting_memory.h"
#include "files/descriptors.h"
#include "index/word_table.h"
#include "tags/tag_line.h"
#include "text/format.h"
#include "text/messages.h"
#include "text/textio.h"
#include "words/word_rules.h"

std::string plain_path(std::string_view name)
{
    std::string plain;
    plain.reserve(name.size());
    if (name.starts_with("/"))
        plain += '/';
    while (!name.empty()) {
        size_t slash = name.find('/');
        std::string_view part = name.substr(0, slash);
        name.remove_prefix(slash == std::string_view::npos ? name.size() : slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (!plain.empty() && plain.back() != '/')
            plain += '/';
        plain += part;
    }
    // "." alone (or "./") is the folder itself.
    if (plain.empty())
        plain.push_back('.');
    return plain;
}

std::string tag_file_path(std::string_view tags_name, std::string_view file)
{
    const size_t slash = tags_name.rfind('/');
    if (file.starts_with("/") || slash == std::string_view::npos)
        return plain_path(file);
    std::string joined(tags_name.substr(0, slash + 1));
    joined += file;
    return plain_path(joined);
}

void InputNames::add(std::string_view name, uint32_t index)
{
    by_name_[plain_path(name)].push_back(index);
}

std::span<const uint32_t> InputNames::find(const std::string& plain) const
{
    auto found = by_name_.find(plain);
    if (found == by_name_.end())
        return {};
    return found->second;
}

TagsReader::TagsReader(const InputNames& inputs, size_t files, const WordRules& rules)
    : inputs_(inputs)
    , rules_(rules)
{
    set_.by_file.resize(files);
}

uint32_t TagsReader::name_number(std::string_view name)
{
    std::string folded;
    std::string_view key = name;
    if (rules_.fold_case) {
        folded.assign(name);
        for (char& c : folded)
            c = fold_byte(c);
        key = folded;
    }
    if (auto found = name_numbers_.find(key); found != name_numbers_.end())
        return found->second;
    // The name as met first, and the key beside it when it differs.
    auto* copy = static_cast<char*>(lasting_alloc(2 * name.size() + 2));
    memcpy(copy, name.data(), name.size());
    copy[name.size()] = '\0';
    const auto number = static_cast<uint32_t>(set_.names.size());
    set_.names.emplace_back(copy, name.size());
    if (rules_.fold_case) {
        char* key_copy = copy + name.size() + 1;
        memcpy(key_copy, folded.data(), folded.size());
        key = std::string_view(key_copy, folded.size());
    } else {
        key = set_.names.back();
    }
    name_numbers_.emplace(key, number);
    return number;
}

namespace {

// Whether text holds name, with -i in any case.
bool holds_name(std::string_view text, std::string_view name, bool fold_case)
{
    if (!fold_case)
        return text.find(name) != std::string_view::npos;
    for (size_t at = 0; at + name.size() <= text.size(); at++)
        if (same_but_case(text.data() + at, name.data(), name.size()))
            return true;
    return false;
}

// Universal Ctags names an anonymous thing (a lambda, a struct, a
// namespace) "__anon" and hex digits: a name that stands nowhere in the
// text.
bool is_made_up_name(std::string_view name)
{
    if (!name.starts_with("__anon") || name.size() == 6)
        return false;
    for (char c : name.substr(6))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

}  // namespace

void TagsReader::read_line(std::string_view line, uint64_t number)
{
    const std::string& tags_name = set_.tags_files[current_];
    const TagLine t = parse_tag_line(line);
    if (t.kind == TagLine::header)
        return;
    if (t.kind == TagLine::not_a_tag || t.kind == TagLine::bad_address) {
        message(t.kind == TagLine::not_a_tag ? msg_tag_not_a_tag : msg_tag_bad_address,
            {tags_name, number});
        set_.failed = true;
        return;
    }
    if (is_made_up_name(t.name))
        return;
    if (!rules_.is_findable(t.name.data(), t.name.size())) {
        message(msg_tag_never_a_word, {tags_name, number, t.name});
        set_.failed = true;
        return;
    }
    PendingTag tag{0, current_, t.line, number, {}};
    if (t.line == 0) {
        std::optional<TagPattern> p = read_tag_pattern(t.pattern);
        if (!p) {
            message(msg_tag_bad_address, {tags_name, number});
            set_.failed = true;
            return;
        }
        // A pattern of a whole line without the name names no place of
        // the word: ctags names anonymous things so ("__anon..." at
        // "namespace {").  Passed over without a word.
        if (p->at_start && p->at_end && !holds_name(p->text, t.name, rules_.fold_case))
            return;
        tag.pattern = pattern_key(*p);
    }
    tag.name = name_number(t.name);
    if (!last_valid_ || last_file_ != t.file) {
        last_file_ = t.file;
        last_inputs_ = inputs_.find(tag_file_path(tags_name, t.file));
        last_valid_ = true;
    }
    for (uint32_t file : last_inputs_)
        set_.by_file[file].push_back(tag);
}

void TagsReader::start_file(const std::string& name)
{
    current_ = static_cast<uint32_t>(set_.tags_files.size());
    set_.tags_files.push_back(name);
    last_valid_ = false;
}

void TagsReader::read_text(const std::string& name, std::string_view text)
{
    start_file(name);
    uint64_t number = 0;
    while (!text.empty()) {
        size_t newline = text.find('\n');
        read_line(text.substr(0, newline), ++number);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    }
}

void TagsReader::read(const std::string& name)
{
    start_file(name);
    const int fd = open_to_read_without_waiting(name.c_str());
    if (fd < 0) {
        message_failed_call(name, errno, msg_cannot_open, {name});
        set_.failed = true;
        return;
    }
    struct stat st;
    const int looked = fstat(fd, &st);
    if (looked != 0 || !S_ISREG(st.st_mode)) {
        const int error = looked != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
        close(fd);
        if (error != 0)
            message_failed_call(name, error, msg_cannot_open, {name});
        else
            message(msg_tags_not_a_file, {name});
        set_.failed = true;
        return;
    }
    // A NUL byte among the first bytes: a binary file, of which no line
    // is read.
    char first[4096];
    const ssize_t got = pread(fd, first, sizeof first, 0);
    if (got > 0 && memchr(first, '\0', static_cast<size_t>(got)) != nullptr) {
        close(fd);
        message(msg_tags_binary, {name});
        set_.failed = true;
        return;
    }
    TextReader reader(fd, TextReader::default_size, TextMode::unix_text);
    TextLine line;
    uint64_t number = 0;
    TextReader::Result result;
    while ((result = reader.next_line(line)) == TextReader::LINE)
        read_line(std::string_view(line.data, line.size), ++number);
    if (result == TextReader::ERROR) {
        message_failed_call(name, reader.error(), msg_read_error, {name, number});
        set_.failed = true;
    }
}

Definitions resolve_tags(TagSet& tags, const WordTable* table)
{
    // Search words: the entries of the tags' names.  -a: the names'
    // numbers, which the scan looks the words it meets up by.
    std::vector<WordKey> keys(tags.names.size());
    for (size_t i = 0; i < tags.names.size(); i++)
        keys[i] = table != nullptr
            ? key_of(table->find(tags.names[i].data(), tags.names[i].size()))
            : WordKey{i} + 1;
    Definitions definitions(tags.by_file.size());
    definitions.tags_files = tags.tags_files;
    definitions.names = tags.names;
    if (table == nullptr)
        definitions.name_numbers = std::move(tags.name_numbers);
    definitions.fold_case = tags.fold_case;
    for (size_t file = 0; file < tags.by_file.size(); file++) {
        std::vector<PendingTag> pending;
        pending.swap(tags.by_file[file]);
        if (pending.empty())
            continue;
        std::vector<Definition> found;
        found.reserve(pending.size());
        for (const PendingTag& p : pending)
            if (WordKey key = keys[p.name])
                found.push_back({key, p.name, p.line, p.pattern, p.tags_file, p.tag_line, 0});
        definitions.at(static_cast<uint32_t>(file)).set(std::move(found));
    }
    return definitions;
}
