/*
 * Converts the UTF-8 form of each listed message to Shift_JIS and expects the stored Shift_JIS
 * form.
 */
#include "platform/messages.h"

#include <gtest/gtest.h>

#include "platform/shift_jis_for_tests.h"

namespace {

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
        // Names the message in a failure, since all share one check.
        SCOPED_TRACE(t.name);
        EXPECT_EQ(to_shift_jis(t.message.utf8), t.message.shift_jis);
    }
}

}  // namespace
