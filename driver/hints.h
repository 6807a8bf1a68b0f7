// What -u adds to a run that would otherwise give a silent or puzzling
// answer: warnings that name the cause and hints that show the command
// meant, in one step and quoted as a shell reads it back.  Each is
// written only under -u (the callers check).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/name_routing.h"
#include "index/word_index.h"
#include "words/word_rules.h"

// A name as the shell reads it back: as it is when it holds only bytes
// that need no quoting, else in single quotes.
std::string shell_quoted(std::string_view name);

// After the no-file message: when search words of the command line (or
// the first search word of a response file) name files, or with walk, -r,
// folders, the command line with them after "--"; and -r with grep's
// letters glued to it (-rnw) in the options that answer it.
void hint_files_among_words(const RoutedNames& routed, bool walk);

// A warning for every search word of index that rules can never find.
void warn_words_never_found(const WordIndex& index, const WordRules& rules);

// -r found no file under the folder named folder: a warning naming both.
void warn_walk_found_nothing(const char* folder, std::string_view patterns);

// After those warnings, when the patterns of -r are letters alone (-rnw):
// the command line with the options they look like.
void hint_walk_patterns(const std::vector<RoutedArgument>& arguments, std::string_view patterns);

// An option given without its value, the value as the next name of the
// command line (-o out.txt, -x 3, '-r' '*.c', -f words): the command line
// with the two glued, when the name is no search word one could mean.
// The word rules tell a value from a search word one could mean.
void hint_values_after_blanks(
    const std::vector<RoutedArgument>& arguments, const WordRules& rules);

// The option argv[at] was rejected: when it is -e without a value and an
// encoding's name follows, the command line with the two glued.
void hint_value_after_blank(int argc, char** argv, int at);
