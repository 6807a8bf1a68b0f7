#include "driver/options.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <optional>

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

// The layout -x gives for its number: 1 without one, else the number's
// low 16 bits as a signed value.
int16_t layout_of(std::optional<int32_t> number)
{
    if (!number)
        return 1;
    return static_cast<int16_t>(static_cast<uint16_t>(*number & 0xFFFF));
}

// The message for an incorrect option, naming the config file's line
// that holds it; then the hint of its place.  Ends the run.
[[noreturn]] void reject_option(const RunOptions& run, const char* name, const OptionPlace& place)
{
    if (place.file != nullptr)
        message(run.unix_conventions ? msg_config_unknown_option : msg_config_incorrect_option,
            {place.file, place.line, name});
    else
        message(run.unix_conventions ? msg_unknown_option : msg_incorrect_option, {name});
    if (place.after_rejection)
        place.after_rejection();
    fatal_exit(failure_status());
}

// The encoding -e names, without regard to case; UTF8 and SHIFT_JIS too.
std::optional<TextEncoding> encoding_named(const char* text)
{
    std::string name;
    for (const char* p = text; *p != '\0'; p++)
        name += upper(*p);
    if (name == "ASCII")
        return TextEncoding::ascii;
    if (name == "UTF-8" || name == "UTF8")
        return TextEncoding::utf8;
    if (name == "SJIS" || name == "SHIFT_JIS")
        return TextEncoding::sjis;
    return std::nullopt;
}

// The handlers of option_list.h, each given the record and the value its
// row's kind reads.

void set_output_name(RunOptions& run, const OptionArgument& value)
{
    run.output_name = value.text;
}

void write_site(RunOptions& run, const OptionArgument& value)
{
    run.site_folder = value.text;
}

void leave_out_words_not_found(RunOptions& run, const OptionArgument&)
{
    run.quiet = true;
}

void write_names_only(RunOptions& run, const OptionArgument&)
{
    run.names_only = true;
}

void list_words_not_found(RunOptions& run, const OptionArgument&)
{
    run.words_not_found = true;
}

void keep_lines(RunOptions& run, const OptionArgument& value)
{
    run.keep_lines = value.on;
}

void write_progress(RunOptions& run, const OptionArgument& value)
{
    run.progress = value.on;
}

void choose_layout(RunOptions& run, const OptionArgument& value)
{
    run.layout = layout_of(value.number);
    run.layout_choice = LayoutChoice::numbered;
}

void walk_folders(RunOptions& run, const OptionArgument& value)
{
    // A value of "-" alone turns the walk off; any other is patterns.
    run.walk = strcmp(value.text, "-") != 0;
    run.walk_patterns = run.walk ? value.text : "";
}

void read_tags_file(RunOptions& run, const OptionArgument& value)
{
    // Several add up; "-" alone drops those before, an empty value is the
    // name vim looks for first.
    if (strcmp(value.text, "-") == 0)
        run.tags_files.clear();
    else
        run.tags_files.emplace_back(*value.text != '\0' ? value.text : "tags");
}

void skip_what_git_ignores(RunOptions& run, const OptionArgument& value)
{
    run.git_ignore = value.on;
}

void choose_editor_lines(RunOptions& run, const OptionArgument&)
{
    // A layout of its own, in the flat layout's order.
    run.layout = 1;
    run.layout_choice = LayoutChoice::editor_lines;
}

void choose_counts(RunOptions& run, const OptionArgument&)
{
    // A layout of its own, as -g is.
    run.layout_choice = LayoutChoice::counts;
}

void take_every_word(RunOptions& run, const OptionArgument& value)
{
    run.all_words = value.on;
}

void write_json_lines(RunOptions& run, const OptionArgument& value)
{
    // Standard output holds the report alone from here on.
    run.json_lines = value.on;
    keep_standard_output_for_the_report(value.on);
}

void take_unix_conventions(RunOptions& run, const OptionArgument&)
{
    // From here on: what was written before stays as it was.
    run.unix_conventions = true;
    use_unix_streams();
    follow_the_locale();
}

void fold_case(RunOptions& run, const OptionArgument& value)
{
    run.fold_case = value.on;
}

