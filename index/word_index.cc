#include "index/word_index.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/fatal.h"
#include "platform/format.h"
#include "platform/messages.h"

AvlTree* word_index;

uint64_t search_word_shapes[256];

// A key for the tree: a record with no references that points at the
// caller's text.
static WordEntry search_key(const char* word, size_t len)
{
    WordEntry key{};
    key.word = word;
    key.word_len = len;
    return key;
}

void create_word_index()
{
    word_index = avl_create(word_dup, word_free, word_compare, must_malloc, free);
    if (word_index == nullptr)
        out_of_memory();
}

void destroy_word_index()
{
    avl_destroy(word_index);
    word_index = nullptr;
}

void* word_dup(const void* key)
{
    auto* entry = static_cast<WordEntry*>(must_calloc(1, sizeof(WordEntry)));
    *entry = *static_cast<const WordEntry*>(key);
    // The text outlives the entry: references and reports may hold it.
    entry->word = lasting_strdup(entry->word, entry->word_len);
    return entry;
}

void word_free(void* entry)
{
    free(entry);
}

int word_compare(const void* key, const void* entry)
{
    auto* a = static_cast<const WordEntry*>(key);
    auto* b = static_cast<const WordEntry*>(entry);
    size_t common = a->word_len < b->word_len ? a->word_len : b->word_len;
    int c = memcmp(a->word, b->word, common);
    if (c == 0)
        c = (a->word_len > b->word_len) - (a->word_len < b->word_len);
    return (c > 0) - (c < 0);
}

void add_search_word(const char* name)
{
    WordEntry key = search_key(name, strlen(name));
    avl_insert(word_index, &key);
    if (word_index->inserted == 0) {
        // The warning's format has a number and a second string that
        // nothing else fills: 0 and the word again.
        message(msg_duplicate_word, {name, 0, name});
        return;
    }
    // A word that begins with a digit is never looked for: the scanner
    // hands find_word such runs too, and they must not be found.
    if (key.word_len > 0 && !(name[0] >= '0' && name[0] <= '9'))
        search_word_shapes[static_cast<unsigned char>(name[0])] |= word_length_bit(key.word_len);
}

WordEntry* find_word_in_tree(const char* word, size_t len)
{
    WordEntry key = search_key(word, len);
    return static_cast<WordEntry*>(avl_find(word_index, &key));
}

WordRef* append_reference(WordEntry* entry)
{
    if (entry->spare_count == 0) {
        // Doubling keeps the unused part under half of what a word holds.
        size_t count = std::clamp<size_t>(entry->ref_count, 4, 4096);
        entry->spare = static_cast<WordRef*>(lasting_alloc(count * sizeof(WordRef)));
        entry->spare_count = count;
    }
    WordRef* ref = entry->spare++;
    entry->spare_count--;
    entry->ref_count++;
    if (entry->refs == nullptr)
        entry->refs = ref;
    else
        entry->last_ref->next = ref;
    entry->last_ref = ref;
    return ref;
}
