// What -u adds to a run that would otherwise give a silent or puzzling
// answer: warnings that name the cause and hints that show the command
// meant.  Each is written only under -u (the callers check).
#pragma once

#include <string_view>

#include "index/word_index.h"
#include "words/word_rules.h"

// After the no-file message: when search words of the command line name
// files (or with walk, -r, folders), the command line with them after "--".
void hint_files_among_words(int argc, char** argv, bool walk);

// A warning for every search word of index that rules can never find.
void warn_words_never_found(const WordIndex& index, const WordRules& rules);

// -r found no file under the folder named folder: a warning naming both,
// and a hint when the patterns look like option letters glued to -r.
// hinted: whether the hint was written in the run; it is written once.
void warn_walk_found_nothing(const char* folder, std::string_view patterns, bool& hinted);
