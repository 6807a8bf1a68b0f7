// The entry and the routing of names: the command line, options and
// response files fill the word index and the file list; then every file
// is scanned and the report is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scan/words.h"

// The whole run; returns the exit status (failures end the process).
int kovra_main(int argc, char** argv);

// Routes one name: "--" and "++" switch between file names and search
// words; while names are words, one beginning with "-" is an option.
void dispatch_name(const char* name);

// Writes the usage text and an empty line; ends with status 0.
[[noreturn]] void show_usage();

// Acts on one option name ("-" and its letter, then its value).
void parse_option(const char* name);

// The layout that -x gives for the text after the letter.
int16_t layout_number(const char* text);

// Reads the response file name and dispatches every name in it.
void read_response_file(const char* name);

// Calls found(name) for every name of one response-file line (without its
// newline), in order: runs of bytes above 0x20 between blank bytes.  A ";"
// that begins a name, or a NUL byte, ends the line.
template <typename F> void for_each_response_name(const char* line, size_t size, F found)
{
    const char* end = line + size;
    const char* p = line;
    for (;;) {
        p = skip_blanks(p, end);
        if (p == end || *p == '\0' || *p == ';')
            return;
        const char* start = p;
        while (p<end&& static_cast<unsigned char>(*p)> 0x20)
            p++;
        found(std::string_view(start, p - start));
    }
}
