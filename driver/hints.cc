#include "driver/hints.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "driver/options.h"
#include "index/word_index.h"
#include "words/word_rules.h"
#include "text/format.h"
#include "text/messages.h"

namespace {

// A name that would be read as a file: a regular file, or with -r a folder.
bool names_an_input(const char* name, bool walk)
{
    struct stat st;
    if (stat(name, &st) != 0)
        return false;
    return S_ISREG(st.st_mode) || (walk && S_ISDIR(st.st_mode));
}

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// An option name and its letter in lower case, or '\0' for a whole name.
char letter_of(const char* option)
{
    return option[1] != '\0' && option[1] != '-' ? lower(option[1]) : '\0';
}

bool without_value(const char* option)
{
    return option[1] != '\0' && option[2] == '\0';
}

bool all_letters(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), is_letter);
}

// -r with letters alone for its patterns, as grep's -rnw would be written.
bool has_glued_letters(const char* option)
{
    return letter_of(option) == 'r' && all_letters(option + 2);
}

// The options that answer grep's letters glued to -r: -rnw is grep's
// -r -n -w, whose lines -g -r gives (a word is always matched whole, and
// the walk is -r's).  Else every letter an option of its own, as the
// letters would be read one by one.
std::vector<std::string> options_for_letters(std::string_view letters)
{
    std::vector<std::string> grep;
    bool grep_letters = true;
    for (char c : letters) {
        if (c == 'n' && std::find(grep.begin(), grep.end(), "-g") == grep.end())
            grep.emplace_back("-g");
        else if (c == 'i' && std::find(grep.begin(), grep.end(), "-i") == grep.end())
            grep.emplace_back("-i");
        else if (!strchr("nirRwFHIs", c))
            grep_letters = false;
    }
    if (grep_letters) {
        grep.emplace_back("-r");
        return grep;
    }
    std::vector<std::string> each = {"-r"};
    for (char c : letters)
        each.push_back(std::string("-") + c);
    return each;
}

// The command line a hint shows: "kovra", the names before "--", and the
// file names after it when there are any; every name shell-quoted.
class CommandLine {
public:
    void add(std::string_view name) { front_.emplace_back(name); }
    void add_file(std::string_view name) { files_.emplace_back(name); }
    bool has_files() const { return !files_.empty(); }

    std::string text() const
    {
        std::string text = "kovra";
        for (const std::string& name : front_)
            text.append(" ").append(shell_quoted(name));
        if (!files_.empty())
            text.append(" --");
        for (const std::string& name : files_)
            text.append(" ").append(shell_quoted(name));
        return text;
    }

private:
    std::vector<std::string> front_;
    std::vector<std::string> files_;
};

// The command line as given, but for -r's glued letters (-rnw) in the
// options they look like.
CommandLine with_letters_apart(const std::vector<RoutedArgument>& arguments)
{
    CommandLine command;
    for (const RoutedArgument& a : arguments) {
        if (a.kind == NameKind::option && has_glued_letters(a.text)) {
            for (const std::string& option : options_for_letters(a.text + 2))
                command.add(option);
        } else {
            command.add(a.text);
        }
    }
    return command;
}

}  // namespace

std::string shell_quoted(std::string_view name)
{
    auto plain = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            (c != '\0' && strchr("@%+=:,./_-", c) != nullptr);
    };
    if (!name.empty() && std::all_of(name.begin(), name.end(), plain))
        return std::string(name);
    std::string quoted = "'";
    for (char c : name) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

