#include "scan/encodings.h"

#include <cstring>

#include "words/unicode_words.h"
#include "words/word_rules.h"

namespace {

bool has_high_byte(const char* block)
{
    uint64_t any = 0;
    for (int i = 0; i < 64; i += 8) {
        uint64_t v;
        memcpy(&v, block + i, 8);
        any |= v;
    }
    return (any & 0x8080808080808080u) != 0;
}

bool is_sjis_lead(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The bytes of the n at block that follow a lead byte.
uint64_t sjis_second_bytes(const char* block, size_t n, bool& in_character)
{
    uint64_t second = 0;
    for (size_t i = 0; i < n; i++) {
        auto b = static_cast<unsigned char>(block[i]);
        if (in_character) {
            in_character = false;
            if (b != '\n') {
                second |= uint64_t{1} << i;
                continue;
            }
        }
        in_character = is_sjis_lead(b);
    }
    return second;
}

// The word mask of the block at text + at, of its n bytes (n <= 64), by
// the characters of the text that cover them: a character begun in the
// block before counts for the bytes it has in this one.
uint64_t utf8_word_mask(
    const WordBytes& rules, const char* text, size_t size, size_t at, size_t n)
{
    size_t p = at;
    // A character that began up to 3 bytes before the block.
    for (size_t back = 1; back <= 3 && back <= at; back++) {
        auto b = static_cast<unsigned char>(text[at - back]);
        if ((b & 0xC0) == 0x80)
            continue;
        uint32_t cp;
        if (utf8_sequence(text + at - back, size - (at - back), cp) > back)
            p = at - back;
        break;
    }
    uint64_t word = 0;
    while (p < at + n) {
        size_t len = 1;
        bool in_word;
        if (static_cast<unsigned char>(text[p]) < 0x80) {
            in_word = rules.classes[static_cast<unsigned char>(text[p])] & WORD_CHAR;
        } else {
            size_t w = utf8_word_char(text + p, size - p);
            in_word = w != 0;
            if (w != 0) {
                len = w;
            } else {
                uint32_t cp;
                size_t other = utf8_sequence(text + p, size - p, cp);
                len = other != 0 ? other : 1;
            }
        }
        if (in_word) {
            size_t from = p < at ? 0 : p - at;
            size_t to = p + len - at < n ? p + len - at : n;
            word |= (to - from == 64 ? ~uint64_t{0} : ((uint64_t{1} << (to - from)) - 1)) << from;
        }
        p += len;
    }
    return word;
}

}  // namespace

void apply_encoding(const char* text, size_t size, size_t base, size_t blocks,
    BlockMasks* masks, const WordBytes& rules, EncodingState& state)
{
    const TextEncoding encoding = rules.encoding;
    for (size_t b = 0; b < blocks; b++) {
        size_t at = base + 64 * b;
        size_t n = size - at < 64 ? size - at : 64;
        const char* block = text + at;
        if (encoding == TextEncoding::sjis) {
            if (state.in_character || has_high_byte(block))
                masks[b].word &= ~sjis_second_bytes(block, n, state.in_character);
        } else if (encoding == TextEncoding::utf8 && has_high_byte(block)) {
            masks[b].word = utf8_word_mask(rules, text, size, at, n);
            masks[b].first = ~uint64_t{0};
        }
    }
}
