// The ignore rules of git, as the walk of -k applies them: a pure matter
// of path bytes and pattern lists, so that it is tested against git's own
// answers with a table.
//
// A list is the text of a .gitignore, of .git/info/exclude or of the
// user's excludes file: one pattern a line; blank lines and lines from
// "#" are none; trailing blanks go unless escaped ("\ "); "!" negates;
// a trailing "/" matches folders only; a pattern with a "/" before its
// end is anchored to the list's folder, else it matches a name at any
// depth below; "*", "?" and "[...]" match within one name, "**" across
// names ("**/", "/**/", "/**"); "\" escapes.  In a list the last pattern
// that matches decides; the lists of a folder's levels are asked from the
// deepest up, and the first that decides wins.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A pattern of git's, made ready to match.  Matching takes time linear
// in the pattern's length times the text's, whatever the pattern (a
// .gitignore is someone else's): the text is read once, with the set of
// places in the pattern that its bytes so far can have reached.
class IgnoreGlob {
public:
    // whole_path: the pattern is matched against a whole path below its
    // list's folder ("*" and "?" never match "/", "**" as a name of its
    // own matches any folders); else against a last name.  Without
    // plain_start_apart a "**" glued to the bytes before it is a "*"
    // wherever it stands, as when git matches a config's gitdir pattern.
    IgnoreGlob(std::string_view pattern, bool whole_path, bool plain_start_apart = true);

    bool match(std::string_view text) const;

private:
    enum class Op : uint8_t {
        byte,  // that byte
        one_in_name,  // "?": a byte but "/"
        one_of,  // "[...]": a byte of sets_[set] ("/" never)
        run_in_name,  // "*": bytes but "/"
        any_run,  // "**": any bytes
        fork,  // before the any_run of "**/": on to it, or past its "/"
    };
    struct Token {
        Op op = Op::byte;
        unsigned char byte = 0;
        uint32_t set = 0;
    };
    bool stays(uint32_t s, unsigned char c) const;
    bool moves_on(uint32_t s, unsigned char c) const;
    int reached_free(uint32_t s, uint32_t reached[2]) const;
    bool match_in_bits(std::string_view text) const;
    bool match_in_lists(std::string_view text) const;

    std::vector<Token> tokens_;
    std::vector<std::bitset<256>> sets_;
    std::vector<size_t> shortest_;  // the shortest text each token on needs
    bool never_ = false;  // the pattern matches nothing
    // bytes: the pattern is bytes_; run_then_bytes: "*" and bytes_.
    enum class Shape : uint8_t { general, bytes, run_then_bytes };
    Shape shape_ = Shape::general;
    std::string bytes_;
};

// Whether pattern matches text as git's pathname matching does ("*" and
// "?" never match "/", "**" between slashes matches any folders).
bool ignore_glob_match(std::string_view pattern, std::string_view text);

class IgnoreList {
public:
    enum Decision { none, ignored, kept };

    // The patterns of text, a list of the folder at base in the work tree
    // ("" for its top, else "src/lib/").
    IgnoreList(std::string_view text, std::string base);

    // What the list says of path, relative to the work tree's top (no
    // trailing "/"), a folder's when is_folder.
    Decision decide(std::string_view path, bool is_folder) const;

private:
    struct Pattern {
        IgnoreGlob glob;
        bool negated = false;
        bool folder_only = false;
        bool anchored = false;  // matched against the whole path below base
    };
    void add_line(std::string_view line);

    std::vector<Pattern> patterns_;
    std::string base_;
};

// The rules in force in a folder of a work tree: the lists of the folder
// itself, then those of its parent's level; at the top of a work tree
// its .gitignore, the repository's info/exclude and the user's excludes
// file, in that order.  Shared by the folders below, read-only once made.
struct IgnoreLevel {
    std::shared_ptr<const IgnoreLevel> parent;  // null at a work tree's top
    std::vector<IgnoreList> lists;
};

// Whether git ignores path (relative to the work tree's top) under the
// rules of level.
bool is_ignored(const IgnoreLevel* level, std::string_view path, bool is_folder);

// An entry of a git config file: section and key in lower case, the
// subsection as written ("[includeIf "gitdir:~/src/"]"), the value with
// quotes, escapes and comments read as git reads them.
struct ConfigEntry {
    std::string section, subsection, key, value;
    bool has_value = false;  // false for a key without "="
};

// Hands every entry of a config file's text to visit, in order, up to a
// line git would refuse.
void for_each_config_entry(
    std::string_view text, const std::function<void(const ConfigEntry&)>& visit);

// The last value of core.excludesFile in a config file's text (an empty
// one too); none when it sets none.
std::optional<std::string> excludes_file_of_config(std::string_view text);
