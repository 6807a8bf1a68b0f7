// A build step: writes the Shift_JIS form of every option's help line, in
// the order of option_list.h, as C string literals for options.cc to
// include, so that no Shift_JIS byte of an option is typed by hand.
//
// Usage: option_help_gen OUTPUT
#include <cctype>
#include <cstdio>
#include <string>

#include "text/shift_jis_for_tests.h"

namespace {

// The bytes as one C string literal: ASCII as it is but for the quote and
// the backslash; every other byte as a hex escape, and the literal broken
// after an escape that a hex digit follows.
std::string literal(const std::string& bytes)
{
    std::string out = "\"";
    bool after_escape = false;
    for (unsigned char c : bytes) {
        if (c >= 0x80 || c == '\\' || c == '"' || c < 0x20) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
            after_escape = true;
            continue;
        }
        if (after_escape && isxdigit(c))
            out += "\" \"";
        out += static_cast<char>(c);
        after_escape = false;
    }
    return out + "\"";
}

const char* const utf8_lines[] = {
#define KOVRA_OPTION(name, value, handler, completion, listed, synopsis, utf8, english) utf8,
#include "driver/option_list.h"
#undef KOVRA_OPTION
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: option_help_gen OUTPUT\n");
        return 2;
    }
    std::string text = "// Made by option_help_gen from driver/option_list.h: the Shift_JIS\n"
                       "// help line of every option, in the list's order.\n";
    try {
        for (const char* line : utf8_lines)
            text += literal(to_shift_jis(line)) + ",\n";
    } catch (const std::exception& e) {
        fprintf(stderr, "option_help_gen: %s\n", e.what());
        return 1;
    }
    FILE* out = fopen(argv[1], "w");
    if (out == nullptr || fputs(text.c_str(), out) == EOF || fclose(out) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
