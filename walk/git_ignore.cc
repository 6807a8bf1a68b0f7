/*
 * Decides whether a path is ignored under ignore patterns in git's style, and picks the excludes
 * file's name out of git config text. An IgnoreList parses the text of one ignore file into
 * patterns kept in file order; its decide() runs them through the glob matcher and answers
 * ignored, kept or none. is_ignored puts the question to the lists of one level, then to those of
 * its parent levels, until a list gives an answer other than none. The config reader shares only
 * small text helpers with itself, no state with the matching. Nothing here opens a file: callers
 * pass in the text.
 */
#include "walk/git_ignore.h"

namespace {

// The class "[...]" at p (just past "["), against c; end is set past "]".
// A class without "]" matches nothing.
bool class_matches(std::string_view p, size_t& at, unsigned char c, bool& valid)
{
    bool negated = at < p.size() && (p[at] == '!' || p[at] == '^');
    if (negated)
        at++;
    bool matched = false;
    bool first = true;
    // A "]" that comes first is a member, not the end, so "[]a]" matches "]" or "a".
    while (at < p.size() && (p[at] != ']' || first)) {
        first = false;
        unsigned char lo = static_cast<unsigned char>(p[at]);
        if (lo == '\\' && at + 1 < p.size())
            lo = static_cast<unsigned char>(p[++at]);
        at++;
        unsigned char hi = lo;
        // A "-" just before the closing "]" is no range but a plain member: "[a-]" matches "a" or
        // "-".
        if (at + 1 < p.size() && p[at] == '-' && p[at + 1] != ']') {
            hi = static_cast<unsigned char>(p[at + 1]);
            if (hi == '\\' && at + 2 < p.size())
                hi = static_cast<unsigned char>(p[++at + 1]);
            at += 2;
        }
        if (c >= lo && c <= hi)
            matched = true;
    }
    valid = at < p.size();
    at++;  // past "]"
    // The test for "/" comes after negation, as "[!a]" would otherwise match a separator and reach
    // into the next name.
    return valid && matched != negated && c != '/';
}

// Matches p from pi on against all of t from ti on. Recursion passes the whole pattern with an
// index, not a suffix, because a run of stars has to look at the byte before it to tell whether it
// begins a name.
bool glob_at(std::string_view p, size_t pi, std::string_view t, size_t ti)
{
    while (pi < p.size()) {
        char pc = p[pi];
        if (pc == '*') {
            size_t stars = pi;
            while (pi < p.size() && p[pi] == '*')
                pi++;
            bool at_name_start = stars == 0 || p[stars - 1] == '/';
            bool double_star = pi - stars >= 2 && at_name_start;
            if (double_star && (pi == p.size() || p[pi] == '/')) {
                if (pi == p.size())
                    return true;  // "/**" at the end: everything below
                // "**/": no folders, or any run of whole folders.
                if (glob_at(p, pi + 1, t, ti))
                    return true;
                for (size_t k = ti; k < t.size(); k++)
                    if (t[k] == '/' && glob_at(p, pi + 1, t, k + 1))
                        return true;
                return false;
            }
            // Within one name.
            for (size_t k = ti;; k++) {
                // The rest is tried before the end test, so the star may take nothing, or
                // everything up to the "/" or the end. "*.c" on "a.c" fails at k = 0 and matches
                // at k = 1.
                if (glob_at(p, pi, t, k))
                    return true;
                if (k == t.size() || t[k] == '/')
                    return false;
            }
        }
        if (ti == t.size())
            return false;
        unsigned char c = static_cast<unsigned char>(t[ti]);
        if (pc == '?') {
            if (c == '/')
                return false;
            pi++;
        } else if (pc == '[') {
            size_t at = pi + 1;
            bool valid;
            if (!class_matches(p, at, c, valid))
                return false;
            pi = at;
        } else {
            if (pc == '\\' && pi + 1 < p.size())
                pc = p[++pi];
            if (static_cast<unsigned char>(pc) != c)
                return false;
            pi++;
        }
        ti++;
    }
    return ti == t.size();
}

// The last name of path.
std::string_view last_name(std::string_view path)
{
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool ignore_glob_match(std::string_view pattern, std::string_view text)
{
    return glob_at(pattern, 0, text, 0);
}

IgnoreList::IgnoreList(std::string_view text, std::string base)
    : base_(std::move(base))
{
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        Pattern p;
        if (parse_line(line, p))
            patterns_.push_back(std::move(p));
    }
}

bool IgnoreList::parse_line(std::string_view line, Pattern& p)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.empty() || line[0] == '#')
        return false;
    // Trailing blanks go, but for one escaped by a backslash.
    size_t end = line.size();
    while (end > 0 && line[end - 1] == ' ') {
        size_t backslashes = 0;
        while (backslashes < end - 1 && line[end - 2 - backslashes] == '\\')
            backslashes++;
        if (backslashes % 2 == 1)
            break;
        end--;
    }
    line = line.substr(0, end);
    if (!line.empty() && line[0] == '!') {
        p.negated = true;
        line.remove_prefix(1);
    }
    // This "/" has to go before the anchoring test below, so that "build/" still matches at any
    // depth, whereas "/build" and "a/b" are tied to the base folder.
    if (!line.empty() && line.back() == '/') {
        p.folder_only = true;
        line.remove_suffix(1);
    }
    if (line.empty())
        return false;
    p.anchored = line.find('/') != std::string_view::npos;
    if (line[0] == '/')
        line.remove_prefix(1);
    p.glob = line;
    return true;
}

