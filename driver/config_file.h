// The config file: the user's options, read before the command line as
// if they stood first on it.
#pragma once

#include <functional>
#include <optional>
#include <string>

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

// Reads the config file, when there is one, in the response-file grammar,
// and hands every option in it to take_option, in order; tells
// looked_up where it looked first (the path is empty for nowhere).
// Returns the path of the file read: an input of the run, which no
// report may replace.  A name that is no option ("--",
// "++", "@FILE", a word or a file name) ends the run with a message that
// names the file, the line and the name, and so does an option the
// table does not hold; a file that KOVRA_CONFIG named and that cannot be
// opened, anything but a regular file at the config's place (never
// opened in a way that waits), or a file that cannot be read, ends it too.
std::optional<std::string> read_config_file(const std::function<void(const char*)>& take_option,
    const std::function<void(ConfigLookup lookup, const std::string& path)>& looked_up);
