// Reading the files behind git's ignore rules for the walk of -k: each
// folder's .gitignore, and at the top of a work tree (a folder holding
// .git, a folder or a file naming one) the repository's info/exclude and
// the user's excludes file (core.excludesFile of the repository's config,
// else of ~/.gitconfig or $XDG_CONFIG_HOME/git/config, else
// $XDG_CONFIG_HOME/git/ignore, ~/.config for an unset XDG_CONFIG_HOME).
// No program is run.  A file that cannot be read holds no rules.
#pragma once

#include <memory>
#include <string>

#include "walk/git_ignore.h"

class GitRules {
public:
    // Reads the user's config files for the name of the excludes file.
    GitRules();

    // The rules in force among the entries of the folder open as fd, whose
    // parent's are parent (null outside a work tree).  top is set when the
    // folder is a work tree's top: its entries' paths then begin anew.
    // path is the folder's place in the work tree ("" or "src/").  Null
    // outside a work tree.
    std::shared_ptr<const IgnoreLevel> level_of(int fd,
        const std::shared_ptr<const IgnoreLevel>& parent, const std::string& path, bool& top) const;

    // For a folder the user named: the rules of the folder above it, and
    // its place in the work tree that holds it ("src/"); null when no
    // folder above it is in one.
    std::shared_ptr<const IgnoreLevel> level_above(const char* folder, std::string& path) const;

private:
    std::string user_excludes_;  // the name of the user's excludes file
};
