#include "index/word_table.h"

#include <bit>
#include <cassert>

void WordTable::build()
{
    // Built once, then only read, by any number of threads.
    assert(mask_ == 0 && "a word table is built once");
    std::vector<WordEntry*> entries;
    for_each_entry([&](WordEntry* entry) {
        if (is_findable(entry->word, entry->word_len))
            entries.push_back(entry);
    });
    // At most half full, so that a miss ends after a few slots.
    size_t size = std::bit_ceil(entries.size() * 2 + 2);
    slots_.assign(size, Slot{0, nullptr});
    mask_ = size - 1;
    std::fill(std::begin(shapes_), std::end(shapes_), 0);
    for (WordEntry* entry : entries)
        insert(entry);
}

void WordTable::insert(WordEntry* entry)
{
    shapes_[static_cast<unsigned char>(entry->word[0])] |= length_bit(entry->word_len);
    uint64_t hash = word_hash(entry->word, entry->word_len);
    size_t i = hash & mask_;
    while (slots_[i].entry != nullptr)
        i = (i + 1) & mask_;
    slots_[i] = {hash, entry};
}