void choose_extra_word_chars(RunOptions& run, const OptionArgument& value)
{
    // "-" alone turns them off; the hyphen itself is "--" (a set holds it
    // once) or a "-" among other characters.  They replace the ones before.
    run.extra_word_chars = strcmp(value.text, "-") == 0 ? "" : value.text;
}

void choose_encoding(RunOptions& run, const OptionArgument& value)
{
    const std::optional<TextEncoding> encoding = encoding_named(value.text);
    if (!encoding)
        reject_option(run, value.name, *value.place);
    run.encoding = *encoding;
}

void read_nul_lists(RunOptions& run, const OptionArgument& value)
{
    run.nul_lists = value.on;
}

void read_word_lists(RunOptions& run, const OptionArgument& value)
{
    run.word_lists = value.on;
}

void show_usage_text(RunOptions&, const OptionArgument&)
{
    show_usage();
}

void show_help_text(RunOptions& run, const OptionArgument&)
{
    show_help(run);
}

void show_version_text(RunOptions&, const OptionArgument&)
{
    show_version();
}

// The Shift_JIS help lines, made from the UTF-8 ones at build time.
constexpr const char* help_shift_jis[] = {
#include "driver/option_help_shift_jis.h"
};

#define KOVRA_OPTION(name, value, handler, completion, listed, synopsis, utf8, english)            \
    {name, OptionValue::value, handler, OptionCompletion::completion, OptionListed::listed,        \
        synopsis, {nullptr, utf8, english}},
constexpr Option rows_without_shift_jis[] = {
#include "driver/option_list.h"
};
#undef KOVRA_OPTION

constexpr size_t row_count = std::size(rows_without_shift_jis);
static_assert(row_count == std::size(help_shift_jis));

// The rows with their Shift_JIS lines, made when the tool is compiled.
constexpr std::array<Option, row_count> rows = [] {
    std::array<Option, row_count> filled{};
    for (size_t i = 0; i < row_count; i++) {
        filled[i] = rows_without_shift_jis[i];
        filled[i].help.shift_jis = help_shift_jis[i];
    }
    return filled;
}();

std::span<const Option> filled_rows()
{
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

// The full help after its option lines: the names that are no options,
// the environment and, once its reader has told, the config file.
void write_rest_of_full_help(TextWriter& out, const RunOptions& run)
{
    const std::optional<ConfigLookup>& config_lookup = run.config_lookup;
    out.write(text_bytes(full_help_names));
    out.write(text_bytes(full_help_environment));
    if (!config_lookup)
        return;
    out.write(text_bytes(full_help_config));
    if (*config_lookup == ConfigLookup::off)
        out.write(text_bytes(help_config_off));
    else
        print(out, *config_lookup == ConfigLookup::read ? help_config_read : help_config_missing,
            {run.config_path.c_str()});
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

void show_help(const RunOptions& run)
{
    // Not the DOS tool's text, which has no --help: in the user's language
    // with or without -u, since a new user types it first.  The run ends
    // after it.
    follow_the_locale();
    TextWriter& out = std_out();
    out.write(text_bytes(full_help_head));
    for (const Option& option : option_table())
        out.write(help_line(option));
    write_rest_of_full_help(out, run);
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
    return layout_of(*text == '\0' ? std::nullopt : std::optional(to_long32(text)));
}

bool is_option_name(const char* name)
{
    return option_named(name) != nullptr;
}

bool is_unix_conventions_option(const char* name)
{
    const Option* option = option_named(name);
    return option != nullptr && strcmp(option->name, "-u") == 0;
}

bool is_encoding_name(const char* text)
{
    return encoding_named(text).has_value();
}

void parse_option(RunOptions& run, const char* name, const OptionPlace& place)
{
    const Option* option = option_named(name);
    if (option == nullptr)
        reject_option(run, name, place);
    // The value as the row's kind reads it, once for every handler.
    OptionArgument value{.name = name,
        .place = &place,
        .text = name[1] == '\0' ? name + 1 : name + 2,
        .on = true,
        .number = std::nullopt};
    if (option->value == OptionValue::on_off)
        value.on = value.text[0] != '-';
    else if (option->value == OptionValue::number && value.text[0] != '\0')
        value.number = to_long32(value.text);
    option->act(run, value);
}
