#include "index/word_index.h"

#include <cstdlib>
#include <cstring>

#include "platform/fatal.h"
#include "platform/format.h"
#include "platform/messages.h"

AvlTree* word_index;

uint64_t search_word_shapes[256];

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
    WordEntry key = {nullptr, name, strlen(name), nullptr};
    avl_insert(word_index, &key);
    if (word_index->inserted == 0) {
        // The warning's format has a number and a second string that
        // nothing else fills: 0 and the word again.
        message(msg_duplicate_word, {name, 0, name});
        return;
    }
    if (key.word_len > 0)
        search_word_shapes[static_cast<unsigned char>(name[0])] |= word_length_bit(key.word_len);
}

WordEntry* find_word_in_tree(const char* word, size_t len)
{
    WordEntry key = {nullptr, word, len, nullptr};
    return static_cast<WordEntry*>(avl_find(word_index, &key));
}

void append_reference(WordEntry* entry, WordRef* ref)
{
    if (entry->refs == nullptr)
        entry->refs = ref;
    else
        entry->last_ref->next = ref;
    entry->last_ref = ref;
}
