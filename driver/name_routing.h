// The routing of names: every argument and every name of a response file
// is a search word, a file name, an option or a switch between the first
// two, as the grammar of names (name_grammar.h) says.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "driver/config_file.h"
#include "driver/name_grammar.h"
#include "driver/run_options.h"
#include "index/word_index.h"
#include "settings/file_table.h"

// One argument of the command line as routing took it, for the hints,
// which show the command meant.
struct RoutedArgument {
    const char* text = "";  // as given (argv's own)
    NameKind kind = NameKind::search_word;
    // A response file: read as a word list (-f); else the search words it
    // gave, the first of them in RoutedNames::first_words.
    bool word_list = false;
    bool among_file_names = false;  // read while names were file names
    bool switches = false;  // it holds a "--" or a "++"
    size_t search_words = 0;
};

// What the command line gave: the options, the file names, and the names
// of the response files read, in order, the config file first (they are
// inputs of the run too); and every argument as routed.  The search words
// go to the index.
struct RoutedNames {
    RunOptions options;
    FileTable files;
    std::vector<std::string> response_files;
    std::vector<RoutedArgument> arguments;  // argv[1] to argv[argc - 1]
    // The first search word of each response file that gave one, in order.
    // (Kept apart so that an argument's record stays small.)
    std::vector<std::string> first_words;
    size_t search_words = 0;  // given, wherever they stood (twice counts twice)
};

// Routes the options of the config file, then argv[1] to argv[argc - 1]
// in order: "@NAME" reads the response file NAME (NUL-separated when a -0
// came before it; a word list after -f, among the search words), whose
// names are routed as if they stood there; "--" and "++" switch between
// file names and search words; while names are words, one beginning with
// "-" is an option, which acts on the options routed so far; any other is
// a search word of index.  A name of the config file that is no option
// ends the run with a message naming the file and the line.
RoutedNames route_arguments(const ConfigRead& config, int argc, char** argv, WordIndex& index);
