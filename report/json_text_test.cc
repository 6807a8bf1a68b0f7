/*
 * Checks the JSON text functions in three ways: against a second, independently written UTF-8
 * rule, against fixed tables of bytes and their expected values, and by a round trip. Two small
 * helpers turn the functions under test into ones that return a string, and a third reads an
 * escaped JSON string back to bytes, so that a test can go from bytes to JSON and back. The tests
 * share no state, and the random one reports its seed when it fails. The last test calls the raw
 * pointer form itself, because only there can a write past the promised room be seen.
 */
#include "report/json_text.h"
#include "report/utf8_rule_for_tests.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

std::string json_value(const std::string& bytes)
{
    std::string to;
    append_json_value(to, bytes);
    return to;
}

// The string is sized beforehand to 4 characters for every 3 bytes begun, so 4 bytes give 4 * (6 /
// 3) = 8. The filler "?" is outside the base64 alphabet, so a position left unwritten shows in the
// result.
std::string base64(const std::string& bytes)
{
    std::string to(4 * ((bytes.size() + 2) / 3), '?');
    char* end = put_base64(to.data(), bytes);
    EXPECT_EQ(end, to.data() + to.size());
    return to;
}

// The bytes a JSON string stands for, for the escapes put_json_value
// writes; "?" for any other.
std::string unescaped(const std::string& json)
{
    // EXPECT rather than ASSERT, which needs a function returning void.
    EXPECT_GE(json.size(), 2u);
    EXPECT_EQ(json.front(), '"');
    EXPECT_EQ(json.back(), '"');
    std::string bytes;
    for (size_t i = 1; i + 1 < json.size(); i++) {
        if (json[i] != '\\') {
            bytes += json[i];
            continue;
        }
        const char e = json[++i];
        // The two strings run in parallel: the letter at an index of the first stands for the byte
        // at the same index of the second, as "n" at 4 for a newline.
        const std::string shorts = "\"\\bfnrt", meant = "\"\\\b\f\n\r\t";
        if (size_t at = shorts.find(e); at != std::string::npos) {
            bytes += meant[at];
        } else if (e == 'u') {
            // The four hex digits follow the "u"; i ends on the last of them and the loop's own
            // step moves past it.
            const unsigned code = std::stoul(json.substr(i + 1, 4), nullptr, 16);
            i += 4;
            if (code < 0x80) {
                bytes += static_cast<char>(code);
            } else {
                bytes += static_cast<char>(0xC0 | code >> 6);
                bytes += static_cast<char>(0x80 | (code & 0x3F));
            }
        } else {
            bytes += '?';
        }
    }
    return bytes;
}

