#include "driver/options.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <optional>

#include "index/word_index.h"
#include "settings/settings.h"
#include "text/fatal.h"
#include "text/format.h"
#include "text/messages.h"
#include "text/std_out.h"
#include "text/textio.h"

namespace {

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reads text as a 32-bit long conversion in base 10 does: white space, a
// sign, digits up to the first other byte, 0 without digits, and a value
// beyond the range saturated to it.
int32_t to_long32(const char* text)
{
    const char* p = text;
    while (is_space(*p))
        p++;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        p++;
    const int64_t limit = negative ? int64_t{INT32_MAX} + 1 : INT32_MAX;
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; p++)
        value = std::min(value * 10 + (*p - '0'), limit);
    return static_cast<int32_t>(negative ? -value : value);
}

// An on-off option is turned off by a "-" right after its letter.
bool turned_on(const char* rest)
{
    return rest[0] != '-';
}

// The whole name of the option being acted on, for a handler that rejects
// its value.
const char* option_read = "";

// The message for an incorrect option; ends the run.
[[noreturn]] void reject_option(const char* name)
{
    message(opt_unix ? msg_unknown_option : msg_incorrect_option, {name});
    fatal_exit(failure_status());
}

// The handlers of option_list.h, each given the text after the letter.

void set_output_name(const char* rest)
{
    output_name = rest;
}

void leave_out_words_not_found(const char*)
{
    opt_quiet = 1;
}

void write_names_only(const char*)
{
    opt_names_only = 1;
}

void list_words_not_found(const char*)
{
    opt_words_not_found = 1;
}

void keep_lines(const char* rest)
{
    opt_keep_lines = turned_on(rest);
}

void write_progress(const char* rest)
{
    opt_verbose = turned_on(rest);
}

void choose_layout(const char* rest)
{
    opt_layout = layout_number(rest);
    opt_editor_lines = 0;
    opt_counts = 0;
}

void walk_folders(const char* rest)
{
    // A value of "-" alone turns the walk off; any other is patterns.
    opt_walk = strcmp(rest, "-") != 0;
    walk_patterns = opt_walk ? rest : "";
}

void skip_what_git_ignores(const char* rest)
{
    opt_git_ignore = turned_on(rest);
}

void choose_editor_lines(const char*)
{
    // A layout of its own, in the flat layout's order.
    opt_layout = 1;
    opt_editor_lines = 1;
    opt_counts = 0;
}

void choose_counts(const char*)
{
    // A layout of its own, as -g is.
    opt_counts = 1;
    opt_editor_lines = 0;
}

void take_every_word(const char* rest)
{
    opt_all_words = turned_on(rest);
}

void take_unix_conventions(const char*)
{
    // From here on: what was written before stays as it was.
    opt_unix = 1;
    use_unix_streams();
    follow_the_locale();
}

void fold_case(const char* rest)
{
    set_fold_case(turned_on(rest));
}

void choose_extra_word_chars(const char* rest)
{
    // "-" alone turns them off; the hyphen itself is "--" (a set holds it
    // once) or a "-" among other characters.
    set_extra_word_chars(strcmp(rest, "-") == 0 ? "" : rest);
}

void choose_encoding(const char* rest)
{
    // The names without regard to case; UTF8 and SHIFT_JIS too.
    std::string name;
    for (const char* p = rest; *p != '\0'; p++)
        name += upper(*p);
    if (name == "ASCII")
        set_text_encoding(TextEncoding::ascii);
    else if (name == "UTF-8" || name == "UTF8")
        set_text_encoding(TextEncoding::utf8);
    else if (name == "SJIS" || name == "SHIFT_JIS")
        set_text_encoding(TextEncoding::sjis);
    else
        reject_option(option_read);
}

void read_nul_lists(const char* rest)
{
    opt_nul_lists = turned_on(rest);
}

void show_usage_text(const char*)
{
    show_usage();
}

void show_help_text(const char*)
{
    show_help();
}

void show_version_text(const char*)
{
    show_version();
}

