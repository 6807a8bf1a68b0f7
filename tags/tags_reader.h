// Reading the tags files of -t: each in one pass, line by line, keeping
// of every tag whose file is an input what the definitions need (its
// word, its line or pattern, where it stands in the tags file) and no
// more: a pattern in a few words, a name once however many tags have it.
//
// A tag's file is taken as vim takes it: a relative name is relative to
// the tags file's folder.  It is matched to the inputs by name, as the
// user or the walk gave them, both made plain first (no "./" parts, no
// repeated "/"); a tag for a file that is not an input is passed over.
// No file but the tags file is opened.
//
// Every problem is one message, and the reading goes on: a tags file
// that cannot be opened or read, that is no regular file (a FIFO is never
// opened to wait) or that is binary gives no tags; a line that is no tag,
// an address that is no line number and no pattern kovra reads, or a name
// that can never be a word under the run's word rules is passed over.
// Passed over without a word: the names Universal Ctags makes up for
// anonymous things ("__anon" and hex digits), which stand nowhere in the
// text, and a tag whose pattern is a whole line that does not hold its
// name, which names no place of the word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tags/definitions.h"
#include "tags/name_numbers.h"
#include "tags/tag_pattern.h"
#include "words/word_rules.h"

class WordTable;
struct WordRules;

// name without "." parts and repeated or trailing "/": "./a//b/./c" is
// "a/b/c"; ".." stays.  An absolute name keeps its "/".
std::string plain_path(std::string_view name);

// The name a tag's file stands for, read from the tags file tags_name:
// file itself when it is absolute or the tags file has no folder in its
// name, else the file in that folder; made plain.
std::string tag_file_path(std::string_view tags_name, std::string_view file);

// The inputs by their plain names: a name given twice has both indexes.
class InputNames {
public:
    void add(std::string_view name, uint32_t index);
    std::span<const uint32_t> find(const std::string& plain) const;

private:
    std::unordered_map<std::string, std::vector<uint32_t>> by_name_;
};

// A tag of an input, before the search words are in the word table.
struct PendingTag {
    uint32_t name;  // its number among TagSet::names
    uint32_t tags_file;
    uint64_t line;  // 0 when the pattern names it
    uint64_t tag_line;
    PatternKey pattern;
};

// What the tags files give.
struct TagSet {
    // The names of the tags, each once (with -i, once in any case), in the
    // order met; lasting memory.
    std::vector<std::string_view> names;
    // The names of the tags files read, by number.
    std::vector<std::string> tags_files;
    // The tags of each input, by the file's index.
    std::vector<std::vector<PendingTag>> by_file;
    // The names' numbers by the names (with -i, folded).
    NameNumbers name_numbers;
    bool fold_case = false;  // -i: the names were folded
    // A problem was reported.
    bool failed = false;
};

class TagsReader {
public:
    // For the inputs, by index (files of them), named in inputs, under the
    // run's word rules (a name the scanner can never find is a bad line;
    // with case folded, the spellings of a name are one name).
    // With workers, a large tags file is cut into tags on that many threads
    // besides the calling one.
    TagsReader(
        const InputNames& inputs, size_t files, const WordRules& rules, unsigned workers = 0);

    // Reads the tags file named name (unix_text: "\n" ends its lines; a
    // CR before it is dropped either way).
    void read(const std::string& name);

    // Reads text as the tags file named name, as read() reads a file once
    // it is open (for tests).
    void read_text(const std::string& name, std::string_view text);

    TagSet take()
    {
        set_.name_numbers = std::move(name_numbers_);
        set_.fold_case = rules_.fold_case;
        return std::move(set_);
    }

private:
    struct CutLine;
    // The inputs of the latest tag's file, looked up again only when the
    // file changes from one tag to the next (a tags file written unsorted
    // holds a file's tags together).
    struct LastFile {
        std::string file;
        std::span<const uint32_t> inputs;
        bool valid = false;
        // And every file met before, by its name as the tags file has it.
        struct Hash {
            using is_transparent = void;
            size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
        };
        std::unordered_map<std::string, std::span<const uint32_t>, Hash, std::equal_to<>> met;
        TagPattern pattern;  // the latest pattern read, its memory used again
    };
    struct Chunk;

    void start_file(const std::string& name);
    // A line cut into what it gives, on any thread (it reads the inputs and
    // the rules alone).
    CutLine cut_line(std::string_view line, const std::string& tags_name, LastFile& last) const;
    // What it gives taken, in the order of the file, on the reading thread.
    void take_line(const CutLine& cut, uint64_t number);
    uint32_t name_number(std::string_view name, uint64_t hash);
    // A file's lines in chunks cut on the workers, taken in order.
    bool read_in_chunks(int fd, const std::string& name, uint64_t size);

    const InputNames& inputs_;
    const WordRules& rules_;
    TagSet set_;
    uint32_t current_ = 0;  // the tags file being read
    NameNumbers name_numbers_;  // with -i, folded; lasting memory
    // The latest tag's name and its number.
    std::string last_name_;
    uint32_t last_name_number_ = 0;
    bool last_name_valid_ = false;
    unsigned workers_ = 0;
};

// The definitions of tags, once every search word is in table: each
// tag's word is its name's entry (none when its name is no search word).
// With -a, table is null, and a tag's word is its name's number.  The tags
// are given up as they are taken.
Definitions resolve_tags(TagSet& tags, const WordTable* table);
