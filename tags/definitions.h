// The definitions that tags files (-t) name in the inputs, by file, and
// the test the scanner makes of each occurrence it finds: is this place a
// definition of its word?
//
// A tag names a definition of its word at a line of a file: the line
// number it gives (its address, or else its line: field), or the line its
// pattern names.  The place so marked is the word's first occurrence on
// that line; a word has at most one definition mark on a line, however
// many tags name it.  A pattern names the first line that matches it, as
// vim's jump to the tag goes (from before the first line); it is matched
// against the lines where its word occurs, as the scanner reads them, so
// that no file is read twice.  Since a pattern holds the line's text,
// another line it matches holds the word too, the same but where a long
// line's pattern is cut off inside the word or before it.
//
// Threads: the definitions are built on the main thread before the scan.
// The scan of one file reads and writes that file's FileDefinitions alone
// (what its patterns matched, which lines were marked), on whichever
// thread scans it; begin_scan starts that over, so a file a worker hands
// back is scanned again from nothing.  The merging thread reads them once
// the file's scan is done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "index/word_index.h"
#include "tags/name_numbers.h"
#include "tags/tag_pattern.h"

// What a definition is looked up by: the address of its word's entry, or
// with -a, where the scan meets words before they have entries, its name's
// number (plus one); 0 for none.
using WordKey = uint64_t;
inline WordKey key_of(const WordEntry* entry)
{
    return reinterpret_cast<uintptr_t>(entry);
}

// One tag of a tags file whose file is an input.
struct Definition {
    WordKey key = 0;
    uint32_t name = 0;  // its number among the tags' names
    // The line the tag gives; 0 when its pattern names the line.
    uint64_t line = 0;
    PatternKey pattern;  // when line is 0
    uint32_t tags_file = 0;  // which tags file (the -t given first is 0)
    uint64_t tag_line = 0;  // its line in that file, from 1
    // The scan's: the line the pattern matched first (or line, once its
    // word was seen there); 0 while none was.
    uint64_t found = 0;
};

class FileDefinitions {
public:
    // Takes the file's tags (in any order); drops the ones without a key
    // and the repeats of a word's line or pattern.
    void set(std::vector<Definition> definitions);

    bool empty() const { return definitions_.empty(); }

    // Forgets what an earlier scan of the file found.
    void begin_scan();

    // Whether the occurrence of the word key on the given line is a definition:
    // its word's first occurrence on that line, which a tag names.
    // text(), called only when a pattern is to be matched, gives the
    // line's bytes without its newline.  Lines come in order.
    template <typename LineBytes> bool defines(WordKey key, uint64_t line, LineBytes text)
    {
        // Most words the scan meets are defined elsewhere, if anywhere.
        if ((filter_ & filter_bit(key)) == 0)
            return false;
        Slot* slot = slot_of(key);
        if (slot == nullptr || slot->marked_line == line)
            return false;
        bool hit = false;
        for (uint32_t i = slot->begin; i < slot->end; i++) {
            Definition& d = definitions_[i];
            if (d.line != 0) {
                if (d.line == line) {
                    d.found = line;
                    hit = true;
                }
            } else if (d.found == 0 && key_matches(d.pattern, text())) {
                d.found = line;
                hit = true;
            }
        }
        if (hit)
            slot->marked_line = line;
        return hit;
    }

    // The lines the scan read, once it came to the file's end.
    void end_scan(uint64_t lines)
    {
        lines_ = lines;
        complete_ = true;
    }
    // Whether the latest scan came to the end (a read that failed stops it).
    bool complete() const { return complete_; }

    // For the messages after the scan: the tags whose pattern matched no
    // line where its word occurs, and those whose line is past the end.
    struct Problem {
        const Definition* tag;
        bool past_end;  // else: the pattern matched no line
    };
    std::vector<Problem> problems() const;
    uint64_t lines() const { return lines_; }

private:
    // A word's tags in the file: definitions_[begin, end).  The last line
    // a scan marked it on.
    struct Slot {
        WordKey key = 0;
        uint32_t begin = 0;
        uint32_t end = 0;
        uint64_t marked_line = 0;
    };

    Slot* slot_of(WordKey key)
    {
        for (size_t i = index_of(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.key == key)
                return &s;
            if (s.key == 0)
                return nullptr;
        }
    }
    // A bit of 64 for every word of the file's tags.
    static uint64_t filter_bit(WordKey key)
    {
        return uint64_t{1} << ((key * 0xD6E8FEB86659FD93u) >> 58);
    }
    size_t index_of(WordKey key) const
    {
        return static_cast<size_t>(((key >> 4) ^ key) * 0x9E3779B97F4A7C15u >> 32) & mask_;
    }

    std::vector<Definition> definitions_;  // by key
    std::vector<Slot> slots_;  // open addressing over the entries, at most half full
    size_t mask_ = 0;
    uint64_t filter_ = 0;  // the filter_bit of every word of slots_
    uint64_t lines_ = 0;
    bool complete_ = false;
};

// Every input's definitions, by the file's index.
class Definitions {
public:
    explicit Definitions(size_t files)
        : files_(files)
    {
    }
    // The definitions of the file with index file; null when the tags
    // name none in it.
    FileDefinitions* of(uint32_t file)
    {
        return file < files_.size() && !files_[file].empty() ? &files_[file] : nullptr;
    }
    FileDefinitions& at(uint32_t file) { return files_[file]; }
    size_t size() const { return files_.size(); }

    // The names of the tags files, by number, and of the tags, for the
    // messages.
    std::vector<std::string> tags_files;
    std::vector<std::string_view> names;

    // With -a: the key of the word of the len bytes at word (with -i in any
    // case), 0 when no tag has that name.  Read-only during the scan.
    WordKey key_of_name(const char* word, size_t len) const;
    NameNumbers name_numbers;  // with -i, folded
    bool fold_case = false;  // -i

    // After the scan of the file with index file, named file_name: a
    // message for each of its tags whose pattern matched no line where its
    // word occurs, or whose line is past the file's end, in the order of
    // the tags files; true when there was one.  Nothing for a scan that did
    // not come to the file's end.
    bool report_problems(uint32_t file, std::string_view file_name);

private:
    std::vector<FileDefinitions> files_;
};
