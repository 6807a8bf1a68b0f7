// Response files: "@NAME" reads more names from the file NAME, as if they
// stood on the command line there: by default a text of lines, after -0 a
// list of NUL-separated names.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// How a response file holds its names.
enum class ListFormat {
    text,  // DOS text: blank-separated names in lines, ";" comments
    nul_separated,  // names ended by NUL bytes, as find -print0 writes them
    // DOS text, every line but an empty one a name whatever it holds
    // (blanks, ";"), as grep -f reads its patterns: a word list of -f.
    whole_lines,
};

// Reads the response file name and hands every name in it, NUL-terminated,
// to take_name, in order; the text stays valid only during the call.  A
// file that cannot be opened or read ends the run with a message.
void read_response_file(
    const char* name, ListFormat format, const std::function<void(const char* name)>& take_name);

// The same for a text response file, each name with the number of its
// line, from 1.
void read_response_lines(
    const char* name, const std::function<void(const char* name, unsigned long line)>& take_name);
// The same for the file name already open as fd, which it closes.
void read_response_lines(const char* name, int fd,
    const std::function<void(const char* name, unsigned long line)>& take_name);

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

// The names of a NUL-separated list, read in reads of any size: every
// byte but NUL belongs to a name (blanks, ";", CR, newlines and Ctrl-Z
// too), and empty names (two NULs in a row, a NUL at the start) are left
// out.  The last name needs no NUL after it.
class NulSeparatedNames {
public:
    // Calls found(name) for every name that a NUL of bytes ends, in order.
    template <typename F> void take(std::string_view bytes, F found)
    {
        for (size_t nul; (nul = bytes.find('\0')) != std::string_view::npos;) {
            nuls_++;
            if (!partial_.empty()) {
                partial_.append(bytes.substr(0, nul));
                found(std::string_view(partial_));
                partial_.clear();
            } else if (nul > 0) {
                found(bytes.substr(0, nul));
            }
            bytes.remove_prefix(nul + 1);
        }
        partial_.append(bytes);
    }

    // Calls found(name) for the name after the last NUL, if there is one.
    template <typename F> void finish(F found)
    {
        if (!partial_.empty())
            found(std::string_view(partial_));
        partial_.clear();
    }

    // The NUL bytes taken so far: the names ended, empty ones included.
    unsigned long ended() const { return nuls_; }

private:
    std::string partial_;  // the start of a name that the next bytes goes on with
    unsigned long nuls_ = 0;
};
