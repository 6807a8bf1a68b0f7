// Every text the tool writes.  The tool's own texts (the messages and the
// usage text) stand in one list, message_list.h, in three forms: the
// Japanese text in Shift_JIS, written by default, the same in UTF-8, and
// an English text.  A run writes one form, chosen by the environment
// variable KOVRA_MESSAGES or, with -u, by the locale.  messages_test.cc
// checks that the two Japanese forms say the same and that every form
// takes the same arguments.
//
// The report formats have no text of their own and one form only: file
// names, words and lines are written as they were read, never converted.
#pragma once

#include <optional>
#include <string_view>

// One of the tool's own texts, in its three forms.
struct Message {
    const char* shift_jis;
    const char* utf8;
    const char* english;
};

enum class MessageForm { shift_jis, utf8, english };

// The form of message that this run writes.
const char* text_bytes(const Message& message);

// Every text from now on in form; Shift_JIS until a form is set.
void set_message_form(MessageForm form);

// The form a value of KOVRA_MESSAGES names: Shift_JIS or SJIS, UTF-8, and
// English or en, in any case and with or without hyphens and underscores
// (utf8, Utf_8); none for any other value.
std::optional<MessageForm> message_form_named(std::string_view value);

// The form a locale's language asks for, as GNU programs take it: the
// first of LC_ALL, LC_MESSAGES and LANG that is set and not empty gives
// Japanese (in UTF-8) when it is a "ja" locale, else English; English
// when none is set.
MessageForm message_form_of_locale();

// Reads KOVRA_MESSAGES and sets the form it names; unset or empty keeps
// Shift_JIS.  False, with Shift_JIS kept, when it names no form.
bool read_message_setting();

// For -u: the locale's form, unless KOVRA_MESSAGES named one.
void follow_the_locale();

#define KOVRA_MESSAGE(name, shift_jis, utf8, english) extern const Message name;
#include "text/message_list.h"
#undef KOVRA_MESSAGE

// The report formats.  Lines that end in a line's text end in "\n" too,
// since the text is kept without its newline.  The reference lines
// (fmt_grouped_ref to fmt_editor_ref_line) are written by hand for speed;
// these are what a test holds them to.
extern const char fmt_progress[];  // a file about to be scanned
extern const char fmt_word[];  // layout 0: a search word
extern const char fmt_grouped_ref[];  // layout 0: a reference (width, file, line)
extern const char fmt_grouped_ref_line[];  // layout 0 with -m: ... and the line's text
extern const char fmt_pair[];  // layout 2: file and word
extern const char fmt_flat_ref[];  // flat layouts: file, line, word
extern const char fmt_flat_ref_line[];  // flat layouts with -m: ... and the line's text
extern const char fmt_editor_ref[];  // -g: file, line, column, word
extern const char fmt_editor_ref_line[];  // -g with -m: ... and the line's text
extern const char fmt_line[];  // a text, then a newline: -n words, layout 3 names, the usage
extern const char fmt_count[];  // -c: a word, its places and its files
extern const char fmt_count_definitions[];  // -c with -t: ... and its definitions
extern const char fmt_file_word[];  // layouts 3 and 4: a word found in the file
extern const char fmt_file_word_defined[];  // the same with -t, defined in the file
extern const char fmt_version[];  // --version: the version number
