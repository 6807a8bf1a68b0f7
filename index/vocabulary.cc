/*
 * Gives each distinct word one WordEntry, reached through a hash table while words are added and
 * listed in a vector in order of arrival. Finishing drops the table and sorts the vector's
 * pointers; the entries themselves never move. No word may be looked up after that, since a probe
 * would index an empty array.
 */
#include "index/vocabulary.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/lasting_memory.h"
#include "words/word_rules.h"

namespace {

// The vocabulary's table starts at this many slots.
constexpr size_t least_slots = 1024;

WordEntry* new_entry(const char* word, size_t len)
{
    auto* entry = static_cast<WordEntry*>(lasting_alloc(sizeof(WordEntry)));
    entry->word = lasting_strdup(word, len);
    entry->word_len = len;
    return entry;
}

}  // namespace

Vocabulary::Vocabulary(bool fold_case)
    : fold_case_(fold_case)
{
    slots_.reset(least_slots);
}

bool Vocabulary::same_word(const WordEntry* e, const char* word, size_t len) const
{
    if (e->word_len != len)
        return false;
    return fold_case_ ? same_but_case(e->word, word, len) : memcmp(e->word, word, len) == 0;
}

WordEntry* Vocabulary::word(const char* word, size_t len, uint64_t hash)
{
    // The full hash is compared first, so a word's bytes are read only when all 64 bits agree.
    Slot& slot = slots_.probe(
        hash, [&](const Slot& s) { return s.hash == hash && same_word(s.entry, word, len); });
    if (!slot.empty())
        return slot.entry;
    WordEntry* entry = new_entry(word, len);
    entries_.push_back(entry);
    // Filling may grow the table and leave slot dangling, hence the return of entry, not
    // slot.entry.
    slots_.fill(slot, {hash, entry}, [](const Slot& s) { return s.hash; }, least_slots);
    return entry;
}

void Vocabulary::finish()
{
    slots_.release();
    // By the first 8 bytes as one number first, so that most comparisons
    // need no memcmp of the words, which lie all over memory.
    struct Keyed {
        uint64_t head;
        WordEntry* entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(entries_.size());
    for (WordEntry* e : entries_) {
        unsigned char bytes[8] = {};
        memcpy(bytes, e->word, std::min<size_t>(e->word_len, 8));
        uint64_t head = 0;
        // The first byte ends up highest, so numbers order as the bytes do: "ab" gives
        // 0x6162000000000000, below "abc" with 0x6162630000000000.
        for (unsigned char b : bytes)
            head = head << 8 | b;
        keyed.push_back({head, e});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.head != b.head)
            return a.head < b.head;
        return compare_words(a.entry->word, a.entry->word_len, b.entry->word, b.entry->word_len) < 0;
    });
    for (size_t i = 0; i < keyed.size(); i++)
        entries_[i] = keyed[i].entry;
}