// The last matching line wins, hence the backward loop: with "*.o" followed by "!keep.o", "keep.o"
// is kept. kept differs from none in that it stops is_ignored from asking further lists.
IgnoreList::Decision IgnoreList::decide(std::string_view path, bool is_folder) const
{
    // A plain byte prefix: a base other than the empty one needs its closing "/", or below would
    // start with "/" and anchored patterns would miss.
    if (path.substr(0, base_.size()) != base_)
        return none;
    std::string_view below = path.substr(base_.size());
    for (auto p = patterns_.rbegin(); p != patterns_.rend(); ++p) {
        if (p->folder_only && !is_folder)
            continue;
        bool match = p->anchored ? ignore_glob_match(p->glob, below)
                                 : ignore_glob_match(p->glob, last_name(below));
        if (match)
            return p->negated ? kept : ignored;
    }
    return none;
}

// Judges path alone, not the folders above it: "build/" ignores the folder "build" but does not
// match the file "build/a.o". Callers must therefore ask about each folder on the way down and not
// enter an ignored one.
bool is_ignored(const IgnoreLevel* level, std::string_view path, bool is_folder)
{
    for (; level != nullptr; level = level->parent.get())
        for (const IgnoreList& list : level->lists)
            if (IgnoreList::Decision d = list.decide(path, is_folder); d != IgnoreList::none)
                return d == IgnoreList::ignored;
    return false;
}

namespace {

std::string lower(std::string_view s)
{
    std::string l(s);
    for (char& c : l)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return l;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A config value: quotes removed, "\" escapes taken, a comment from an
// unquoted "#" or ";" on dropped.
std::string config_value(std::string_view raw)
{
    std::string value;
    bool quoted = false;
    size_t kept = 0;  // value's length up to its last byte that is no blank outside quotes
    for (size_t i = 0; i < raw.size(); i++) {
        char c = raw[i];
        if (c == '"') {
            quoted = !quoted;
            kept = value.size();
            continue;
        }
        if (!quoted && (c == '#' || c == ';'))
            break;
        // Taking the escape here keeps the next byte from being read as a quote or comment sign:
        // "a\#b" gives "a#b". A backslash at the very end stands for itself.
        if (c == '\\' && i + 1 < raw.size()) {
            char e = raw[++i];
            value += e == 'n' ? '\n' : e == 't' ? '\t' : e;
            kept = value.size();
            continue;
        }
        value += c;
        if (quoted || (c != ' ' && c != '\t' && c != '\r'))
            kept = value.size();
    }
    // For "ig  # x" the loop stops at "#" with four bytes in value and kept at 2, leaving "ig".
    value.resize(kept);
    return std::string(trimmed(value));
}

}  // namespace

// Returns the last excludesfile set in a core section, or an empty string when there is none.
// Section and key names match in either case; a leading "~" comes back as written.
std::string excludes_file_of_config(std::string_view text)
{
    std::string found;
    bool in_core = false;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = trimmed(text.substr(0, nl));
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            std::string_view section = trimmed(line.substr(1, close - 1));
            in_core = lower(section) == "core";
            if (close == std::string_view::npos)
                continue;
            // A key may follow its header on the same line, as in "[core] excludesfile = x", so
            // the remainder goes on to the key test.
            line = trimmed(line.substr(close + 1));
            if (line.empty())
                continue;
        }
        if (!in_core)
            continue;
        size_t eq = line.find('=');
        if (lower(trimmed(line.substr(0, eq))) != "excludesfile" || eq == std::string_view::npos)
            continue;
        found = config_value(trimmed(line.substr(eq + 1)));
    }
    return found;
}
