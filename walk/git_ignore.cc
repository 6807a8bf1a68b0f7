#include "walk/git_ignore.h"

#include <algorithm>
#include <functional>

namespace {

// The members of the POSIX class name ("digit" of "[[:digit:]]") as git
// takes them: ASCII only, and "space" without the vertical tab and form
// feed.  False for a name git does not know.
bool add_named_class(std::string_view name, std::bitset<256>& set)
{
    auto add_if = [&](auto member) {
        for (int c = 0; c < 128; c++)
            if (member(c))
                set.set(static_cast<size_t>(c));
    };
    auto in = [](int c, int lo, int hi) { return c >= lo && c <= hi; };
    auto upper = [&](int c) { return in(c, 'A', 'Z'); };
    auto lower_case = [&](int c) { return in(c, 'a', 'z'); };
    auto digit = [&](int c) { return in(c, '0', '9'); };
    auto graph = [&](int c) { return in(c, 0x21, 0x7e); };
    if (name == "alnum")
        add_if([&](int c) { return upper(c) || lower_case(c) || digit(c); });
    else if (name == "alpha")
        add_if([&](int c) { return upper(c) || lower_case(c); });
    else if (name == "blank")
        add_if([](int c) { return c == ' ' || c == '\t'; });
    else if (name == "cntrl")
        add_if([&](int c) { return in(c, 0, 0x1f) || c == 0x7f; });
    else if (name == "digit")
        add_if(digit);
    else if (name == "graph")
        add_if(graph);
    else if (name == "lower")
        add_if(lower_case);
    else if (name == "print")
        add_if([&](int c) { return graph(c) || c == ' '; });
    else if (name == "punct")
        add_if([&](int c) { return graph(c) && !upper(c) && !lower_case(c) && !digit(c); });
    else if (name == "space")
        add_if([](int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
    else if (name == "upper")
        add_if(upper);
    else if (name == "xdigit")
        add_if([&](int c) { return digit(c) || in(c, 'a', 'f') || in(c, 'A', 'F'); });
    else
        return false;
    return true;
}

// The class "[...]" of p whose "[" is at at, read as git's matcher reads
// it: "!" or "^" first negates; the first member may be "]"; "\" escapes;
// "a-z" is a range unless "-" comes first, last or after a range or a
// named class; "[:name:]" is a named class, and "[:" without ":]" before
// the next "]" a plain "[".  at is left past the closing "]".  False for
// a class that matches nothing whatever the name: one without its "]",
// or with a named class git does not know.
bool read_class(std::string_view p, size_t& at, std::bitset<256>& set, bool& negated)
{
    size_t k = at + 1;
    negated = k < p.size() && (p[k] == '!' || p[k] == '^');
    if (negated)
        k++;
    unsigned prev = 0;  // the member before, 0 after a range or a named class
    for (;;) {
        if (k >= p.size())
            return false;
        unsigned c = static_cast<unsigned char>(p[k]);
        if (c == '\\') {
            if (++k >= p.size())
                return false;
            c = static_cast<unsigned char>(p[k]);
            set.set(c);
        } else if (c == '-' && prev != 0 && k + 1 < p.size() && p[k + 1] != ']') {
            unsigned hi = static_cast<unsigned char>(p[++k]);
            if (hi == '\\') {
                if (++k >= p.size())
                    return false;
                hi = static_cast<unsigned char>(p[k]);
            }
            for (unsigned m = prev; m <= hi; m++)
                set.set(m);
            c = 0;
        } else if (c == '[' && k + 1 < p.size() && p[k + 1] == ':') {
            size_t close = p.find(']', k + 2);
            if (close == std::string_view::npos)
                return false;
            if (close >= k + 3 && p[close - 1] == ':') {
                if (!add_named_class(p.substr(k + 2, close - 1 - (k + 2)), set))
                    return false;
                k = close;
                c = 0;
            } else {
                set.set('[');
            }
        } else {
            set.set(c);
        }
        prev = c;
        if (++k < p.size() && p[k] == ']')
            break;
    }
    at = k + 1;
    return true;
}

}  // namespace

IgnoreGlob::IgnoreGlob(std::string_view pattern, bool whole_path, bool plain_start_apart)
{
    // A .gitignore's pattern of a whole path is matched by git after its
    // leading bytes without "*", "?", "[" and "\" are compared: a "**"
    // right after them counts as starting the pattern ("a**/b" is "a"
    // then "**/b").
    size_t literal_end = whole_path && plain_start_apart ? pattern.find_first_of("*?[\\") : 0;
    size_t i = 0;
    while (i < pattern.size()) {
        Token t;
        char c = pattern[i];
        if (c == '\\') {
            if (i + 1 == pattern.size()) {
                never_ = true;  // a "\" at the end matches nothing
                return;
            }
            t.byte = static_cast<unsigned char>(pattern[i + 1]);
            i += 2;
        } else if (c == '?') {
            t.op = Op::one_in_name;
            i++;
        } else if (c == '[') {
            std::bitset<256> set;
            bool negated;
            if (!read_class(pattern, i, set, negated)) {
                never_ = true;
                return;
            }
            if (negated)
                set.flip();
            set.reset('/');
            t.op = Op::one_of;
            t.set = static_cast<uint32_t>(sets_.size());
            sets_.push_back(set);
        } else if (c == '*') {
            size_t stars = i;
            while (i < pattern.size() && pattern[i] == '*')
                i++;
            bool starts = stars == 0 || stars == literal_end || pattern[stars - 1] == '/';
            bool slash_after = i < pattern.size() && pattern[i] == '/';
            bool ends = i == pattern.size() || slash_after ||
                (pattern[i] == '\\' && i + 1 < pattern.size() && pattern[i + 1] == '/');
            if (i - stars >= 2 && starts && ends) {
                // "**/" may also match nothing: a fork to the run and past
                // its "/".
                if (slash_after)
                    tokens_.push_back(Token{Op::fork});
                t.op = Op::any_run;
            } else {
                t.op = Op::run_in_name;
            }
        } else {
            t.byte = static_cast<unsigned char>(c);
            i++;
        }
        tokens_.push_back(t);
    }
    // Most patterns are a name or "*" and a name's end ("*.o"): those
    // are compared, not run.
    size_t bytes_from = !tokens_.empty() && tokens_[0].op == Op::run_in_name ? 1 : 0;
    if (std::all_of(tokens_.begin() + static_cast<ptrdiff_t>(bytes_from), tokens_.end(),
            [](const Token& t) { return t.op == Op::byte; })) {
        shape_ = bytes_from == 0 ? Shape::bytes : Shape::run_then_bytes;
        for (size_t k = bytes_from; k < tokens_.size(); k++)
            bytes_.push_back(static_cast<char>(tokens_[k].byte));
    }
    // The shortest text that each token on needs.
    shortest_.assign(tokens_.size() + 1, 0);
    for (size_t k = tokens_.size(); k-- > 0;) {
        const Token& t = tokens_[k];
        if (t.op == Op::fork)
            shortest_[k] = std::min(shortest_[k + 1], shortest_[k + 3]);
        else if (t.op == Op::run_in_name || t.op == Op::any_run)
            shortest_[k] = shortest_[k + 1];
        else
            shortest_[k] = shortest_[k + 1] + 1;
    }
}

// What a state of the pattern moves to on the byte c: itself (a run
// goes on), the next state, or neither.
bool IgnoreGlob::stays(uint32_t s, unsigned char c) const
{
    const Token& t = tokens_[s];
    return t.op == Op::any_run || (t.op == Op::run_in_name && c != '/');
}

bool IgnoreGlob::moves_on(uint32_t s, unsigned char c) const
{
    const Token& t = tokens_[s];
    switch (t.op) {
    case Op::byte:
        return c == t.byte;
    case Op::one_in_name:
        return c != '/';
    case Op::one_of:
        return sets_[t.set].test(c);
    default:
        return false;
    }
}

// The states reached matching nothing from state s: 0, 1 or 2 of them.
int IgnoreGlob::reached_free(uint32_t s, uint32_t reached[2]) const
{
    if (s == tokens_.size())
        return 0;
    Op op = tokens_[s].op;
    if (op != Op::run_in_name && op != Op::any_run && op != Op::fork)
        return 0;
    reached[0] = s + 1;
    if (op != Op::fork)
        return 1;
    reached[1] = s + 3;
    return 2;
}

bool IgnoreGlob::match(std::string_view text) const
{
    if (never_ || shortest_[0] > text.size())
        return false;
    if (shape_ == Shape::bytes)
        return text == bytes_;
    if (shape_ == Shape::run_then_bytes)
        return text.ends_with(bytes_) &&
            text.substr(0, text.size() - bytes_.size()).find('/') == std::string_view::npos;
    return tokens_.size() < 64 ? match_in_bits(text) : match_in_lists(text);
}

// The states as the bits of one word: no memory is taken (most patterns).
bool IgnoreGlob::match_in_bits(std::string_view text) const
{
    size_t left = text.size();
    // Adds the states the states of set reach matching nothing; the
    // states so added are gone through in their turn (they lie above).
    auto close = [&](uint64_t set) {
        for (uint64_t todo = set; todo != 0; todo &= todo - 1) {
            uint32_t reached[2];
            int n = reached_free(static_cast<uint32_t>(__builtin_ctzll(todo)), reached);
            for (int k = 0; k < n; k++) {
                uint64_t bit = uint64_t{1} << reached[k];
                if ((set & bit) == 0 && shortest_[reached[k]] <= left) {
                    set |= bit;
                    todo |= bit;
                }
            }
        }
        return set;
    };
    uint64_t now = close(1);
    for (unsigned char c : text) {
        if (now == 0)
            return false;
        left--;
        uint64_t next = 0;
        for (uint64_t todo = now; todo != 0; todo &= todo - 1) {
            uint32_t s = static_cast<uint32_t>(__builtin_ctzll(todo));
            if (s == tokens_.size())
                continue;
            if (stays(s, c) && shortest_[s] <= left)
                next |= uint64_t{1} << s;
            if (moves_on(s, c) && shortest_[s + 1] <= left)
                next |= uint64_t{1} << (s + 1);
        }
        now = close(next);
    }
    return (now >> tokens_.size() & 1) != 0;
}

// The states as lists, for a pattern of 64 tokens or more.
bool IgnoreGlob::match_in_lists(std::string_view text) const
{
    const uint32_t accept = static_cast<uint32_t>(tokens_.size());
    std::vector<uint32_t> now, next;
    std::vector<uint32_t> seen(accept + 1, 0);  // the round a state was last added in
    uint32_t round = 0;  // one a byte, so no more than the text's length
    size_t left = text.size();
    // Adds state s, unless it is there already or needs more text than
    // the bytes left.
    auto add = [&](std::vector<uint32_t>& to, uint32_t s) {
        if (seen[s] == round || shortest_[s] > left)
            return;
        seen[s] = round;
        to.push_back(s);
    };
    // Adds what the states of to reach matching nothing (the states so
    // added are gone through in their turn).
    auto close = [&](std::vector<uint32_t>& to) {
        for (size_t k = 0; k < to.size(); k++) {
            uint32_t reached[2];
            int n = reached_free(to[k], reached);
            for (int r = 0; r < n; r++)
                add(to, reached[r]);
        }
    };
    round = 1;
    add(now, 0);
    close(now);
    for (unsigned char c : text) {
        if (now.empty())
            return false;
        left--;
        round++;
        next.clear();
        for (uint32_t s : now) {
            if (s == accept)
                continue;
            if (stays(s, c))
                add(next, s);
            if (moves_on(s, c))
                add(next, s + 1);
        }
        close(next);
        std::swap(now, next);
    }
    return seen[accept] == round;
}

namespace {

// The last name of path.
std::string_view last_name(std::string_view path)
{
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool ignore_glob_match(std::string_view pattern, std::string_view text)
{
    return IgnoreGlob(pattern, true).match(text);
}

IgnoreList::IgnoreList(std::string_view text, std::string base)
    : base_(std::move(base))
{
    // git skips a UTF-8 byte-order mark at the start of the file.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        add_line(line);
    }
}

void IgnoreList::add_line(std::string_view line)
{
    if (line.empty() || line[0] == '#')
        return;
    if (line.back() == '\r')
        line.remove_suffix(1);
    // git reads the line as a C string: a NUL ends it.
    line = line.substr(0, line.find('\0'));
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
    bool negated = false, folder_only = false;
    if (!line.empty() && line[0] == '!') {
        negated = true;
        line.remove_prefix(1);
    }
    if (!line.empty() && line.back() == '/') {
        folder_only = true;
        line.remove_suffix(1);
    }
    if (line.empty())
        return;
    bool anchored = line.find('/') != std::string_view::npos;
    if (line[0] == '/')
        line.remove_prefix(1);
    patterns_.push_back(Pattern{IgnoreGlob(line, anchored), negated, folder_only, anchored});
}

IgnoreList::Decision IgnoreList::decide(std::string_view path, bool is_folder) const
{
    if (path.substr(0, base_.size()) != base_)
        return none;
    std::string_view below = path.substr(base_.size());
    for (auto p = patterns_.rbegin(); p != patterns_.rend(); ++p) {
        if (p->folder_only && !is_folder)
            continue;
        if (p->glob.match(p->anchored ? below : last_name(below)))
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

char lower_byte(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_config_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

bool is_name_byte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Reads git's config syntax from a text, one entry after another.
class ConfigReader {
public:
    ConfigReader(std::string_view text, const std::function<void(const ConfigEntry&)>& visit)
        : text_(text)
        , visit_(visit)
    {
    }

    void read()
    {
        // git skips a UTF-8 byte-order mark here too.
        if (text_.starts_with("\xEF\xBB\xBF"))
            at_ = 3;
        while (at_ < text_.size()) {
            char c = text_[at_];
            if (c == '\n' || is_config_blank(c)) {
                at_++;
            } else if (c == '#' || c == ';') {
                skip_line();
            } else if (c == '[') {
                if (!read_section())
                    return;  // git stops at a broken line
            } else if (is_name_byte(c) && c != '-' && !(c >= '0' && c <= '9')) {
                if (!read_entry())
                    return;
            } else {
                return;
            }
        }
    }

private:
    void skip_line()
    {
        size_t nl = text_.find('\n', at_);
        at_ = nl == std::string_view::npos ? text_.size() : nl + 1;
    }

    // "[section]", "[section "subsection"]" or "[section.subsection]".
    bool read_section()
    {
        at_++;
        entry_.section.clear();
        entry_.subsection.clear();
        while (at_ < text_.size() && (is_name_byte(text_[at_]) || text_[at_] == '.'))
            entry_.section += lower_byte(text_[at_++]);
        if (at_ < text_.size() && text_[at_] == ']') {
            at_++;
            size_t dot = entry_.section.find('.');
            if (dot != std::string::npos) {
                entry_.subsection = entry_.section.substr(dot + 1);
                entry_.section.resize(dot);
            }
            return !entry_.section.empty();
        }
        while (at_ < text_.size() && is_config_blank(text_[at_]))
            at_++;
        if (at_ >= text_.size() || text_[at_] != '"' || entry_.section.empty())
            return false;
        at_++;
        for (;;) {
            if (at_ >= text_.size() || text_[at_] == '\n')
                return false;
            char c = text_[at_++];
            if (c == '"')
                break;
            if (c == '\\') {
                if (at_ >= text_.size() || text_[at_] == '\n')
                    return false;
                c = text_[at_++];
            }
            entry_.subsection += c;
        }
        if (at_ >= text_.size() || text_[at_] != ']')
            return false;
        at_++;
        return true;
    }

    // "key = value" or "key" alone.
    bool read_entry()
    {
        entry_.key.clear();
        while (at_ < text_.size() && is_name_byte(text_[at_]))
            entry_.key += lower_byte(text_[at_++]);
        while (at_ < text_.size() && is_config_blank(text_[at_]))
            at_++;
        entry_.has_value = at_ < text_.size() && text_[at_] == '=';
        entry_.value.clear();
        if (!entry_.has_value) {
            if (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '#' && text_[at_] != ';')
                return false;
            skip_line();
        } else {
            at_++;
            if (!read_value())
                return false;
        }
        if (!entry_.section.empty())
            visit_(entry_);
        return true;
    }

    // A value: blanks at its ends dropped but inside quotes, a comment
    // from an unquoted "#" or ";", "\" escapes and a "\" before the line
    // end going on to the next line.
    bool read_value()
    {
        std::string& value = entry_.value;
        bool quoted = false;
        size_t kept = 0;  // value's length up to its last byte that is no blank outside quotes
        while (at_ < text_.size() && is_config_blank(text_[at_]))
            at_++;
        for (;;) {
            if (at_ >= text_.size())
                break;
            char c = text_[at_++];
            if (c == '\n') {
                if (quoted)
                    return false;
                break;
            }
            if (!quoted && (c == '#' || c == ';')) {
                skip_line();
                break;
            }
            if (c == '"') {
                quoted = !quoted;
                continue;
            }
            if (c == '\\') {
                if (at_ >= text_.size())
                    return false;
                char e = text_[at_++];
                if (e == '\n')
                    continue;
                if (e == 'n')
                    value += '\n';
                else if (e == 't')
                    value += '\t';
                else if (e == 'b')
                    value += '\b';
                else if (e == '\\' || e == '"')
                    value += e;
                else
                    return false;
                kept = value.size();
                continue;
            }
            value += c;
            if (quoted || !is_config_blank(c))
                kept = value.size();
        }
        value.resize(kept);
        return true;
    }

    std::string_view text_;
    const std::function<void(const ConfigEntry&)>& visit_;
    size_t at_ = 0;
    ConfigEntry entry_;
};

}  // namespace

void for_each_config_entry(
    std::string_view text, const std::function<void(const ConfigEntry&)>& visit)
{
    ConfigReader(text, visit).read();
}

std::optional<std::string> excludes_file_of_config(std::string_view text)
{
    std::optional<std::string> found;
    for_each_config_entry(text, [&](const ConfigEntry& e) {
        if (e.section == "core" && e.subsection.empty() && e.key == "excludesfile" && e.has_value)
            found = e.value;
    });
    return found;
}
