#include "tags/tags_reader.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "base/allocation.h"
#include "base/lasting_memory.h"
#include "parallel/ordered_work.h"
#include "files/descriptors.h"
#include "index/word_table.h"
#include "tags/tag_line.h"
#include "text/format.h"
#include "text/messages.h"
#include "text/textio.h"
#include "words/word_rules.h"

namespace {

// The stretch of a tags file one worker cuts, and the most its chunk may
// hold in memory (its bytes and its tags), beyond which the reading thread
// cuts it itself.
constexpr uint64_t chunk_bytes = 1 << 20;
constexpr size_t chunk_bytes_held_at_most = 3 << 20;

}  // namespace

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

TagsReader::TagsReader(
    const InputNames& inputs, size_t files, const WordRules& rules, unsigned workers)
    : inputs_(inputs)
    , rules_(rules)
    , workers_(workers)
{
    set_.by_file.resize(files);
}

namespace {

// The key a name is held by: its bytes, with -i folded (into folded).
std::string_view name_key(std::string_view name, bool fold_case, std::string& folded)
{
    if (!fold_case)
        return name;
    folded.assign(name);
    for (char& c : folded)
        c = fold_byte(c);
    return folded;
}

}  // namespace

uint32_t TagsReader::name_number(std::string_view name, uint64_t hash)
{
    std::string folded;
    std::string_view key = name_key(name, rules_.fold_case, folded);
    if (uint32_t found = name_numbers_.find(key, hash); found != NameNumbers::none)
        return found;
    // The name as met first, and the key beside it when it differs.
    auto* copy = static_cast<char*>(
        lasting_alloc(rules_.fold_case ? 2 * name.size() + 2 : name.size() + 1));
    memcpy(copy, name.data(), name.size());
    copy[name.size()] = '\0';
    set_.names.emplace_back(copy, name.size());
    if (rules_.fold_case) {
        char* key_copy = copy + name.size() + 1;
        memcpy(key_copy, folded.data(), folded.size());
        key = std::string_view(key_copy, folded.size());
    } else {
        key = set_.names.back();
    }
    return name_numbers_.add(key, hash);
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

// What a line of a tags file gives, cut on any thread: a problem, a tag,
// or nothing (a header, a tag passed over without a word).  Its bytes are
// the line's.
struct TagsReader::CutLine {
    enum Kind : uint8_t { nothing, tag, not_a_tag, bad_address, never_a_word };
    Kind kind = nothing;
    std::string_view name;
    uint64_t name_hash = 0;  // of its key (name_key)
    std::span<const uint32_t> inputs;  // the inputs the tag's file names
    uint64_t line = 0;
    PatternKey pattern;
    uint64_t number = 0;  // in a chunk, the line's from the chunk's first, from 1
};

TagsReader::CutLine TagsReader::cut_line(
    std::string_view line, const std::string& tags_name, LastFile& last) const
{
    CutLine cut;
    const TagLine t = parse_tag_line(line);
    if (t.kind == TagLine::header)
        return cut;
    if (t.kind == TagLine::not_a_tag || t.kind == TagLine::bad_address) {
        cut.kind = t.kind == TagLine::not_a_tag ? CutLine::not_a_tag : CutLine::bad_address;
        return cut;
    }
    if (is_made_up_name(t.name))
        return cut;
    cut.name = t.name;
    if (!rules_.is_findable(t.name.data(), t.name.size())) {
        cut.kind = CutLine::never_a_word;
        return cut;
    }
    cut.line = t.line;
    if (t.line == 0) {
        TagPattern* p = &last.pattern;
        if (!read_tag_pattern(t.pattern, *p)) {
            cut.kind = CutLine::bad_address;
            return cut;
        }
        // A pattern of a whole line without the name names no place of
        // the word: ctags names anonymous things so ("__anon..." at
        // "namespace {").  Passed over without a word.
        if (p->at_start && p->at_end && !holds_name(p->text, t.name, rules_.fold_case))
            return cut;
        cut.pattern = pattern_key(*p);
    }
    if (!last.valid || last.file != t.file) {
        last.file = t.file;
        auto met = last.met.find(t.file);
        if (met == last.met.end())
            met = last.met.emplace(t.file, inputs_.find(tag_file_path(tags_name, t.file))).first;
        last.inputs = met->second;
        last.valid = true;
    }
    cut.inputs = last.inputs;
    std::string folded;
    cut.name_hash = pattern_hash(name_key(t.name, rules_.fold_case, folded));
    cut.kind = CutLine::tag;
    return cut;
}

void TagsReader::take_line(const CutLine& cut, uint64_t number)
{
    const std::string& tags_name = set_.tags_files[current_];
    switch (cut.kind) {
    case CutLine::nothing:
        return;
    case CutLine::not_a_tag:
        message(msg_tag_not_a_tag, {tags_name, number});
        set_.failed = true;
        return;
    case CutLine::bad_address:
        message(msg_tag_bad_address, {tags_name, number});
        set_.failed = true;
        return;
    case CutLine::never_a_word:
        message(msg_tag_never_a_word, {tags_name, number, cut.name});
        set_.failed = true;
        return;
    case CutLine::tag:
        break;
    }
    // A sorted tags file holds a name's tags together.
    if (!last_name_valid_ || last_name_ != cut.name) {
        last_name_number_ = name_number(cut.name, cut.name_hash);
        last_name_.assign(cut.name);
        last_name_valid_ = true;
    }
    const PendingTag tag{last_name_number_, current_, cut.line, number, cut.pattern};
    for (uint32_t file : cut.inputs)
        set_.by_file[file].push_back(tag);
}

void TagsReader::start_file(const std::string& name)
{
    current_ = static_cast<uint32_t>(set_.tags_files.size());
    set_.tags_files.push_back(name);
    last_name_valid_ = false;
}

void TagsReader::read_text(const std::string& name, std::string_view text)
{
    start_file(name);
    LastFile last;
    uint64_t number = 0;
    while (!text.empty()) {
        size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        ++number;
        take_line(cut_line(line, name, last), number);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    }
    last_name_valid_ = false;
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
    // Under a limit on the address space the pieces in flight could run
    // out of memory where one thread would not: one thread reads it.
    if (workers_ > 0 && st.st_size >= 2 * static_cast<off_t>(chunk_bytes) &&
        !address_space_limited() && read_in_chunks(fd, name, static_cast<uint64_t>(st.st_size))) {
        close(fd);
        last_name_valid_ = false;
        return;
    }
    TextReader reader(fd, TextReader::default_size, TextMode::unix_text);
    TextLine line;
    LastFile last;
    uint64_t number = 0;
    TextReader::Result result;
    while ((result = reader.next_line(line)) == TextReader::LINE) {
        ++number;
        take_line(cut_line(std::string_view(line.data, line.size), name, last), number);
    }
    if (result == TextReader::ERROR) {
        message_failed_call(name, reader.error(), msg_read_error, {name, number});
        set_.failed = true;
    }
    last_name_valid_ = false;
}

// A piece of a tags file, cut into tags on a worker: the lines that begin
// in its stretch of chunk_bytes, whole, and what they give.
struct TagsReader::Chunk {
    std::string bytes;
    std::vector<CutLine> cut;  // all but those that give nothing
    uint64_t lines = 0;
    bool done = false;
    int error = 0;  // a read that failed: the consumer tells it

    // Gives the memory back and starts over.  (An assignment of an empty
    // chunk would keep the string's buffer: a short string's move copies
    // its bytes into the buffer there.)
    void forget()
    {
        Chunk gone = std::move(*this);
        cut = {};
        bytes = {};
        lines = 0;
        done = false;
        error = 0;
    }
};

namespace {

// Reads [at, at + size) of fd onto the end of to; the bytes read (fewer at
// the end of the file), or -1 with errno.
ssize_t read_at(int fd, std::string& to, uint64_t at, size_t size)
{
    const size_t old = to.size();
    to.resize(old + size);
    size_t got = 0;
    while (got < size) {
        ssize_t n = pread(fd, to.data() + old + got, size - got, static_cast<off_t>(at + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            to.resize(old);
            errno = error;
            return -1;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    to.resize(old + got);
    return static_cast<ssize_t>(got);
}

// The lines of chunk i of fd (size bytes): those that begin in
// [i * chunk_bytes, (i + 1) * chunk_bytes), read whole; false with errno
// when a read fails.
bool load_chunk(int fd, uint64_t size, size_t i, std::string& bytes)
{
    const uint64_t from = i * chunk_bytes;
    const uint64_t to = std::min<uint64_t>(size, from + chunk_bytes);
    // One byte before: whether a line begins at from.
    const uint64_t at = from > 0 ? from - 1 : 0;
    bytes.clear();
    if (read_at(fd, bytes, at, static_cast<size_t>(to - at)) < 0)
        return false;
    size_t begin = 0;
    if (from > 0) {
        const size_t newline = bytes.find('\n');
        if (newline == std::string::npos || at + newline + 1 >= to) {
            bytes.clear();  // a line of an earlier chunk goes on through this one
            return true;
        }
        begin = newline + 1;
    } else if (bytes.starts_with("\xEF\xBB\xBF")) {
        begin = 3;  // a byte-order mark is no part of the text
    }
    // The last line goes on to its newline, past the stretch.
    uint64_t next = at + bytes.size();
    while (!bytes.empty() && bytes.back() != '\n') {
        const size_t old = bytes.size();
        const ssize_t got = read_at(fd, bytes, next, 64 << 10);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        const size_t newline = bytes.find('\n', old);
        if (newline != std::string::npos)
            bytes.resize(newline + 1);
        next += static_cast<uint64_t>(got);
    }
    bytes.erase(0, begin);
    return true;
}

}  // namespace

bool TagsReader::read_in_chunks(int fd, const std::string& name, uint64_t size)
{
    const size_t count = static_cast<size_t>((size + chunk_bytes - 1) / chunk_bytes);
    std::vector<Chunk> chunks;
    uint64_t lines_before = 0;
    bool stopped = false;  // a read failed: the rest is not taken
    auto cut_chunk = [&](size_t i, Chunk& c, LastFile& last) {
        if (!load_chunk(fd, size, i, c.bytes)) {
            c.error = errno;
            c.done = true;
            return;
        }
        std::string_view text = c.bytes;
        while (!text.empty()) {
            const size_t newline = text.find('\n');
            ++c.lines;
            CutLine cut = cut_line(text.substr(0, newline), name, last);
            if (cut.kind != CutLine::nothing) {
                cut.number = c.lines;
                c.cut.push_back(cut);
            }
            text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        }
        c.done = true;
    };
    OrderedTasks tasks;
    const bool made = unless_out_of_memory([&] {
        chunks.resize(count);
        tasks.count = count;
        tasks.workers = static_cast<unsigned>(std::min<size_t>(workers_, count));
        tasks.window = 4 * static_cast<size_t>(workers_) + 4;
        // Room for two chunks a thread.
        tasks.budget = chunk_bytes_held_at_most * (2 * static_cast<size_t>(workers_) + 2);
        tasks.bytes_at_most = [](size_t) { return chunk_bytes_held_at_most; };
        tasks.make_producer = [&]() -> produce_fn {
            auto last = std::make_shared<LastFile>();
            return [&, last](size_t i) -> size_t {
                Chunk& c = chunks[i];
                cut_chunk(i, c, *last);
                const size_t held = c.bytes.capacity() + c.cut.capacity() * sizeof(CutLine);
                // A failed read, or a chunk of a line longer than its
                // share: the reading thread cuts it itself, at its turn.
                if (c.error != 0 || held > chunk_bytes_held_at_most) {
                    c.forget();
                    return 0;
                }
                return held;
            };
        };
        tasks.release = [&](size_t i) { chunks[i].forget(); };
        tasks.consume = [&](size_t i) {
            Chunk& c = chunks[i];
            if (!c.done && !stopped) {
                LastFile last;
                cut_chunk(i, c, last);
            }
            if (!stopped && c.error != 0) {
                message_failed_call(name, c.error, msg_read_error, {name, lines_before});
                set_.failed = true;
                stopped = true;
            }
            if (!stopped) {
                for (const CutLine& cut : c.cut)
                    take_line(cut, lines_before + cut.number);
                lines_before += c.lines;
            }
            c.forget();
        };
    });
    return made && run_in_order(tasks);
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
