#include "index/word_index.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/fatal.h"
#include "platform/format.h"
#include "platform/messages.h"

AvlTree* word_index;

// A quick refusal before the tree descent, for the words of the input that
// cannot be search words: for every first byte, a bit per word length
// (lengths of 63 and more share the last bit) of the search words that
// begin with it.  Most input words never reach the tree.
static uint64_t lengths_by_first_byte[256];

static uint64_t length_bit(size_t len)
{
    return uint64_t{1} << (len < 63 ? len : 63);
}

static void note_word_shape(const char* word, size_t len)
{
    if (len > 0)
        lengths_by_first_byte[static_cast<unsigned char>(word[0])] |= length_bit(len);
}

static bool may_be_search_word(const char* word, size_t len)
{
    return len > 0 &&
        (lengths_by_first_byte[static_cast<unsigned char>(word[0])] & length_bit(len));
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
    WordEntry key = {nullptr, name, strlen(name), nullptr};
    avl_insert(word_index, &key);
    if (word_index->inserted == 0) {
        // The warning's format has a number and a second string that
        // nothing else fills: 0 and the word again.
        message(msg_duplicate_word, {name, 0, name});
        return;
    }
    note_word_shape(name, key.word_len);
}

WordEntry* find_word(const char* word, size_t len)
{
    if (!may_be_search_word(word, len))
        return nullptr;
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
