/*
 * Ends the run on a failure: the handlers installed here print a message and go through
 * fatal_exit, which leaves by _exit, so no atexit handlers or static destructors run.
 */
#include "platform/fatal.h"

#include <atomic>
#include <new>
#include <unistd.h>

#include "platform/allocation.h"
#include "platform/format.h"
#include "platform/messages.h"
#include "platform/std_out.h"
#include "platform/textio.h"

namespace {

std::atomic<void (*)()> exit_cleanup{nullptr};

void run_exit_cleanup()
{
    if (void (*cleanup)() = exit_cleanup.load())
        cleanup();
}

}  // namespace

void set_exit_cleanup(void (*cleanup)())
{
    exit_cleanup.store(cleanup);
}

void fatal_exit(int status)
{
    // Runs again when the flush below fails and that failure is reported in turn, so the cleanup
    // must bear being called twice.
    run_exit_cleanup();
    std_out().flush();
    _exit(status);
}

namespace {

[[noreturn]] void report_no_memory()
{
    message(msg_no_memory);
    fatal_exit(1);
}

[[noreturn]] void report_write_failure(const TextWriter& stream)
{
    // A second failure while reporting the first (standard error gone as
    // well) must not loop.
    static bool reporting = false;
    if (reporting) {
        run_exit_cleanup();
        _exit(1);
    }
    reporting = true;
    message(msg_write_error, {stream.name()});
    // The message above went to the very stream that failed, so it is repeated on standard error
    // through a writer of its own.
    if (&stream == &std_out()) {
        TextWriter err(STDERR_FILENO, stream.name(), 512);
        print(err, msg_write_error, {stream.name()});
        err.flush();
    }
    fatal_exit(1);
}

}  // namespace

void install_failure_handlers()
{
    set_out_of_memory_handler(report_no_memory);
    set_write_failure_handler(report_write_failure);
    std::set_new_handler(new_handler_for_out_of_memory);
}
