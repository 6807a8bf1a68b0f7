// With -a, the distinct words of one file, in the order of their first
// occurrence: the scanner numbers every word it meets by them, and the
// merge turns the numbers into the index's entries (resolve) when the
// file's turn comes, in file order, so that the index grows as on one
// thread.
//
// Threads: a scanner fills its own; the merging thread resolves it.  Its
// memory is MergeAllocator's: on a worker, under a limit on the address
// space, pages that go back to the system when freed, as a worker's
// occurrences do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/allocation.h"
#include "index/open_table.h"
#include "index/word_index.h"
#include "words/word_rules.h"

class FileWords {
public:
    // The number of the len bytes at word (at least one), a new one when
    // the word is new to the file.  With Fold (the run's rules fold case)
    // every spelling of a word has one number, and the word keeps the
    // first spelling.  Reads up to 7 bytes past the word.
    template <bool Fold> uint32_t number_of(const char* word, size_t len)
    {
        uint64_t hash = hash_in_text<Fold>(word, len);
        if (slots_.capacity() == 0)
            slots_.reset(least_slots);
        NumberSlot& slot = slots_.probe(hash, [&](NumberSlot s) {
            const Word& w = words_[s.number - 1];
            return w.hash == hash && w.len == len && same<Fold>(bytes_.data() + w.at, word, len);
        });
        if (!slot.empty())
            return slot.number - 1;
        return add(word, len, hash, slot);
    }

    // The file's distinct words so far.
    size_t size() const { return words_.size(); }

    // The entries of the words not resolved yet, from the index's
    // vocabulary (found or added there); the merging thread's.
    void resolve(WordIndex& index);

    // The entry of word number n, once resolved.
    WordEntry* entry(uint64_t n) const { return entries_[n]; }

    // What the words hold in memory once taken: their bytes, their
    // records and room for their entries, each block in whole pages (as
    // MergeAllocator gives them on a worker under a limit).
    size_t bytes() const
    {
        if (words_.empty())
            return 0;
        auto in_pages = [](size_t size) {
            constexpr size_t page = 4096, head = alignof(std::max_align_t);
            return (head + size + page - 1) / page * page;
        };
        return in_pages(bytes_.size() + 1) + in_pages(words_.size() * sizeof(Word)) +
            in_pages(words_.size() * sizeof(WordEntry*));
    }

    // Empty for the next file; the table's memory stays for it.
    void clear();

    // A copy of the words, not the table, in blocks of their size with
    // room for their entries (for the merge), and this one empty for the
    // next file, its memory kept.
    FileWords take();

private:
    struct Word {
        uint64_t hash;
        size_t at;  // in bytes_
        size_t len;
    };

    // A word's number + 1 by its hash; 0 for an empty slot.
    struct NumberSlot {
        uint32_t number;

        bool empty() const { return number == 0; }
    };

    // The table starts at this many slots.
    static constexpr size_t least_slots = 256;

    // The word's hash (open_table.h), its head read 8 bytes at once.
    template <bool Fold> static uint64_t hash_in_text(const char* word, size_t len)
    {
        static constexpr uint64_t masks[9] = {0, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF, 0xFFFFFFFFFF,
            0xFFFFFFFFFFFF, 0xFFFFFFFFFFFFFF, ~uint64_t{0}};
        const uint64_t head = load_word_bytes<Fold>(word) & masks[len < 8 ? len : 8];
        return word_hash<Fold>(head, word, len);
    }
    template <bool Fold> static bool same(const char* a, const char* b, size_t len)
    {
        return Fold ? same_but_case(a, b, len) : memcmp(a, b, len) == 0;
    }
    uint32_t add(const char* word, size_t len, uint64_t hash, NumberSlot& slot);
    void clear_slots();

    template <typename T> using List = std::vector<T, MergeAllocator<T>>;

    std::basic_string<char, std::char_traits<char>, MergeAllocator<char>>
        bytes_;  // the words, one after the other
    List<Word> words_;
    List<WordEntry*> entries_;  // of the words resolved
    OpenTable<NumberSlot, MergeAllocator<NumberSlot>> slots_;
};
