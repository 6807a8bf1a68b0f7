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
