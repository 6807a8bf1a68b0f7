// Every text the tool writes, as the exact Shift_JIS bytes it writes them
// in.  The Japanese texts are spelled out as byte escapes because a raw
// Shift_JIS literal would break: the second byte of some characters is
// 0x5C, a backslash (the usage text holds one, in 表).  The UTF-8 form of
// each text stands in messages.cc beside its bytes.
#pragma once

extern const char usage_text[];
extern const char msg_no_file[];
extern const char msg_no_memory[];
extern const char msg_cannot_open[];
extern const char msg_read_error[];
extern const char msg_response_read_error[];
extern const char msg_write_error[];
extern const char name_standard_output[];
extern const char msg_duplicate_word[];
extern const char msg_incorrect_option[];
extern const char msg_report_is_input[];
extern const char msg_report_shared[];
extern const char msg_bad_threads[];
extern const char msg_output_is_input[];  // -o names one of the inputs

// The report formats.  Lines that end in a line's text end in "\n" too,
// since the text is kept without its newline.
extern const char fmt_progress[];  // a file about to be scanned
extern const char fmt_word[];  // layout 0: a search word
extern const char fmt_grouped_ref[];  // layout 0: a reference (width, file, line)
extern const char fmt_grouped_ref_line[];  // layout 0 with -m: ... and the line's text
extern const char fmt_pair[];  // layout 2: file and word
extern const char fmt_flat_ref[];  // flat layouts: file, line, word
extern const char fmt_flat_ref_line[];  // flat layouts with -m: ... and the line's text
extern const char fmt_line[];  // a text, then a newline: -n words, layout 3 names, the usage
extern const char fmt_file_word[];  // layouts 3 and 4: a word found in the file
