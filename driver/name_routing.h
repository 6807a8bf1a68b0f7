// The routing of names: every argument and every name of a response file
// is a search word, a file name, an option or a switch between the first
// two.
#pragma once

#include <string>
#include <vector>

#include "driver/run_options.h"
#include "settings/file_table.h"

// What the command line gave: the options, the file names, and the names
// of the response files read, in order, the config file first (they are
// inputs of the run too).  The search words went to the index.
struct RoutedNames {
    RunOptions options;
    FileTable files;
    std::vector<std::string> response_files;
};

// Routes the options of the config file (config_file.h), then argv[1] to
// argv[argc - 1] in order: "@NAME" reads the response
// file NAME (NUL-separated when a -0 came before it), whose names are
// routed as if they stood there; "--" and "++"
// switch between file names and search words; while names are words, one
// beginning with "-" is an option, which acts on the options routed so far.
RoutedNames route_arguments(int argc, char** argv);
