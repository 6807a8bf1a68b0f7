#include "text/std_out.h"

#include <atomic>
#include <unistd.h>

#include "text/textio.h"

namespace {

std::atomic<bool> messages_on_standard_error{false};
void (*terminal_line_eraser)() = nullptr;

}  // namespace

// Built without allocating, because running out of memory prints through
// them, also while the first call is still building one.  The names are
// short enough to allocate nothing; a write error names the standard
// streams in the run's message form instead (fatal.cc).
TextWriter& std_out()
{
    static char buffer[8192];
    static TextWriter stream(STDOUT_FILENO, "stdout", buffer, sizeof buffer);
    return stream;
}

TextWriter& std_err()
{
    static char buffer[4096];
    static TextWriter stream(STDERR_FILENO, "stderr", buffer, sizeof buffer);
    return stream;
}

void set_terminal_line_eraser(void (*erase)())
{
    terminal_line_eraser = erase;
}

TextWriter& message_out()
{
    if (terminal_line_eraser != nullptr)
        terminal_line_eraser();
    return messages_on_standard_error.load(std::memory_order_relaxed) ? std_err() : std_out();
}

void use_unix_streams()
{
    std_out().set_line_end("\n");
    std_err().set_line_end("\n");
    // Messages and progress lines show as they happen.
    std_err().set_line_flush(true);
    messages_on_standard_error.store(true, std::memory_order_relaxed);
}

bool unix_conventions()
{
    return messages_on_standard_error.load(std::memory_order_relaxed);
}
