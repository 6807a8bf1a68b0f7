#include "index/word_index.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/allocation.h"
#include "text/format.h"
#include "base/lasting_memory.h"
#include "text/messages.h"
#include "text/std_out.h"

AvlTree* word_index;

CellLayout word_index_detail::cell_layout;
bool vocabulary_collected = false;
std::vector<WordEntry*> vocabulary_entries;

namespace {

// With -a, the words named: the stop list.
AvlTree* named_words = nullptr;

// A key for the tree: a record with no references that points at the
// caller's text.
WordEntry search_key(const char* word, size_t len)
{
    WordEntry key{};
    key.word = word;
    key.word_len = len;
    return key;
}

// The tree's callbacks.  Keys are WordEntry values that point at the
// caller's text.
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

// Byte by byte as unsigned values, a prefix first: -1, 0 or 1.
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

// The entries in the order their words were given.
std::vector<WordEntry*> given_order;
// Whether search words are taken with ASCII case folded (-i so far).
bool folding = false;
// While case is folded: the folded form of every word held.
std::unordered_set<std::string> folded_words;

std::string folded(const char* word, size_t len)
{
    std::string f(word, len);
    for (char& c : f)
        c = fold_byte(c);
    return f;
}

void warn_duplicate(const char* name)
{
    // The warning's format has a number and a second string that nothing
    // else fills: 0 and the word again.
    if (unix_conventions())
        message(msg_duplicate_word_unix, {name});
    else
        message(msg_duplicate_word, {name, 0, name});
}

[[maybe_unused]] bool no_reference_recorded()
{
    bool none = true;
    if (word_index != nullptr)
        for_each_entry([&](const WordEntry* e) { none = none && e->ref_count == 0; });
    return none;
}

}  // namespace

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
    if (named_words != nullptr)
        avl_destroy(named_words);
    named_words = nullptr;
    vocabulary_collected = false;
    std::vector<WordEntry*>().swap(vocabulary_entries);
    given_order.clear();
    folding = false;
    folded_words.clear();
    word_index_detail::cell_layout = {};
}

void set_aside_named_words()
{
    assert(no_reference_recorded() && "the vocabulary begins before the first occurrence");
    assert(named_words == nullptr && "the named words are set aside once");
    named_words = word_index;
    create_word_index();
    vocabulary_collected = true;
}

void add_vocabulary_entry(WordEntry* entry)
{
    vocabulary_entries.push_back(entry);
}

void sort_vocabulary_entries()
{
    // By the first 8 bytes as one number first, so that most comparisons
    // need no memcmp of the words, which lie all over memory.
    struct Keyed {
        uint64_t head;
        WordEntry* entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(vocabulary_entries.size());
    for (WordEntry* e : vocabulary_entries) {
        unsigned char bytes[8] = {};
        memcpy(bytes, e->word, std::min<size_t>(e->word_len, 8));
        uint64_t head = 0;
        for (unsigned char b : bytes)
            head = head << 8 | b;
        keyed.push_back({head, e});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.head != b.head)
            return a.head < b.head;
        return word_compare(a.entry, b.entry) < 0;
    });
    for (size_t i = 0; i < keyed.size(); i++)
        vocabulary_entries[i] = keyed[i].entry;
}

void fix_cell_layout(CellLayout layout)
{
    // Cells already written would be read under the other layout.
    assert(no_reference_recorded() && "the cell layout is fixed before the first occurrence");
    word_index_detail::cell_layout = layout;
}

void add_search_word(const char* name)
{
    WordEntry key = search_key(name, strlen(name));
    if (folding && !folded_words.insert(folded(key.word, key.word_len)).second) {
        // Held in another spelling, or in this one.
        warn_duplicate(name);
        return;
    }
    auto* entry = static_cast<WordEntry*>(avl_insert(word_index, &key));
    if (word_index->inserted == 0) {
        warn_duplicate(name);
        return;
    }
    given_order.push_back(entry);
}

bool some_word_found()
{
    bool found = false;
    for_each_entry([&](const WordEntry* e) { found = found || e->ref_count != 0; });
    return found;
}

void set_fold_case(bool fold)
{
    folding = fold;
    folded_words.clear();
    if (!fold)
        return;
    std::vector<WordEntry*> kept;
    for (WordEntry* entry : given_order) {
        if (folded_words.insert(folded(entry->word, entry->word_len)).second) {
            kept.push_back(entry);
            continue;
        }
        warn_duplicate(entry->word);
        WordEntry key = search_key(entry->word, entry->word_len);
        avl_delete(word_index, &key);
    }
    given_order.swap(kept);
}

void grow_references(WordEntry* entry)
{
    // Blocks double with the entry, so the unused part stays under half of
    // what a word holds, and a report walks few blocks.
    uint64_t held = entry->last_block == nullptr ? 0 : entry->last_block->size;
    uint32_t size = static_cast<uint32_t>(std::clamp<uint64_t>(held * 2, 6, 8192));
    auto* block = static_cast<RefBlock*>(lasting_alloc(sizeof(RefBlock) + size * sizeof(uint64_t)));
    block->size = size;
    block->start_file = entry->last_file;
    if (entry->last_block == nullptr)
        entry->first_block = block;
    else
        entry->last_block->next = block;
    entry->last_block = block;
}
