/*
 * Defines the tool's texts by expanding message_list.h, and settles once per run which of their
 * two encodings text_bytes returns.
 */
#include "platform/messages.h"

#include <cstdlib>
#include <cstring>

const char* text_bytes(const Message& message)
{
    // Read once: every text of a run is in the same encoding.
    static const bool utf8 = [] {
        // The match is exact: unset, empty or "utf-8" all select Shift_JIS.
        const char* setting = getenv("KOVRA_MESSAGES");
        return setting != nullptr && strcmp(setting, "UTF-8") == 0;
    }();
    return utf8 ? message.utf8 : message.shift_jis;
}

#define KOVRA_MESSAGE(name, shift_jis, utf8) extern const Message name = {shift_jis, utf8};
#include "platform/message_list.h"
#undef KOVRA_MESSAGE

extern const char fmt_progress[] = "[%s]\n";
extern const char fmt_word[] = "; %s\n";
// The * takes the width from an int argument before the name: width 8, "a.c" and 12 give a tab,
// "a.c" with 5 spaces, a tab and "    12".
extern const char fmt_grouped_ref[] = "\t%-*s\t%6ld\n";
extern const char fmt_grouped_ref_line[] = "\t%-*s\t%6ld : %s\n";
extern const char fmt_pair[] = "%-*s : %s\n";
extern const char fmt_flat_ref[] = "%-*s\t%6ld : %s\n";
extern const char fmt_flat_ref_line[] = "%-*s\t%6ld [%s] : %s\n";
extern const char fmt_line[] = "%s\n";
extern const char fmt_file_word[] = "\t%s\n";
