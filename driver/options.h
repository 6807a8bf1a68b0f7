// The options: a name that begins with "-" while names are search words.
#pragma once

#include <cstdint>

// Acts on one option name ("-" and its letter, then its value); -? and a
// lone "-" show the usage, an unknown letter ends the run with a message.
void parse_option(const char* name);

// Writes the usage text and an empty line; ends with status 0.
[[noreturn]] void show_usage();

// The layout that -x gives for the text after the letter.
int16_t layout_number(const char* text);
