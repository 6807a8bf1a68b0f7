#include "scan/file_words.h"

#include <algorithm>
#include <cassert>

#include "index/vocabulary.h"

uint32_t FileWords::add(const char* word, size_t len, uint64_t hash, size_t slot)
{
    // More words than a number holds would need a file of tens of
    // gigabytes of distinct words; the table could not hold them anyway.
    assert(words_.size() < UINT32_MAX && "a file's words fit their numbers");
    words_.push_back({hash, bytes_.size(), len});
    bytes_.append(word, len);
    slots_[slot] = static_cast<uint32_t>(words_.size());
    if (words_.size() * 2 > slots_.size())
        grow();
    return static_cast<uint32_t>(words_.size() - 1);
}

void FileWords::grow()
{
    slots_.assign(std::max<size_t>(256, slots_.size() * 2), 0);
    const size_t mask = slots_.size() - 1;
    for (size_t n = 0; n < words_.size(); n++) {
        size_t i = words_[n].hash & mask;
        while (slots_[i] != 0)
            i = (i + 1) & mask;
        slots_[i] = static_cast<uint32_t>(n + 1);
    }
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
    if (words_.size() * 8 >= slots_.size()) {
        std::fill(slots_.begin(), slots_.end(), 0);
    } else {
        const size_t mask = slots_.size() - 1;
        // From each word's first slot to the end of its run of slots,
        // where the word's own slot is.
        for (const Word& w : words_)
            for (size_t i = w.hash & mask; slots_[i] != 0; i = (i + 1) & mask)
                slots_[i] = 0;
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
