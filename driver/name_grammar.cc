/*
 * Sorts a name by the first test that matches, keeping no state.
 */
#include "driver/name_grammar.h"

#include <cstring>

NameKind kind_of_name(const char* name, bool names_are_files, NameSource source)
{
    if (source == NameSource::word_list)
        return NameKind::search_word;
    if (name[0] == '@' && source == NameSource::command_line)
        return NameKind::response_file;
    if (strcmp(name, "--") == 0)
        return NameKind::to_file_names;
    // Must precede the names_are_files test, or "++" could not end "--".
    if (strcmp(name, "++") == 0)
        return NameKind::to_search_words;
    if (names_are_files)
        return NameKind::file_name;
    // A lone "-" counts as an option; an empty name is a search word.
    return name[0] == '-' ? NameKind::option : NameKind::search_word;
}
