#include "index/word_index.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/allocation.h"
#include "base/lasting_memory.h"
#include "text/format.h"
#include "text/messages.h"

namespace {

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

int word_compare(const void* key, const void* entry)
{
    auto* a = static_cast<const WordEntry*>(key);
    auto* b = static_cast<const WordEntry*>(entry);
    return compare_words(a->word, a->word_len, b->word, b->word_len);
}

std::string folded(const char* word, size_t len)
{
    std::string f(word, len);
    for (char& c : f)
        c = fold_byte(c);
    return f;
}

void warn_duplicate(const char* name, bool unix_form)
{
    // The warning's format has a number and a second string that nothing
    // else fills: 0 and the word again.
    if (unix_form)
        message(msg_duplicate_word_unix, {name});
    else
        message(msg_duplicate_word, {name, 0, name});
}

}  // namespace

WordIndex::WordIndex()
    : tree_(avl_create(word_dup, word_free, word_compare, must_malloc, free))
{
    if (tree_ == nullptr)
        out_of_memory();
}

WordIndex::~WordIndex()
{
    avl_destroy(tree_);
}

bool WordIndex::no_reference_recorded() const
{
    bool none = true;
    for_each_entry([&](const WordEntry* e) { none = none && e->ref_count == 0; });
    return none;
}

const WordTable& WordIndex::build_table(const WordRules& rules)
{
    std::vector<WordEntry*> words;
    for_each_entry([&](WordEntry* entry) {
        if (rules.is_findable(entry->word, entry->word_len))
            words.push_back(entry);
    });
    table_.emplace().build(words, rules.fold_case);
    return *table_;
}

void WordIndex::begin_vocabulary(bool fold_case)
{
    assert(no_reference_recorded() && "the vocabulary begins before the first occurrence");
    assert(!vocabulary_ && "the vocabulary begins once");
    // The tree keeps the named words, which the table's entries are.
    vocabulary_.emplace(fold_case);
}

void WordIndex::fix_cell_layout(CellLayout layout)
{
    // Cells already written would be read under the other layout.
    assert(no_reference_recorded() && "the cell layout is fixed before the first occurrence");
    layout_ = layout;
}

void WordIndex::add_search_word(const char* name, bool unix_form)
{
    WordEntry key = search_key(name, strlen(name));
    if (folding_ && !folded_words_.insert(folded(key.word, key.word_len)).second) {
        // Held in another spelling, or in this one.
        warn_duplicate(name, unix_form);
        return;
    }
    auto* entry = static_cast<WordEntry*>(avl_insert(tree_, &key));
    if (tree_->inserted == 0) {
        warn_duplicate(name, unix_form);
        return;
    }
    given_order_.push_back(entry);
}

bool WordIndex::some_word_found() const
{
    bool found = false;
    for_each_entry([&](const WordEntry* e) { found = found || e->ref_count != 0; });
    return found;
}

WordEntry* WordIndex::find_search_word(const char* word, size_t len) const
{
    WordEntry key = search_key(word, len);
    return static_cast<WordEntry*>(avl_find(tree_, &key));
}

void WordIndex::set_fold_case(bool fold, bool unix_form)
{
    folding_ = fold;
    folded_words_.clear();
    if (!fold)
        return;
    std::vector<WordEntry*> kept;
    for (WordEntry* entry : given_order_) {
        if (folded_words_.insert(folded(entry->word, entry->word_len)).second) {
            kept.push_back(entry);
            continue;
        }
        warn_duplicate(entry->word, unix_form);
        WordEntry key = search_key(entry->word, entry->word_len);
        avl_delete(tree_, &key);
    }
    given_order_.swap(kept);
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
