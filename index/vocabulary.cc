#include "index/vocabulary.h"

#include <algorithm>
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
    uint64_t tail = len > 8 ? load(word + len - 8) : 0;
    uint64_t h = fold(head ^ 0xA0761D6478BD642Fu, tail ^ len ^ 0xE7037ED1A0B428DBu);
    for (size_t i = 8; i + 8 < len; i += 8)
        h = fold(h ^ load(word + i), 0x8EBC6AF09C88C6E3u);
    return h;
}

Vocabulary::Vocabulary(bool fold_case)
    : fold_case_(fold_case)
{
    grow_slots();
}

bool Vocabulary::same_word(const WordEntry* e, const char* word, size_t len) const
{
    if (e->word_len != len)
        return false;
    return fold_case_ ? same_but_case(e->word, word, len) : memcmp(e->word, word, len) == 0;
}

void Vocabulary::grow_slots()
{
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(std::max<size_t>(1024, old.size() * 2), Slot{0, nullptr});
    const size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.entry == nullptr)
            continue;
        size_t i = s.hash & mask;
        while (slots_[i].entry != nullptr)
            i = (i + 1) & mask;
        slots_[i] = s;
    }
}

WordEntry* Vocabulary::word(const char* word, size_t len, uint64_t hash)
{
    size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    for (; slots_[i].entry != nullptr; i = (i + 1) & mask)
        if (slots_[i].hash == hash && same_word(slots_[i].entry, word, len))
            return slots_[i].entry;
    WordEntry* entry = new_entry(word, len);
    entries_.push_back(entry);
    slots_[i] = {hash, entry};
    if (++used_ * 2 > slots_.size())
        grow_slots();
    return entry;
}

void Vocabulary::finish()
{
    std::vector<Slot>().swap(slots_);
    used_ = 0;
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
