#include "platform/messages.h"

#include <cstring>
#include <iconv.h>
#include <string>

#include <gtest/gtest.h>

namespace {

// The Shift_JIS bytes of UTF-8 text, by the C library's converter.
std::string to_shift_jis(const char* utf8)
{
    iconv_t cd = iconv_open("SHIFT_JIS", "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string sjis(strlen(utf8) * 2 + 1, '\0');
    char* in = const_cast<char*>(utf8);
    size_t in_left = strlen(utf8);
    char* to = sjis.data();
    size_t to_left = sjis.size();
    EXPECT_NE(iconv(cd, &in, &in_left, &to, &to_left), static_cast<size_t>(-1)) << utf8;
    iconv_close(cd);
    sjis.resize(sjis.size() - to_left);
    return sjis;
}

TEST(Messages, BothFormsOfEveryTextSayTheSame)
{
    const struct {
        const char* name;
        const Text& text;
    } texts[] = {
        {"usage_text", usage_text},
        {"msg_no_file", msg_no_file},
        {"msg_no_memory", msg_no_memory},
        {"msg_cannot_open", msg_cannot_open},
        {"msg_read_error", msg_read_error},
        {"msg_response_read_error", msg_response_read_error},
        {"msg_write_error", msg_write_error},
        {"name_standard_output", name_standard_output},
        {"msg_duplicate_word", msg_duplicate_word},
        {"msg_incorrect_option", msg_incorrect_option},
        {"msg_report_is_input", msg_report_is_input},
        {"msg_report_shared", msg_report_shared},
        {"msg_bad_threads", msg_bad_threads},
        {"msg_output_is_input", msg_output_is_input},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(to_shift_jis(t.text.utf8), t.text.shift_jis);
    }
}

}  // namespace
