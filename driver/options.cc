#include "driver/options.h"

#include <algorithm>
#include <cstring>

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

}  // namespace

void show_usage()
{
    // The text ends in a newline, and one more follows it.
    message(fmt_line, {text_bytes(usage_text)});
    fatal_exit(0);
}

void show_help()
{
    std_out().write(text_bytes(usage_text));
    std_out().write(text_bytes(help_text));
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
    if (strcmp(name, "--help") == 0)
        show_help();
    if (strcmp(name, "--version") == 0)
        show_version();
    char letter = upper(name[1]);
    const char* rest = letter == '\0' ? name + 1 : name + 2;
    switch (letter) {
    case '\0':
    case '?':
        show_usage();
    case '0':
        opt_nul_lists = rest[0] != '-';
        break;
    case 'G':
        // A layout of its own, in the flat layout's order.
        opt_layout = 1;
        opt_editor_lines = 1;
        break;
    case 'M':
        opt_keep_lines = rest[0] != '-';
        break;
    case 'N':
        opt_names_only = 1;
        break;
    case 'O':
        output_name = rest;
        break;
    case 'Q':
        opt_quiet = 1;
        break;
    case 'R':
        // A value of "-" alone turns the walk off; any other is patterns.
        opt_walk = strcmp(rest, "-") != 0;
        walk_patterns = opt_walk ? rest : "";
        break;
    case 'U':
        // From here on: what was written before stays as it was.
        opt_unix = 1;
        use_unix_streams();
        follow_the_locale();
        break;
    case 'V':
        opt_verbose = rest[0] != '-';
        break;
    case 'X':
        opt_layout = layout_number(rest);
        opt_editor_lines = 0;
        break;
    default:
        message(msg_incorrect_option, {name});
        fatal_exit(failure_status());
    }
}
