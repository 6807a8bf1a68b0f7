// Every text the tool writes.  The tool's own texts (the messages and the
// usage text) stand in one list, message_list.h, in both encodings: the
// Shift_JIS bytes written by default, and the UTF-8 form written instead
// when the environment variable KOVRA_MESSAGES is "UTF-8".
// messages_test.cc checks that the two forms of every text say the same.
//
// The report formats have no text of their own and one form only: file
// names, words and lines are written as they were read, never converted.
#pragma once

// One of the tool's own texts, in its two encodings.
struct Message {
    const char* shift_jis;
    const char* utf8;
};

// The form of message that this run writes.
const char* text_bytes(const Message& message);

#define KOVRA_MESSAGE(name, shift_jis, utf8) extern const Message name;
#include "platform/message_list.h"
#undef KOVRA_MESSAGE

// The report formats.  Lines that end in a line's text end in "\n" too,
// since the text is kept without its newline.  The reference lines
// (fmt_grouped_ref to fmt_flat_ref_line) are written by hand for speed;
// these are what a test holds them to.
extern const char fmt_progress[];  // a file about to be scanned
extern const char fmt_word[];  // layout 0: a search word
extern const char fmt_grouped_ref[];  // layout 0: a reference (width, file, line)
extern const char fmt_grouped_ref_line[];  // layout 0 with -m: ... and the line's text
extern const char fmt_pair[];  // layout 2: file and word
extern const char fmt_flat_ref[];  // flat layouts: file, line, word
extern const char fmt_flat_ref_line[];  // flat layouts with -m: ... and the line's text
extern const char fmt_line[];  // a text, then a newline: -n words, layout 3 names, the usage
extern const char fmt_file_word[];  // layouts 3 and 4: a word found in the file
