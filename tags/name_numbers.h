// The names of the tags by number: an open-addressing table of their
// 64-bit hashes (pattern_hash of the name, folded with -i), so that a
// lookup touches one slot and, on a match, the name's bytes.  The hash is
// made by whoever has the bytes at hand (a worker cutting lines), the
// table is filled on one thread; once filled it is read-only, so any
// number of threads may look names up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class NameNumbers {
public:
    // The number of key (with hash), or none (UINT32_MAX).
    static constexpr uint32_t none = UINT32_MAX;
    uint32_t find(std::string_view key, uint64_t hash) const;

    // Adds key (lasting memory the caller keeps) as the next number;
    // key must not be held already.  Returns its number.
    uint32_t add(std::string_view key, uint64_t hash);

    size_t size() const { return keys_.size(); }

private:
    struct Slot {
        uint64_t hash = 0;
        uint32_t number = none;
    };
    void grow();

    std::vector<Slot> slots_;  // at most half full
    std::vector<std::string_view> keys_;
};
