#include "driver/response_file.h"

#include <cerrno>
#include <memory>
#include <string>
#include <unistd.h>

#include "files/descriptors.h"
#include "text/fatal.h"
#include "text/format.h"
#include "text/messages.h"
#include "text/textio.h"

namespace {

[[noreturn]] void read_failed(const char* name, unsigned long count, int error)
{
    message_failed_call(name, error, msg_response_read_error, {name, count});
    fatal_exit(failure_status());
}

// Calls take_line(line, number) for every line of the text file fd;
// a failed read is reported with the lines read before it.
template <typename F> void for_each_line(const char* name, int fd, F take_line)
{
    TextReader in(fd);
    unsigned long lines = 0;
    TextLine line;
    TextReader::Result result;
    while ((result = in.next_line(line)) == TextReader::LINE)
        take_line(line, ++lines);
    if (result == TextReader::ERROR)
        read_failed(name, lines, in.error());
}

// Names are handed on NUL-terminated, one at a time, in token, with the
// number of their line; whatever keeps a name makes its own copy.
void read_lines(const char* name, int fd,
    const std::function<void(const char* name, unsigned long line)>& take_name)
{
    std::string token;
    for_each_line(name, fd, [&](const TextLine& line, unsigned long number) {
        for_each_response_name(line.data, line.size, [&](std::string_view each) {
            token.assign(each);
            take_name(token.c_str(), number);
        });
    });
}

// Every line a name; empty lines are left out.
void read_whole_lines(
    const char* name, int fd, const std::function<void(const char* name)>& take_name)
{
    std::string token;
    for_each_line(name, fd, [&](const TextLine& line, unsigned long) {
        if (line.size == 0)
            return;
        token.assign(line.data, line.size);
        take_name(token.c_str());
    });
}

// Read as bytes: no CR is dropped and a Ctrl-Z ends nothing.  A failed
// read counts the names ended before it, as the text form counts lines.
void read_nul_separated(
    const char* name, int fd, const std::function<void(const char* name)>& take_name)
{
    constexpr size_t read_size = 64 * 1024;
    std::unique_ptr<char[]> buffer(new char[read_size]);
    NulSeparatedNames names;
    std::string token;
    auto take = [&](std::string_view each) {
        token.assign(each);
        take_name(token.c_str());
    };
    for (;;) {
        ssize_t got = read(fd, buffer.get(), read_size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            int error = errno;
            close(fd);
            read_failed(name, names.ended(), error);
        }
        if (got == 0)
            break;
        names.take(std::string_view(buffer.get(), got), take);
    }
    close(fd);
    names.finish(take);
}

}  // namespace

void read_response_file(
    const char* name, ListFormat format, const std::function<void(const char* name)>& take_name)
{
    int fd = must_open_to_read(name);
    if (format == ListFormat::text)
        read_lines(name, fd, [&](const char* each, unsigned long) { take_name(each); });
    else if (format == ListFormat::whole_lines)
        read_whole_lines(name, fd, take_name);
    else
        read_nul_separated(name, fd, take_name);
}

void read_response_lines(
    const char* name, const std::function<void(const char* name, unsigned long line)>& take_name)
{
    read_lines(name, must_open_to_read(name), take_name);
}

void read_response_lines(const char* name, int fd,
    const std::function<void(const char* name, unsigned long line)>& take_name)
{
    read_lines(name, fd, take_name);
}
