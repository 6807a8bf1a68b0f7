#include "scan/file_words.h"

#include <algorithm>
#include <cassert>

uint32_t FileWords::add(const char* word, size_t len, uint64_t hash, NumberSlot& slot)
{
    // More words than a number holds would need a file of tens of
    // gigabytes of distinct words; the table could not hold them anyway.
    assert(words_.size() < UINT32_MAX && "a file's words fit their numbers");
    words_.push_back({hash, bytes_.size(), len});
    bytes_.append(word, len);
    slots_.fill(slot, {static_cast<uint32_t>(words_.size())},
        [this](NumberSlot s) { return words_[s.number - 1].hash; }, least_slots);
    return static_cast<uint32_t>(words_.size() - 1);
}

void FileWords::resolve(WordIndex& index)
{
    for (size_t n = entries_.size(); n < words_.size(); n++) {
        const Word& w = words_[n];
        entries_.push_back(index.vocabulary_word(bytes_.data() + w.at, w.len, w.hash));
    }
}

void FileWords::clear()
{
    clear_slots();
    bytes_.clear();
    words_.clear();
    entries_.clear();
}

void FileWords::clear_slots()
{
    // A table grown for a large file is cleared in full only when it was
    // well used; otherwise the words' own slots are found again.
    if (words_.size() * 8 >= slots_.capacity()) {
        slots_.clear();
    } else {
        for (const Word& w : words_)
            slots_.clear_run(w.hash);
        slots_.forget_used();
    }
}

FileWords FileWords::take()
{
    FileWords taken;
    taken.bytes_.reserve(bytes_.size());
    taken.bytes_.append(bytes_);
    taken.words_.reserve(words_.size());
    taken.words_.assign(words_.begin(), words_.end());
    taken.entries_.reserve(words_.size());
    clear();
    return taken;
}
