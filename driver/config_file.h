// The config file: the user's options, read before the command line as
// if they stood first on it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/run_options.h"

// Where a run looks for its config file.
struct ConfigPlace {
    std::string path;
    bool named = false;  // by KOVRA_CONFIG: then the file must be there
};

// KOVRA_CONFIG when it is set (set and empty: nowhere); else
// $XDG_CONFIG_HOME/kovra/config, or with XDG_CONFIG_HOME unset, empty or
// relative $HOME/.config/kovra/config; nowhere without a HOME either.
std::optional<ConfigPlace> config_place();

// The names of a config file, each with the number of its line (from 1).
struct ConfigFile {
    std::string path;  // an input of the run, which no report may replace
    struct Name {
        std::string text;
        unsigned long line;
    };
    std::vector<Name> names;
};

// What the reader of the config file found: where it looked (the path is
// empty for nowhere), which the full help tells, and the file's names when
// it read one.
struct ConfigRead {
    ConfigLookup lookup = ConfigLookup::off;
    std::string path;
    std::optional<ConfigFile> file;
};

// Reads the config file, when there is one, in the response-file grammar,
// and says where it looked.  Routing takes its names as options
// and refuses any other name, and an option the table does not hold,
// naming the file and the line.  A file that KOVRA_CONFIG named and that
// cannot be opened, anything but a regular file at the config's place
// (never opened in a way that waits), or a file that cannot be read, ends
// the run with a message.
ConfigRead read_config_file();

// Whether the config file holds -u: then the whole run is a Unix run,
// also its messages about the environment and the config file.
bool holds_unix_conventions(const ConfigFile& config);
