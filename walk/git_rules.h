// Reading the files behind git's ignore rules for the walk of -k: each
// folder's .gitignore, and at the top of a work tree (a folder holding
// .git, a folder or a file naming one, a link to either followed) the
// repository's info/exclude and the user's excludes file.
//
// The excludes file is core.excludesFile as git's config files set it,
// read in git's order, the later winning: the system's (/etc/gitconfig,
// or $GIT_CONFIG_SYSTEM; none with $GIT_CONFIG_NOSYSTEM), the user's
// ($XDG_CONFIG_HOME/git/config, then ~/.gitconfig; or $GIT_CONFIG_GLOBAL
// alone), then the repository's config (and a linked work tree's
// config.worktree under extensions.worktreeConfig), then the settings of
// "git -c" in GIT_CONFIG_COUNT and GIT_CONFIG_KEY_n; include.path and includeIf on
// "gitdir:", "gitdir/i:" and "onbranch:" are followed where they stand.
// An empty value names no file; without any value it is
// $XDG_CONFIG_HOME/git/ignore (~/.config for an unset XDG_CONFIG_HOME).
// A relative name is taken from the top of the work tree, "~/" from the
// home folder, as git takes them.
//
// No program is run.  A rules file that is not there, or is no regular
// file, holds no rules; one that is there but cannot be read holds none
// either, and is handed back as unread, as are the config files, .git
// files, commondir and HEAD that cannot be read.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "walk/git_ignore.h"

// A file of git's that is there but could not be read: its name, relative to
// the folder whose rules were asked for (".gitignore", ".git/info/exclude")
// or from "/", and errno (ELOOP for a .gitignore that is a link, as git
// reads none through a link; EFBIG for one larger than the walk reads).
struct UnreadRules {
    std::string name;
    int error = 0;
};

class GitRules {
public:
    // Takes the home folder and the config folders from the environment.
    GitRules();

    // The rules in force among the entries of the folder open as fd, whose
    // parent's are parent (null outside a work tree).  top is set when the
    // folder is a work tree's top: its entries' paths then begin anew.
    // path is the folder's place in the work tree ("" or "src/").  Null
    // outside a work tree.  The rules files that could not be read are
    // added to unread.
    std::shared_ptr<const IgnoreLevel> level_of(int fd,
        const std::shared_ptr<const IgnoreLevel>& parent, const std::string& path, bool& top,
        std::vector<UnreadRules>& unread) const;

    // For a folder the user named: the rules of the folder above it, and
    // its place in the work tree that holds it ("src/"); null when no
    // folder above it is in one.
    std::shared_ptr<const IgnoreLevel> level_above(
        const char* folder, std::string& path, std::vector<UnreadRules>& unread) const;

    // Whether the folder open as fd is the top of a work tree.
    static bool is_top(int fd);

private:
    // The name of the excludes file for the work tree whose top is open
    // as top, with repository its git folder and common its common folder
    // (relative to top, or from "/"); empty for none.
    std::string excludes_file(int top, const std::string& repository,
        const std::string& common, std::vector<UnreadRules>& unread) const;

    std::string home_;  // $HOME
    std::string config_home_;  // $XDG_CONFIG_HOME, or ~/.config
    std::vector<std::string> user_configs_;  // the system's and the user's, in git's order
    std::optional<std::string> command_excludes_;  // core.excludesFile of GIT_CONFIG_KEY_n
};
