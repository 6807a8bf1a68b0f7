// What -u adds to a run that would otherwise give a silent or puzzling
// answer: warnings that name the cause and hints that show the command
// meant.  Each is written only under -u (the callers check).
#pragma once

#include <string_view>

// After the no-file message: when search words of the command line name
// files (or with walk, -r, folders), the command line with them after "--".
void hint_files_among_words(int argc, char** argv, bool walk);

// A warning for every search word the word rules can never find.
void warn_words_never_found();

// -r found no file under the folder named folder: a warning naming both,
// and a hint when the patterns look like option letters glued to -r.
void warn_walk_found_nothing(const char* folder, std::string_view patterns);
