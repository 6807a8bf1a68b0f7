// The run's options as one value: what the command line (and the config
// file and the response files before it) asked for.  Routing fills one
// record, each option's handler acting on it in order, and returns it;
// the driver decides from it what every room below is handed (the word
// rules, the layout, the cell layout, the conventions, the output).
//
// A new option is a field here, with a comment naming its option, and its
// row and handler (driver/option_list.h, driver/options.cc).  No code
// below the driver sees this record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "words/word_rules.h"

// Which of -x, -g and -c came last: each chooses the layout in place of
// the ones before it.
enum class LayoutChoice : uint8_t {
    numbered,  // -xN (or none): the layout number
    editor_lines,  // -g
    counts,  // -c
};

// What the reader of the config file found: the file was read, or was
// looked for and is not there, or none was looked for (KOVRA_CONFIG is
// empty).
enum class ConfigLookup { read, missing, off };

struct RunOptions {
    std::string output_name;  // -oNAME: the report file; empty (or -o alone) for standard output
    bool quiet = false;  // -q: words without references are left out
    bool names_only = false;  // -n: only the words that were found
    bool keep_lines = false;  // -m, -m-: the reports show the lines found
    // -v: progress lines while scanning; -v-: none; unset while neither
    // was given (the conventions decide).
    std::optional<bool> progress;
    int16_t layout = 0;  // -xN: the report layout (-x alone: 1)
    LayoutChoice layout_choice = LayoutChoice::numbered;  // -x, -g, -c: the last one
    // -l: the report is the list of the search words found nowhere, in
    // every layout's place.
    bool words_not_found = false;
    // -a, -a-: every word of the input is a search word, and the words
    // named are left out (a stop list).
    bool all_words = false;
    // -tFILE: tags files (as ctags writes them) whose definitions the
    // report marks; several add up, -t alone is "tags", -t- drops those
    // before.  With none named, their names are the search words.
    std::vector<std::string> tags_files;
    // -j, -j-: the report as JSON Lines, in any layout; the messages go to
    // standard error from where it stands.
    bool json_lines = false;
    bool unix_conventions = false;  // -u: Unix conventions for everything written after it
    bool nul_lists = false;  // -0, -0-: the response files after it are NUL-separated
    // -f, -f-: the response files after it that stand among the search
    // words are word lists: every name in them is a search word.
    bool word_lists = false;
    bool walk = false;  // -r (-r- off): a folder of the file table stands for the files under it
    std::string walk_patterns;  // -r's value: patterns for the files the walk finds
    bool git_ignore = false;  // -k, -k-: the walk skips what git would ignore
    bool fold_case = false;  // -i, -i-: ASCII case does not count
    std::string extra_word_chars;  // -wCHARS (-w- none): punctuation that makes words too
    TextEncoding encoding = TextEncoding::ascii;  // -eNAME: how bytes form characters
    // -sFOLDER: the report as a static site in FOLDER, in every form's
    // place; empty (-s alone) for none.
    std::string site_folder;
    // Not an option: where the config file was looked for, which the full
    // help (--help) tells; unset until its reader has told.
    std::optional<ConfigLookup> config_lookup;
    std::string config_path;
};
