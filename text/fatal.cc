#include "text/fatal.h"

#include <cerrno>
#include <new>
#include <unistd.h>

#include "base/allocation.h"
#include "base/failure.h"
#include "text/format.h"
#include "text/messages.h"
#include "text/std_out.h"
#include "text/textio.h"

int failure_status()
{
    return unix_conventions() ? 2 : 1;
}

void fatal_exit(int status)
{
    run_exit_cleanup();
    std_out().flush();
    std_err().flush();
    _exit(status);
}

namespace {

[[noreturn]] void report_no_memory()
{
    message(msg_no_memory);
    fatal_exit(failure_status());
}

// What a write error calls the stream: a standard stream by its name in
// the run's message form, any other by the file name it was given.
std::string_view name_of(const TextWriter& stream)
{
    if (&stream == &std_out())
        return text_bytes(name_standard_output);
    if (&stream == &std_err())
        return text_bytes(name_standard_error);
    return stream.name();
}

[[noreturn]] void report_write_failure(const TextWriter& stream)
{
    // A second failure while reporting the first (standard error gone as
    // well) must not loop.
    static bool reporting = false;
    if (reporting) {
        run_exit_cleanup();
        _exit(failure_status());
    }
    reporting = true;
    const int error = errno;
    // A failed stream writes nothing more, so the message goes to standard
    // error too when standard output is where it went.
    message_failed_call(name_of(stream), error, msg_write_error, {name_of(stream)});
    if (&stream == &std_out() && &message_out() == &std_out()) {
        print(std_err(), msg_write_error, {name_of(stream)});
        std_err().flush();
    }
    fatal_exit(failure_status());
}

// Called right after the failed call, so errno still tells its reason.
[[noreturn]] void report_cannot_open(std::string_view name)
{
    message_failed_call(name, errno, msg_cannot_open, {name});
    fatal_exit(failure_status());
}

}  // namespace

void install_failure_handlers()
{
    set_out_of_memory_handler(report_no_memory);
    set_write_failure_handler(report_write_failure);
    set_cannot_open_handler(report_cannot_open);
    std::set_new_handler(new_handler_for_out_of_memory);
}
