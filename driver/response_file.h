// Response files: "@NAME" reads more names from the file NAME, line by
// line, as if they stood on the command line there.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

// Reads the response file name and hands every name in it, NUL-terminated,
// to take_name, in order; the text stays valid only during the call.  A
// file that cannot be opened or read ends the run with a message.
void read_response_file(const char* name, const std::function<void(const char* name)>& take_name);

// Calls found(name) for every name of one response-file line (without its
// newline), in order: runs of bytes above 0x20 between blank bytes (0x00
// to 0x20, NUL too, so that a list of NUL-ended names reads whole).  A ";"
// that begins a name ends the line.
template <typename F> void for_each_response_name(const char* line, size_t size, F found)
{
    auto byte = [](const char* p) { return static_cast<unsigned char>(*p); };
    const char* end = line + size;
    const char* p = line;
    for (;;) {
        while (p < end && byte(p) <= 0x20)
            p++;
        if (p == end || *p == ';')
            return;
        const char* start = p;
        while (p < end && byte(p) > 0x20)
            p++;
        found(std::string_view(start, p - start));
    }
}
