// The word index: the search words, in word order, each with the places
// where it was found.  One object, which the driver makes before the
// command line is read and hands down: the tree of WordEntry records, the
// word table the scanners look words up in, the vocabulary of -a and the
// cell layout of the references.
//
// Threads: the index and every WordEntry belong to the thread that runs the
// command line, the merge of the scans and the report.  Scanning threads
// only read the entries they find through the word table (word_table.h)
// and never touch the tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "index/avl/avl.h"
#include "index/vocabulary.h"
#include "index/word_entry.h"
#include "index/word_table.h"
#include "words/word_rules.h"

class WordIndex {
public:
    // The empty index.
    WordIndex();
    // Releases the entries of the tree and its nodes; words and
    // references stay (lasting memory).
    ~WordIndex();
    WordIndex(const WordIndex&) = delete;
    WordIndex& operator=(const WordIndex&) = delete;

    // Adds name as a search word; a word already held (while case is
    // folded, in any spelling) gets a warning on standard output and is
    // otherwise left as it is.  unix_form: the warning in the form of -u.
    void add_search_word(const char* name, bool unix_form = false);

    // Case folding of the search words on or off (-i, -i-), from here on.
    // Turning it on makes the search words held that fold to the same as
    // one given before them duplicates: each gets the duplicate warning,
    // in the order given, and leaves the index.  Words dropped so stay
    // dropped when it is turned off.
    void set_fold_case(bool fold, bool unix_form = false);

    // The word table of the findable search words under rules (folded when
    // they fold case); built once, when every search word is in the index.
    const WordTable& build_table(const WordRules& rules);
    const WordTable& table() const { return *table_; }

    // With -a: the named words stay as the table's stop list, and the
    // index's words are to come from the scan, spelled as the first
    // spelling met when fold_case.  Called once, after build_table and
    // before the first occurrence.
    void begin_vocabulary(bool fold_case);
    bool collects_vocabulary() const { return vocabulary_.has_value(); }
    // The entry of the len bytes at word, hash being their word_hash (the
    // scanner's): found, or added the first time.
    WordEntry* vocabulary_word(const char* word, size_t len, uint64_t hash)
    {
        return vocabulary_->word(word, len, hash);
    }
    // Puts the words added into word order; once the scan is done, before
    // the index is walked.
    void finish_vocabulary() { vocabulary_->finish(); }

    // Fixed once, before the first occurrence is recorded.
    void fix_cell_layout(CellLayout layout);
    const CellLayout& cell_layout() const { return layout_; }

    // Records an occurrence, as append_reference does, in the index's
    // cell layout.
    void append_reference(WordEntry* entry, uint32_t file, uint64_t line, const LineText* text,
        uint64_t column = 0) const
    {
        ::append_reference(layout_, entry, file, line, text, column);
    }

    // Calls visit(entry) with every WordEntry of the index, in word order.
    // visit may look words up but must not add any.
    template <typename F> void for_each_entry(F visit) const
    {
        if (vocabulary_) {
            for (WordEntry* entry : vocabulary_->entries())
                visit(entry);
            return;
        }
        avl_walk(
            tree_,
            [](void* record, void* context) {
                (*static_cast<F*>(context))(static_cast<WordEntry*>(record));
            },
            &visit);
    }

    // Calls found(file, line, text, column) for every occurrence of entry,
    // or of the blocks from first up to (not including) end, in order.
    template <typename F> void for_each_reference(const WordEntry* entry, F found) const
    {
        ::for_each_reference(layout_, entry, found);
    }
    template <typename F>
    void for_each_reference_in(const RefBlock* first, const RefBlock* end, F found) const
    {
        ::for_each_reference_in(layout_, first, end, found);
    }
    // The same for one file's run of entry's occurrences (FileRun), and
    // every such run of entry, as for_each_file_run gives them.
    template <typename F> void for_each_reference_of_run(FileRun run, F found) const
    {
        ::for_each_reference_of_run(layout_, run, found);
    }
    template <typename F> void for_each_file_run(const WordEntry* entry, F found) const
    {
        ::for_each_file_run(layout_, entry, found);
    }

    // Whether some search word has a reference.
    bool some_word_found() const;

    // The entry of the search word that is exactly the len bytes at word,
    // from the tree, or null (for tests: the scanner finds words with the
    // table).
    WordEntry* find_search_word(const char* word, size_t len) const;

private:
    bool no_reference_recorded() const;

    AvlTree* tree_;
    // The entries in the order their words were given.
    std::vector<WordEntry*> given_order_;
    // Whether search words are taken with ASCII case folded (-i so far).
    bool folding_ = false;
    // While case is folded: the folded form of every word held.
    std::unordered_set<std::string> folded_words_;
    // Made by build_table, when the scan is near.
    std::optional<WordTable> table_;
    CellLayout layout_;
    // With -a: the words the scan found.
    std::optional<Vocabulary> vocabulary_;
};