// The Shift_JIS help lines, made from the UTF-8 ones at build time.
const char* const help_shift_jis[] = {
#include "driver/option_help_shift_jis.h"
};

#define KOVRA_OPTION(name, value, handler, completion, listed, synopsis, utf8, english)            \
    {name, OptionValue::value, handler, OptionCompletion::completion, OptionListed::listed,        \
        synopsis, {nullptr, utf8, english}},
Option rows[] = {
#include "driver/option_list.h"
};
#undef KOVRA_OPTION

static_assert(std::size(rows) == std::size(help_shift_jis));

// The rows with their Shift_JIS lines filled in, made on first use.
std::span<const Option> filled_rows()
{
    static const bool filled = [] {
        for (size_t i = 0; i < std::size(rows); i++)
            rows[i].help.shift_jis = help_shift_jis[i];
        return true;
    }();
    (void)filled;
    return rows;
}

bool is_whole_name(const Option& option)
{
    return option.value == OptionValue::whole_name;
}

// The row of name: a whole name exactly, a letter without regard to case;
// a lone "-" is -?.  Null when there is none.
const Option* option_named(const char* name)
{
    const char letter = name[1] == '\0' ? '?' : upper(name[1]);
    for (const Option& option : filled_rows()) {
        if (is_whole_name(option) ? strcmp(name, option.name) == 0
                                  : upper(option.name[1]) == letter)
            return &option;
    }
    return nullptr;
}

// What the config file's reader told, for the help; nothing until it does.
std::optional<ConfigLookup> config_lookup;
std::string config_path;

// The full help after its option lines: the names that are no options,
// the environment and, once its reader has told, the config file.
void write_rest_of_full_help(TextWriter& out)
{
    out.write(text_bytes(full_help_names));
    out.write(text_bytes(full_help_environment));
    if (!config_lookup)
        return;
    out.write(text_bytes(full_help_config));
    if (*config_lookup == ConfigLookup::off)
        out.write(text_bytes(help_config_off));
    else
        print(out, *config_lookup == ConfigLookup::read ? help_config_read : help_config_missing,
            {config_path.c_str()});
}

}  // namespace

std::span<const Option> option_table()
{
    return filled_rows();
}

std::string help_line(const Option& option)
{
    std::string line = "  ";
    line += option.synopsis;
    const size_t column = 10;
    if (line.size() < 2 + column)
        line.resize(2 + column, ' ');
    else
        line.append("\n").append(2 + column, ' ');
    return line.append(text_bytes(option.help)).append("\n");
}

void show_usage(int status)
{
    // The text ends in a newline, and one more follows it.
    message(fmt_line, {text_bytes(usage_text)});
    fatal_exit(status);
}

void note_config_lookup(ConfigLookup lookup, const std::string& path)
{
    config_lookup = lookup;
    config_path = path;
}

void show_help()
{
    const bool full = opt_unix || config_lookup == ConfigLookup::read;
    // The full help is in the user's language also where a config file
    // and not -u asked for it; the run ends after it.
    if (full)
        follow_the_locale();
    TextWriter& out = std_out();
    out.write(text_bytes(full ? full_help_head : usage_text));
    for (const Option& option : option_table()) {
        if (full || option.listed == OptionListed::after_usage)
            out.write(help_line(option));
    }
    if (full)
        write_rest_of_full_help(out);
    out.write(text_bytes(help_pointer));
    fatal_exit(0);
}

void show_version()
{
    print(std_out(), fmt_version, {KOVRA_VERSION});
    fatal_exit(0);
}

int16_t layout_number(const char* text)
{
    if (*text == '\0')
        return 1;
    // Only the low 16 bits are kept, as a signed value.
    return static_cast<int16_t>(static_cast<uint16_t>(to_long32(text) & 0xFFFF));
}

void parse_option(const char* name)
{
    const Option* option = option_named(name);
    if (option == nullptr)
        reject_option(name);
    option_read = name;
    option->act(name[1] == '\0' ? name + 1 : name + 2);
}
