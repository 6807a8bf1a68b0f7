/*
 * Builds a run's word rules from its options and answers whether a word can be found under them.
 * make_word_rules filters the extra characters and folds them into one class table, which every
 * later ASCII test reads. Characters outside ASCII bypass that table under UTF-8 and go by their
 * identifier properties instead.
 */
#include "words/word_rules.h"

#include <cstring>

#include "words/unicode_words.h"

namespace {

bool is_ascii_punctuation(unsigned char c)
{
    return c > 0x20 && c < 0x7F && !(c >= '0' && c <= '9') && !(c >= 'A' && c <= 'Z') &&
        !(c >= 'a' && c <= 'z') && c != '_';
}

std::array<unsigned char, 256> classes_of(const WordRules& rules)
{
    std::array<unsigned char, 256> classes = ascii_word_classes();
    for (unsigned i = 0; i < rules.extra_count; i++)
        classes[static_cast<unsigned char>(rules.extra[i])] = WORD_CHAR;
    return classes;
}

}  // namespace

WordRules make_word_rules(bool fold_case, TextEncoding encoding, const char* extra_chars)
{
    WordRules rules;
    rules.fold_case = fold_case;
    rules.encoding = encoding;
    // Marking bytes here first drops duplicates and sorts them: "-$-" gives "$-". At most 31 bytes
    // pass the filter, so extra keeps room for its terminator.
    bool in[128] = {};
    for (const char* p = extra_chars; *p != '\0'; p++)
        if (is_ascii_punctuation(static_cast<unsigned char>(*p)))
            in[static_cast<unsigned char>(*p)] = true;
    for (int c = 0; c < 128; c++)
        if (in[c])
            rules.extra[rules.extra_count++] = static_cast<char>(c);
    rules.extra[rules.extra_count] = '\0';
    rules.classes = classes_of(rules);
    return rules;
}

namespace {

// With -eUTF-8: a valid sequence of word characters, the first of which
// may begin a word.
bool is_utf8_word(const WordRules& rules, const char* word, size_t len)
{
    for (size_t i = 0; i < len;) {
        uint32_t cp;
        size_t n = utf8_sequence(word + i, len - i, cp);
        if (n == 0)
            return false;
        // An ASCII character is one byte, so word[i] is all of it. U+0301 passes after "e" but not
        // at i == 0.
        if (cp < 0x80 ? !(rules.class_of(word[i]) & WORD_CHAR)
                      : !(i == 0 ? is_xid_start(cp) : is_xid_continue(cp)))
            return false;
        i += n;
    }
    return true;
}

}  // namespace

bool WordRules::is_findable(const char* word, size_t len) const
{
    // The empty test must precede the read of word[0].
    if (len == 0 || (class_of(word[0]) & DIGIT))
        return false;
    if (encoding == TextEncoding::utf8)
        return is_utf8_word(*this, word, len);
    for (size_t i = 0; i < len; i++)
        if (!(class_of(word[i]) & WORD_CHAR))
            return false;
    return true;
}

size_t utf8_word_char(const char* p, size_t avail)
{
    uint32_t cp;
    size_t n = utf8_sequence(p, avail, cp);
    // n > 1 excludes ASCII and also failure, where cp must not be read.
    return n > 1 && is_xid_continue(cp) ? n : 0;
}

bool utf8_begins_word(const char* p, size_t avail)
{
    uint32_t cp;
    return utf8_sequence(p, avail, cp) > 1 && is_xid_start(cp);
}
