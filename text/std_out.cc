#include "text/std_out.h"

#include <atomic>
#include <unistd.h>

#include "text/textio.h"

namespace {

// Where the messages go and in what form, one bit each: standard error
// (-u, -j), and the Unix form (-u).
constexpr unsigned on_standard_error = 1, unix_form = 2;
std::atomic<unsigned> message_streams{0};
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
    return message_streams.load(std::memory_order_relaxed) & on_standard_error ? std_err()
                                                                              : std_out();
}

void use_unix_streams()
{
    std_out().set_line_end("\n");
    std_err().set_line_end("\n");
    // Messages and progress lines show as they happen.
    std_err().set_line_flush(true);
    message_streams.store(on_standard_error | unix_form, std::memory_order_relaxed);
}

void keep_standard_output_for_the_report(bool keep)
{
    const unsigned streams = message_streams.load(std::memory_order_relaxed);
    if (streams & unix_form)
        return;
    if (keep)
        std_err().set_line_flush(true);
    message_streams.store(keep ? on_standard_error : 0, std::memory_order_relaxed);
}

bool unix_conventions()
{
    return message_streams.load(std::memory_order_relaxed) & unix_form;
}