TEST(JsonText, Utf8AgreesWithTheRuleOnEverySequenceOfUpToThreeBytes)
{
    std::string s;
    for (unsigned a = 0; a < 256; a++) {
        s.assign(1, static_cast<char>(a));
        ASSERT_EQ(is_utf8(s), utf8_by_the_rule(s)) << a;
        for (unsigned b = 0; b < 256; b++) {
            s.assign({static_cast<char>(a), static_cast<char>(b)});
            ASSERT_EQ(is_utf8(s), utf8_by_the_rule(s)) << a << " " << b;
            // The third byte matters only after a lead of three or four.
            if (a < 0xE0)
                continue;
            for (unsigned c = 0; c < 256; c++) {
                s.assign({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
                ASSERT_EQ(is_utf8(s), utf8_by_the_rule(s)) << a << " " << b << " " << c;
            }
        }
    }
}

TEST(JsonText, Utf8AgreesWithTheRuleOnFourByteSequencesAndRandomText)
{
    std::string s(4, '\0');
    // The second byte runs past both ends of the continuation range 80 to BF, because its limits
    // depend on the lead: F0 needs at least 90, F4 at most 8F. For the last two bytes the edges of
    // the range are enough.
    for (unsigned a = 0xF0; a < 0x100; a++)
        for (unsigned b = 0x70; b < 0xD0; b++)
            for (unsigned c : {0x7Fu, 0x80u, 0xBFu, 0xC0u})
                for (unsigned d : {0x7Fu, 0x80u, 0xBFu, 0xC0u}) {
                    s = {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c),
                        static_cast<char>(d)};
                    ASSERT_EQ(is_utf8(s), utf8_by_the_rule(s)) << a << " " << b;
                }
    const unsigned seed = std::random_device{}();
    // Puts the seed into the message of any failure below, so that a failing run can be repeated.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Mostly characters that are well-formed, so that a fault deep in a
    // long text shows too.
    const std::vector<std::string> pieces = {"a", "\x7f", "\xc3\xa9", "\xe3\x81\x82",
        "\xf0\x9f\x98\x80", "\xed\x9f\xbf", "\xef\xbf\xbf", "\xf4\x8f\xbf\xbf", "\xc2\x85", "\n",
        "\"", "\\"};
    for (int round = 0; round < 20000; round++) {
        s.clear();
        // From 0 to 11 pieces, so the empty text comes up too.
        const size_t count = random() % 12;
        for (size_t i = 0; i < count; i++) {
            if (random() % 16 == 0)
                s += static_cast<char>(random());
            else
                s += pieces[random() % pieces.size()];
        }
        ASSERT_EQ(is_utf8(s), utf8_by_the_rule(s)) << testing::PrintToString(s);
        // What is not UTF-8 becomes base64, and only that.
        ASSERT_EQ(json_value(s).rfind("{\"bytes\":", 0) == 0, !utf8_by_the_rule(s));
        // Only a string can be read back; the base64 object has no escapes to undo.
        if (utf8_by_the_rule(s)) {
            ASSERT_EQ(unescaped(json_value(s)), s);
        }
    }
}

// The case of three NULs needs the s suffix, without which the literal would end at the first NUL.
// FB FF reaches the last two characters of the alphabet: its bits split into 62, 63 and 60, hence
// "+/8=".
TEST(JsonText, Base64OfTheStandardsVectors)
{
    // RFC 4648, section 10, and every byte value.
    const std::vector<std::pair<std::string, std::string>> cases = {{"", ""}, {"f", "Zg=="},
        {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"}, {"\0\0\0"s, "AAAA"},
        {"\xfb\xff", "+/8="}};
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(base64(bytes), expected) << testing::PrintToString(bytes);
}

TEST(JsonText, StringsAndTheirEscapes)
{
    // The literals with "\x9f" before an "e" are split in two because a hex escape takes every hex
    // digit after it, and "e" is one.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", R"("")"},
        {"main", R"("main")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"back\\slash\\", R"("back\\slash\\")"},
        {"tab\there\nnew\rcr\bbs\fff", R"("tab\there\nnew\rcr\bbs\fff")"},
        {"nul\0byte"s, R"("nul\u0000byte")"},
        {"\x01\x1b\x1f\x7f", R"("\u0001\u001b\u001f\u007f")"},
        // C1 controls are escaped; U+00A0 and after are not.
        {"\xc2\x80\xc2\x9f\xc2\xa0", "\"\\u0080\\u009f\xc2\xa0\""},
        {"gr\xc3\xb6\xc3\x9f"
         "e \xe8\xa1\xa8 \xf0\x9f\x98\x80",
            "\"gr\xc3\xb6\xc3\x9f"
            "e \xe8\xa1\xa8 \xf0\x9f\x98\x80\""},
        // The separators of JavaScript are JSON as they are.
        {"\xe2\x80\xa8\xe2\x80\xa9", "\"\xe2\x80\xa8\xe2\x80\xa9\""},
        {"/", R"("/")"},
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(json_value(bytes), expected) << testing::PrintToString(bytes);
        EXPECT_EQ(unescaped(json_value(bytes)), bytes);
    }
}

TEST(JsonText, TextThatIsNoUtf8IsItsBytesInBase64)
{
    // In the first case the second byte is 5C, a backslash in ASCII, which must reach the base64
    // as it is and not be doubled.
    const std::vector<std::pair<std::string, std::string>> cases = {
        // Shift_JIS, Latin-1, a lone continuation byte, a cut sequence.
        {"\x95\x5c.c", R"({"bytes":"lVwuYw=="})"},
        {"caf\xe9", R"({"bytes":"Y2Fm6Q=="})"},
        {"\x80", R"({"bytes":"gA=="})"},
        {"ab\xe3\x81", R"({"bytes":"YWLjgQ=="})"},
        // Overlong forms, a surrogate, past U+10FFFF.
        {"\xc0\xaf", R"({"bytes":"wK8="})"},
        {"\xe0\x80\xaf", R"({"bytes":"4ICv"})"},
        {"\xed\xa0\x80", R"({"bytes":"7aCA"})"},
        {"\xf4\x90\x80\x80", R"({"bytes":"9JCAgA=="})"},
        // Found late, after escapes were written.
        {"\"\n\x01\\\xff", R"({"bytes":"IgoBXP8="})"},
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(json_value(bytes), expected) << testing::PrintToString(bytes);
}

TEST(JsonText, NoValueOutgrowsItsRoom)
{
    // The longest forms: a control byte is six, a C1 control three a byte,
    // and base64 of a byte that breaks the text at its end.
    const std::vector<std::string> worst = {
        std::string(1000, '\x01'), "\x01"s, ""s, "\xff"s, std::string(999, '\x01') + "\xff", [] {
            std::string s;
            for (int i = 0; i < 300; i++)
                s += "\xc2\x85";
            return s;
        }()};
    for (const std::string& bytes : worst) {
        // The 16 "#" past the room are a guard: the returned end alone would not show a stray
        // write beyond it. For 1000 control bytes the value takes 6002 bytes of a room of 6012;
        // for the single FF it takes 16 of 18.
        std::string to(json_value_room(bytes.size()) + 16, '#');
        char* end = put_json_value(to.data(), bytes);
        EXPECT_LE(static_cast<size_t>(end - to.data()), json_value_room(bytes.size()));
        EXPECT_EQ(to.substr(json_value_room(bytes.size())), std::string(16, '#'));
    }
}

}  // namespace
