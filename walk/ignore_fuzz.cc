// libFuzzer target: git's ignore patterns.  The input is a pattern, a
// line end, then a text.  The matcher's answer is held against a plain
// reference written here from git's rules (a recursive match over the
// pattern's bytes, remembered for each pair of places so that it ends),
// for patterns without a class; the whole input is also read as a
// .gitignore and asked about the text, so that no line, however made,
// crashes.  A pattern that makes the matcher slow trips the fuzzer's
// timeout.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "walk/git_ignore.h"

namespace {

// Whether pattern matches text as git answers, for a pattern of a whole
// path (whole_path) or of a last name.
class Reference {
public:
    Reference(std::string_view pattern, std::string_view text, bool whole_path)
        : p_(pattern)
        , t_(text)
        , memo_((pattern.size() + 1) * (text.size() + 1), unknown)
    {
        // git compares a whole path's leading plain bytes apart: a "**"
        // right after them starts the pattern.
        if (whole_path) {
            for (plain_end_ = 0; plain_end_ < p_.size(); plain_end_++) {
                char c = p_[plain_end_];
                if (c == '*' || c == '?' || c == '[' || c == '\\')
                    break;
            }
        }
    }

    bool match() { return at(0, 0); }

private:
    static constexpr signed char unknown = -1;

    bool at(size_t pi, size_t ti)
    {
        signed char& m = memo_[pi * (t_.size() + 1) + ti];
        if (m == unknown)
            m = compute(pi, ti) ? 1 : 0;
        return m == 1;
    }

    bool compute(size_t pi, size_t ti)
    {
        if (pi == p_.size())
            return ti == t_.size();
        char c = p_[pi];
        if (c == '*') {
            size_t after = pi;
            while (after < p_.size() && p_[after] == '*')
                after++;
            bool starts = pi == 0 || pi == plain_end_ || p_[pi - 1] == '/';
            bool slash = after < p_.size() && p_[after] == '/';
            bool ends = after == p_.size() || slash ||
                (p_[after] == '\\' && after + 1 < p_.size() && p_[after + 1] == '/');
            if (after - pi >= 2 && starts && ends) {
                // "**": any bytes; "**/" may also match nothing at all.
                if (slash && at(after + 1, ti))
                    return true;
                for (size_t j = ti; j <= t_.size(); j++)
                    if (at(after, j))
                        return true;
                return false;
            }
            // "*": bytes but "/".
            for (size_t j = ti; j <= t_.size(); j++) {
                if (at(after, j))
                    return true;
                if (j == t_.size() || t_[j] == '/')
                    return false;
            }
            return false;
        }
        if (ti == t_.size())
            return false;
        if (c == '?')
            return t_[ti] != '/' && at(pi + 1, ti + 1);
        if (c == '\\') {
            if (pi + 1 == p_.size())
                return false;  // a "\" at the end matches nothing
            return t_[ti] == p_[pi + 1] && at(pi + 2, ti + 1);
        }
        return t_[ti] == c && at(pi + 1, ti + 1);
    }

    std::string_view p_, t_;
    size_t plain_end_ = 0;
    std::vector<signed char> memo_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t nl = input.find('\n');
    std::string_view pattern = input.substr(0, nl);
    std::string_view text = nl == std::string_view::npos ? "" : input.substr(nl + 1);
    // The reference takes time of the pattern's length times the text's
    // squared: only short ones.
    if (pattern.find('[') == std::string_view::npos && pattern.size() * text.size() <= 65536) {
        for (bool whole_path : {true, false}) {
            // A last name holds no "/".
            if (!whole_path && text.find('/') != std::string_view::npos)
                continue;
            bool got = IgnoreGlob(pattern, whole_path).match(text);
            bool want = Reference(pattern, text, whole_path).match();
            if (got != want) {
                fprintf(stderr, "pattern matches %s, the reference says %s\n",
                    got ? "yes" : "no", want ? "yes" : "no");
                abort();
            }
        }
    }
    IgnoreLevel top;
    top.lists.emplace_back(input, "");
    top.lists.emplace_back(pattern, "a/");
    is_ignored(&top, text, false);
    is_ignored(&top, text, true);
    return 0;
}
