// The options: a name that begins with "-" while names are search words.
#pragma once

#include <cstdint>

// Acts on one option name ("-" and its letter, then its value, or the
// whole names --help and --version); -? and a lone "-" show the usage, an
// unknown letter ends the run with a message.
void parse_option(const char* name);

// Writes the usage text and an empty line where the messages go; ends
// with status 0.
[[noreturn]] void show_usage();

// --help: the usage text, the options it leaves out and a pointer to the
// manual page, on standard output; ends with status 0.
[[noreturn]] void show_help();

// --version: "kovra" and the version of the build, on standard output;
// ends with status 0.
[[noreturn]] void show_version();

// The layout that -x gives for the text after the letter.
int16_t layout_number(const char* text);
