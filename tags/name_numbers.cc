/*
 * Numbers names in the order they are added and finds them again by hash, with linear probing.
 * Slots hold only hash and number; the number indexes keys_ for the bytes.
 */
#include "tags/name_numbers.h"

uint32_t NameNumbers::find(std::string_view key, uint64_t hash) const
{
    if (slots_.empty())
        return none;
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.number == none)
            return none;
        if (s.hash == hash && keys_[s.number] == key)
            return s.number;
    }
}

uint32_t NameNumbers::add(std::string_view key, uint64_t hash)
{
    // Grows before the table would pass half full: 1024 slots take 512 keys, and the 513th (1026 >
    // 1024) doubles them. The free slots end every probe.
    if (2 * (keys_.size() + 1) > slots_.size())
        grow();
    const auto number = static_cast<uint32_t>(keys_.size());
    keys_.push_back(key);
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i].number != none)
        i = (i + 1) & mask;
    slots_[i] = {hash, number};
    return number;
}

void NameNumbers::grow()
{
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 1024 : 2 * old.size(), Slot{});
    const size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.number == none)
            continue;
        size_t i = s.hash & mask;
        while (slots_[i].number != none)
            i = (i + 1) & mask;
        slots_[i] = s;
    }
}
