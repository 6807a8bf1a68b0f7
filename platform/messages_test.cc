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
        const Message& message;
    } texts[] = {
#define KOVRA_MESSAGE(name, shift_jis, utf8) {#name, name},
#include "platform/message_list.h"
#undef KOVRA_MESSAGE
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(to_shift_jis(t.message.utf8), t.message.shift_jis);
    }
}

}  // namespace