void hint_files_among_words(const RoutedNames& routed, bool walk)
{
    const std::vector<RoutedArgument>& arguments = routed.arguments;
    size_t response_files_with_words = 0;
    // A response file that switches leaves no order of names to show.
    if (std::any_of(arguments.begin(), arguments.end(),
            [](const RoutedArgument& a) { return a.switches; }))
        return;
    // The switches go: the file names stand after one "--".
    CommandLine command;
    bool moved = false;
    for (const RoutedArgument& a : arguments) {
        switch (a.kind) {
        case NameKind::to_file_names:
        case NameKind::to_search_words:
            break;
        case NameKind::option:
            if (has_glued_letters(a.text)) {
                for (const std::string& option : options_for_letters(a.text + 2))
                    command.add(option);
            } else {
                command.add(a.text);
            }
            break;
        case NameKind::search_word:
            if (names_an_input(a.text, walk)) {
                command.add_file(a.text);
                moved = true;
            } else {
                command.add(a.text);
            }
            break;
        case NameKind::file_name:
            command.add_file(a.text);
            break;
        case NameKind::response_file: {
            // A list of file names read as search words: its first name
            // tells.
            const char* first =
                a.search_words > 0 ? routed.first_words[response_files_with_words++].c_str() : "";
            if (a.among_file_names) {
                command.add_file(a.text);
            } else if (!a.word_list && a.search_words > 0 && names_an_input(first, walk)) {
                command.add_file(a.text);
                moved = true;
            } else {
                command.add(a.text);
            }
            break;
        }
        }
    }
    if (moved)
        message(msg_did_you_mean, {command.text()});
}

void warn_words_never_found(const WordIndex& index, const WordRules& rules)
{
    index.for_each_entry([&](const WordEntry* e) {
        if (!rules.is_findable(e->word, e->word_len))
            message(msg_never_found, {std::string_view(e->word, e->word_len)});
    });
}

void warn_walk_found_nothing(const char* folder, std::string_view patterns)
{
    if (patterns.empty())
        message(msg_no_file_under, {folder});
    else
        message(msg_patterns_select_nothing, {patterns, folder});
}

void hint_walk_patterns(const std::vector<RoutedArgument>& arguments, std::string_view patterns)
{
    if (all_letters(patterns))
        message(msg_patterns_hint, {patterns, patterns, with_letters_apart(arguments).text()});
}

void hint_values_after_blanks(
    const std::vector<RoutedArgument>& arguments, const WordRules& rules)
{
    CommandLine command;
    const char* first = nullptr;  // the first option fixed
    for (size_t i = 0; i < arguments.size(); i++) {
        const RoutedArgument& a = arguments[i];
        const RoutedArgument* next = i + 1 < arguments.size() ? &arguments[i + 1] : nullptr;
        const char letter = letter_of(a.text);
        std::string fixed;
        if (a.kind == NameKind::option && next != nullptr &&
            next->kind == NameKind::search_word) {
            const char* value = next->text;
            const bool findable = rules.is_findable(value, strlen(value));
            if (letter == 'f' && without_value(a.text) && names_an_input(value, false))
                fixed = std::string("@") + value;
            else if (!without_value(a.text))
                ;
            else if ((letter == 'o' && (!findable || names_an_input(value, false))) ||
                (letter == 'x' && value[0] >= '0' && value[0] <= '9') ||
                (letter == 'w' && !findable) ||
                (letter == 'r' && strpbrk(value, "*?[") != nullptr))
                fixed = std::string(a.text) + value;
        }
        if (fixed.empty()) {
            command.add(a.text);
            continue;
        }
        if (first == nullptr)
            first = a.text;
        // -f stays, and its file becomes @FILE; a value joins its option.
        if (letter == 'f')
            command.add(a.text);
        command.add(fixed);
        i++;
    }
    if (first == nullptr)
        return;
    if (letter_of(first) == 'f')
        message(msg_word_list_hint, {command.text()});
    else
        message(msg_glued_value_hint, {first, command.text()});
}

void hint_value_after_blank(int argc, char** argv, int at)
{
    if (letter_of(argv[at]) != 'e' || !without_value(argv[at]) || at + 1 >= argc ||
        !is_encoding_name(argv[at + 1]))
        return;
    CommandLine command;
    for (int i = 1; i < argc; i++) {
        if (i == at) {
            command.add(std::string(argv[i]) + argv[i + 1]);
            i++;
        } else {
            command.add(argv[i]);
        }
    }
    message(msg_glued_value_hint, {argv[at], command.text()});
}
