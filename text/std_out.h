// Standard output and standard error as text-mode streams, and the stream
// that the messages (progress lines and the usage text included) go to:
// standard output, where the report goes too without -o, or with -u
// (and -j) standard error.
#pragma once

class TextWriter;

// Their first buffers are static, so they can be built and written to
// when memory has run out.
TextWriter& std_out();
TextWriter& std_err();

// Where messages go.  A line drawn on the terminal (the progress line of
// -u) is erased first.
TextWriter& message_out();

// What erases that line, erase(context), set while it is shown; null when
// none is.  Called on the thread that writes messages.
void set_terminal_line_eraser(void (*erase)(void* context), void* context);

// -u: from now on LF line ends on both streams, and messages on standard
// error, flushed after every line.
void use_unix_streams();

// -j, -j-: from now on, messages on standard error (flushed after every
// line) or on standard output again, in the form they have; after -u they
// stay on standard error.
void keep_standard_output_for_the_report(bool keep);

// Whether -u was read: the messages take their Unix form and a failure
// ends with status 2 (fatal.h).
bool unix_conventions();
