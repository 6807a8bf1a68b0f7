/*
 * Holds what counts as a word in the global word_rules, with a table of the classes of all 256
 * byte values. A change of the extra characters rebuilds the whole table from the fixed classes
 * and the new extras, so no earlier extra lingers.
 */
#include "index/word_rules.h"

#include <cstring>

namespace {

bool is_ascii_punctuation(unsigned char c)
{
    return c > 0x20 && c < 0x7F && !(c >= '0' && c <= '9') && !(c >= 'A' && c <= 'Z') &&
        !(c >= 'a' && c <= 'z') && c != '_';
}

std::array<unsigned char, 256> classes_of(const WordRules& rules)
{
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 256; c++) {
        if (c >= '0' && c <= '9')
            classes[c] = WORD_CHAR | DIGIT;
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
            classes[c] = WORD_CHAR;
    }
    for (unsigned i = 0; i < rules.extra_count; i++)
        classes[static_cast<unsigned char>(rules.extra[i])] = WORD_CHAR;
    return classes;
}

WordRules default_rules()
{
    WordRules rules;
    rules.classes = classes_of(rules);
    return rules;
}

}  // namespace

WordRules word_rules = default_rules();

void set_extra_word_chars(const char* chars)
{
    // Flags by character drop repeats and put the extras in ASCII order: "-$-" gives "$-" and a
    // count of 2.
    bool in[128] = {};
    for (const char* p = chars; *p != '\0'; p++)
        if (is_ascii_punctuation(static_cast<unsigned char>(*p)))
            in[static_cast<unsigned char>(*p)] = true;
    word_rules.extra_count = 0;
    for (int c = 0; c < 128; c++)
        if (in[c])
            word_rules.extra[word_rules.extra_count++] = static_cast<char>(c);
    word_rules.extra[word_rules.extra_count] = '\0';
    word_rules.classes = classes_of(word_rules);
}

void set_text_encoding(TextEncoding encoding)
{
    word_rules.encoding = encoding;
}

void reset_word_rules()
{
    // Replaces the whole object, so case folding and the encoding are reset along with the extras.
    word_rules = default_rules();
}

bool is_findable(const char* word, size_t len)
{
    // The length is tested first, so that word[0] is not read for an empty word.
    if (len == 0 || (class_of(word[0]) & DIGIT))
        return false;
    for (size_t i = 0; i < len; i++)
        if (!(class_of(word[i]) & WORD_CHAR))
            return false;
    return true;
}
