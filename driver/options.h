// The options: a name that begins with "-" while names are search words.
// Each is a row of option_list.h, which the parser, the help and the
// tests read.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "driver/run_options.h"
#include "text/messages.h"

enum class OptionValue { none, on_off, text, number, whole_name };
enum class OptionCompletion { alone, on_off, layouts, file_name };
enum class OptionListed { in_usage, after_usage, full_help };

// Where an option stands, for the message that rejects it.
struct OptionPlace {
    // The config file that holds it, and its line there (from 1); null on
    // the command line and in a response file.
    const char* file = nullptr;
    unsigned long line = 0;
    // Called after the message that rejects the option, before the run
    // ends: a hint, under -u.
    std::function<void()> after_rejection = {};
};

// An option's value as its row's kind reads it, read once by the parser
// for every handler.
struct OptionArgument {
    const char* name;  // the whole name as given, for a message that rejects it
    const OptionPlace* place;  // where it stands, for that message too
    const char* text;  // the text after the letter (text; any kind has it)
    bool on = true;  // on_off: no "-" right after the letter
    // number: the text read as a 32-bit long conversion in base 10 reads
    // it (white space, a sign, the digits up to another byte, saturated);
    // unset when there is no text.
    std::optional<int32_t> number;
};

// One row of option_list.h.
struct Option {
    const char* name;  // "-x", or a whole name such as "--help"
    OptionValue value;
    // Acts on the record: what the option asks for, given its value.
    void (*act)(RunOptions& run, const OptionArgument& value);
    OptionCompletion completion;
    OptionListed listed;
    const char* synopsis;
    Message help;  // the help line, without the synopsis and the newline
};

// The rows of option_list.h, in its order.
std::span<const Option> option_table();

// Acts on run for one option name ("-" and its letter, then its value, or
// the whole names --help and --version); -? and a lone "-" show the usage,
// an unknown letter ends the run with a message.
void parse_option(RunOptions& run, const char* name, const OptionPlace& place = {});

// Whether name, an option, is -u.
bool is_unix_conventions_option(const char* name);

// Whether -e takes text as an encoding's name (UTF-8, SJIS, ASCII and
// their other spellings).
bool is_encoding_name(const char* text);

// Whether parse_option takes name as an option of the table rather than
// ending the run for it (name begins with "-").
bool is_option_name(const char* name);

// Writes the usage text and an empty line where the messages go; ends
// with status.
[[noreturn]] void show_usage(int status = 0);

// --help, on standard output, with the run's line ends; ends with status
// 0.  In the user's language (KOVRA_MESSAGES, else the locale) also
// without -u: the calls, every option of the table, the names that are no
// options, the environment and the config file.
// The config file's part tells what run's config lookup found.
[[noreturn]] void show_help(const RunOptions& run);

// The help's line for an option in the run's form: two blanks, the
// synopsis in a column of 10 (or on a line of its own when it is longer)
// and the help line.
std::string help_line(const Option& option);

// --version: "kovra" and the version of the build, on standard output;
// ends with status 0.
[[noreturn]] void show_version();

// The layout that -x gives for the text after the letter.
int16_t layout_number(const char* text);
