#include "platform/std_out.h"

#include <unistd.h>

#include "platform/messages.h"
#include "platform/textio.h"

TextWriter& std_out()
{
    // Built without allocating, because running out of memory prints
    // through it, also while the first call is still building it.
    static char buffer[8192];
    static TextWriter stream(
        STDOUT_FILENO, text_bytes(name_standard_output), buffer, sizeof buffer);
    return stream;
}
