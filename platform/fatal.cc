#include "platform/fatal.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

#include "platform/format.h"
#include "platform/messages.h"
#include "platform/textio.h"

TextWriter& std_out()
{
    static TextWriter stream(STDOUT_FILENO, name_standard_output);
    return stream;
}

void fatal_exit(int status)
{
    std_out().flush();
    _exit(status);
}

void out_of_memory()
{
    message(msg_no_memory);
    fatal_exit(1);
}

void install_memory_handler()
{
    std::set_new_handler([] { out_of_memory(); });
}

void* must_malloc(size_t size)
{
    void* p = malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        out_of_memory();
    return p;
}

void* must_calloc(size_t count, size_t size)
{
    void* p = calloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
    if (p == nullptr)
        out_of_memory();
    return p;
}

void* must_realloc(void* old, size_t size)
{
    void* p = realloc(old, size == 0 ? 1 : size);
    if (p == nullptr)
        out_of_memory();
    return p;
}

char* must_strdup(const char* text)
{
    size_t size = strlen(text) + 1;
    return static_cast<char*>(memcpy(must_malloc(size), text, size));
}

int must_fopen(const char* name, const char* mode)
{
    int flags = mode[0] == 'r' ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
    int fd = open(name, flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        message(msg_cannot_open, {name});
        fatal_exit(1);
    }
    return fd;
}

void write_failed(const TextWriter& stream)
{
    // A second failure while reporting the first (standard error gone as
    // well) must not loop.
    static bool reporting = false;
    if (reporting)
        _exit(1);
    reporting = true;
    message(msg_write_error, {stream.name()});
    if (&stream == &std_out()) {
        TextWriter err(STDERR_FILENO, stream.name(), 512);
        print(err, msg_write_error, {stream.name()});
        err.flush();
    }
    fatal_exit(1);
}
