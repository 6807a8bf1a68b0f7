#include "text/std_out.h"

#include <atomic>
#include <unistd.h>

#include "text/textio.h"

namespace {

// Where the messages go and in what form, one bit each: standard error
// (-u, -j), and the Unix form (-u).
constexpr unsigned on_standard_error = 1, unix_form = 2;

// The standard streams of the process and where its messages go: one
// object, built on first use without allocating, because running out of
// memory prints through it, also while the first call is still building
// it.  The names are short enough to allocate nothing; a write error
// names the standard streams in the run's message form instead
// (fatal.cc).
struct StandardStreams {
    char out_buffer[8192];
    char err_buffer[4096];
    TextWriter out{STDOUT_FILENO, "stdout", out_buffer, sizeof out_buffer};
    TextWriter err{STDERR_FILENO, "stderr", err_buffer, sizeof err_buffer};
    std::atomic<unsigned> message_streams{0};
    // What erases the line drawn on the terminal, and what it is handed.
    void (*erase_line)(void* context) = nullptr;
    void* erased = nullptr;
};

StandardStreams& standard_streams()
{
    static StandardStreams streams;
    return streams;
}

}  // namespace

TextWriter& std_out()
{
    return standard_streams().out;
}

TextWriter& std_err()
{
    return standard_streams().err;
}

void set_terminal_line_eraser(void (*erase)(void* context), void* context)
{
    standard_streams().erase_line = erase;
    standard_streams().erased = context;
}

TextWriter& message_out()
{
    StandardStreams& streams = standard_streams();
    if (streams.erase_line != nullptr)
        streams.erase_line(streams.erased);
    return streams.message_streams.load(std::memory_order_relaxed) & on_standard_error ? std_err()
                                                                              : std_out();
}

void use_unix_streams()
{
    std_out().set_line_end("\n");
    std_err().set_line_end("\n");
    // Messages and progress lines show as they happen.
    std_err().set_line_flush(true);
    standard_streams().message_streams.store(
        on_standard_error | unix_form, std::memory_order_relaxed);
}

void keep_standard_output_for_the_report(bool keep)
{
    std::atomic<unsigned>& message_streams = standard_streams().message_streams;
    if (message_streams.load(std::memory_order_relaxed) & unix_form)
        return;
    if (keep)
        std_err().set_line_flush(true);
    message_streams.store(keep ? on_standard_error : 0, std::memory_order_relaxed);
}

bool unix_conventions()
{
    return standard_streams().message_streams.load(std::memory_order_relaxed) & unix_form;
}
