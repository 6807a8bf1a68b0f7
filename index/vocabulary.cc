/*
 * Collects the distinct words of a scan. The caller's hash leads a probe of an open-addressing
 * table to the word's entry; a miss adds one to both the table and the list that
 * sort_vocabulary_entries orders. begin_vocabulary has to come first, since a probe needs slots.
 * The entries outlive the table.
 */
#include "index/vocabulary.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <vector>

#include "base/lasting_memory.h"
#include "words/word_rules.h"

namespace {

uint64_t load8(const char* p)
{
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}

uint64_t fold(uint64_t a, uint64_t b)
{
    unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

// An open-addressing table of the words added, by hash, at most half
// full.
struct Slot {
    uint64_t hash;
    WordEntry* entry;  // null for an empty slot
};

std::vector<Slot> slots;
size_t used = 0;

bool same_word(const WordEntry* e, const char* word, size_t len)
{
    if (e->word_len != len)
        return false;
    return word_rules.fold_case ? same_but_case(e->word, word, len)
                                : memcmp(e->word, word, len) == 0;
}

void grow_slots()
{
    std::vector<Slot> old;
    old.swap(slots);
    // The size stays a power of two, so that a mask can stand for a modulo: 1024 slots at first,
    // 2048 once the 513th word makes 513 * 2 exceed 1024.
    slots.assign(std::max<size_t>(1024, old.size() * 2), Slot{0, nullptr});
    const size_t mask = slots.size() - 1;
    for (const Slot& s : old) {
        if (s.entry == nullptr)
            continue;
        size_t i = s.hash & mask;
        while (slots[i].entry != nullptr)
            i = (i + 1) & mask;
        slots[i] = s;
    }
}

WordEntry* new_entry(const char* word, size_t len)
{
    auto* entry = static_cast<WordEntry*>(lasting_alloc(sizeof(WordEntry)));
    entry->word = lasting_strdup(word, len);
    entry->word_len = len;
    return entry;
}

}  // namespace

uint64_t word_hash_rest(uint64_t head, const char* word, size_t len, bool fold_case)
{
    auto load = [fold_case](const char* p) { return fold_case ? fold_eight(load8(p)) : load8(p); };
    // For 20 bytes the head is 0 to 7, the loop takes 8 to 15 and the tail 12 to 19; the overlap
    // avoids reading past the word.
    uint64_t tail = len > 8 ? load(word + len - 8) : 0;
    uint64_t h = fold(head ^ 0xA0761D6478BD642Fu, tail ^ len ^ 0xE7037ED1A0B428DBu);
    for (size_t i = 8; i + 8 < len; i += 8)
        h = fold(h ^ load(word + i), 0x8EBC6AF09C88C6E3u);
    return h;
}

void begin_vocabulary()
{
    set_aside_named_words();
    grow_slots();
}

WordEntry* vocabulary_word(const char* word, size_t len, uint64_t hash)
{
    size_t mask = slots.size() - 1;
    size_t i = hash & mask;
    for (; slots[i].entry != nullptr; i = (i + 1) & mask)
        if (slots[i].hash == hash && same_word(slots[i].entry, word, len))
            return slots[i].entry;
    WordEntry* entry = new_entry(word, len);
    add_vocabulary_entry(entry);
    // Filled before any growth, which moves the slots and would make i stale.
    slots[i] = {hash, entry};
    if (++used * 2 > slots.size())
        grow_slots();
    return entry;
}

void finish_vocabulary()
{
    // Swapping with an empty vector gives the memory back, which clear() would not.
    std::vector<Slot>().swap(slots);
    used = 0;
    sort_vocabulary_entries();
}
