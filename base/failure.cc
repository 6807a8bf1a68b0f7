#include "base/failure.h"

#include <atomic>
#include <unistd.h>

namespace {

// What ends a run from below the messages: the cleanup every ending runs
// first (read by a signal handler too, so atomic), and the handler that
// prints the open failure's message; installed at start.
struct EndingHandlers {
    std::atomic<void (*)()> exit_cleanup{nullptr};
    void (*cannot_open)(std::string_view name) = nullptr;
} ending;

}  // namespace

void set_exit_cleanup(void (*cleanup)())
{
    ending.exit_cleanup.store(cleanup);
}

void run_exit_cleanup()
{
    if (void (*cleanup)() = ending.exit_cleanup.load())
        cleanup();
}

void cannot_open(std::string_view name)
{
    if (ending.cannot_open != nullptr)
        ending.cannot_open(name);
    run_exit_cleanup();
    _exit(1);
}

void set_cannot_open_handler(void (*handler)(std::string_view name))
{
    ending.cannot_open = handler;
}
