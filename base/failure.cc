/*
 * Keeps two replaceable hooks, and on a file that cannot be opened runs the handler, then the
 * cleanup, then exits with status 1.
 */
#include "base/failure.h"

#include <atomic>
#include <unistd.h>

namespace {

std::atomic<void (*)()> exit_cleanup{nullptr};
void (*cannot_open_handler)(std::string_view name) = nullptr;

}  // namespace

void set_exit_cleanup(void (*cleanup)())
{
    exit_cleanup.store(cleanup);
}

void run_exit_cleanup()
{
    // Loaded once, so the pointer tested is the one called.
    if (void (*cleanup)() = exit_cleanup.load())
        cleanup();
}

void cannot_open(std::string_view name)
{
    if (cannot_open_handler != nullptr)
        cannot_open_handler(name);
    run_exit_cleanup();
    _exit(1);
}

void set_cannot_open_handler(void (*handler)(std::string_view name))
{
    cannot_open_handler = handler;
}
