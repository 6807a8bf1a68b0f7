/*
 * Unescapes a raw ctags pattern into text and two ties, condenses that into a key, and tests lines
 * against either form. A pattern must be read successfully before pattern_key is given it;
 * key_matches then works from the key alone. Both of those take the head and the hash through the
 * same helpers, so a change to either helper changes both sides together.
 */
#include "tags/tag_pattern.h"

#include <cstring>

#include "base/lasting_memory.h"

std::optional<TagPattern> read_tag_pattern(const RawPattern& raw)
{
    TagPattern p;
    if (!read_tag_pattern(raw, p))
        return std::nullopt;
    return p;
}

bool read_tag_pattern(const RawPattern& raw, TagPattern& p)
{
    // p may still hold the previous pattern, so ties and text are reset first. After a false
    // return p is left partly filled.
    p.at_start = p.at_end = false;
    p.text.clear();
    std::string_view bytes = raw.bytes;
    if (bytes.starts_with("^")) {
        p.at_start = true;
        bytes.remove_prefix(1);
    }
    // A "$" at the end ties the pattern to the line's end unless it is
    // escaped: "\$" at the end is a dollar sign (and "\\$" a backslash
    // before the end).
    size_t backslashes = 0;
    if (bytes.ends_with("$")) {
        // The bound stops the count at the first byte. For a\\$ it finds two backslashes, so the
        // "$" is an anchor; for a\$ it finds one, and the "$" stays for the loop below to
        // unescape.
        while (backslashes + 1 < bytes.size() && bytes[bytes.size() - 2 - backslashes] == '\\')
            backslashes++;
        if (backslashes % 2 == 0) {
            p.at_end = true;
            bytes.remove_suffix(1);
        }
    }
    p.text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); i++) {
        char c = bytes[i];
        if (c != '\\') {
            p.text += c;
            continue;
        }
        if (++i == bytes.size())
            return false;  // a backslash before nothing
        c = bytes[i];
        // "\/" is a slash in vim's patterns whatever their delimiter.
        if (c == '\\' || c == raw.delimiter || c == '/' || c == '$' || c == '^')
            p.text += c;
        else
            return false;
    }
    return true;
}

bool pattern_matches(const TagPattern& p, std::string_view line)
{
    if (line.size() < p.text.size())
        return false;
    // Both ties come first: tested for its start alone, "^a$" would match "ab".
    if (p.at_start && p.at_end)
        return line == p.text;
    if (p.at_start)
        return line.starts_with(p.text);
    if (p.at_end)
        return line.ends_with(p.text);
    return line.find(p.text) != std::string_view::npos;
}

namespace {

// n must not exceed 8; bytes past n stay zero.
uint64_t load_bytes(const char* p, size_t n)
{
    uint64_t v = 0;
    memcpy(&v, p, n);
    return v;
}

uint64_t mix(uint64_t h)
{
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93u;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93u;
    h ^= h >> 32;
    return h;
}

}  // namespace

uint64_t pattern_hash(std::string_view bytes)
{
    // The length seeds the hash, so a zero-padded tail differs from real NUL bytes.
    uint64_t h = 0x9E3779B97F4A7C15u ^ bytes.size();
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8)
        h = mix(h ^ load_bytes(bytes.data() + i, 8)) + i;
    if (i < bytes.size())
        h = mix(h ^ load_bytes(bytes.data() + i, bytes.size() - i)) + i;
    return mix(h);
}

PatternKey pattern_key(const TagPattern& p)
{
    PatternKey key;
    key.length = static_cast<uint32_t>(p.text.size());
    key.hash = pattern_hash(p.text);
    key.head = load_bytes(p.text.data(), std::min<size_t>(p.text.size(), 8));
    key.at_start = p.at_start;
    key.at_end = p.at_end;
    if (!p.at_start && !p.at_end) {
        auto* bytes = static_cast<char*>(lasting_alloc(p.text.size() + 1));
        // The extra byte is the string's terminating NUL.
        memcpy(bytes, p.text.data(), p.text.size() + 1);
        key.anywhere = bytes;
    }
    return key;
}

bool key_matches(const PatternKey& key, std::string_view line)
{
    // Also keeps the subtraction below from wrapping.
    if (line.size() < key.length)
        return false;
    if (key.anywhere != nullptr)
        return line.find(std::string_view(key.anywhere, key.length)) != std::string_view::npos;
    if (key.at_start && key.at_end && line.size() != key.length)
        return false;
    // Tied to the start (or to both ends): the line's first bytes; tied to
    // the end alone: its last.
    std::string_view part = key.at_start ? line.substr(0, key.length)
                                         : line.substr(line.size() - key.length);
    // The cheap head comparison spares most mismatches the hash.
    return load_bytes(part.data(), std::min<size_t>(part.size(), 8)) == key.head &&
        pattern_hash(part) == key.hash;
}
