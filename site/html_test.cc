/*
 * Checks the escaping from three sides: a table of inputs with the exact page text expected, a
 * sweep over all 256 byte values in both character sets, and a table of sequence lengths around
 * the limits of UTF-8. The tables pin down exact results, while the sweep asks only for properties
 * that must hold whatever the byte is.
 */
#include "site/html.h"

#include <gtest/gtest.h>

namespace {

// The views point at string literals, which outlive the table. An input holding a NUL needs its
// length given, since a view made from a plain literal ends at the first NUL.
struct EscapeCase {
    std::string_view bytes;
    PageCharset charset;
    std::string_view page;
};

TEST(Escape, EveryByteThatCouldEndATextOrAnAttributeIsAReference)
{
    using enum PageCharset;
    const EscapeCase cases[] = {
        {"int main(void)", utf8, "int main(void)"},
        {"", utf8, ""},
        {"<script>alert(1)</script>", utf8, "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"\"><img src=x onerror=alert(1)>", utf8, "\"&gt;&lt;img src=x onerror=alert(1)&gt;"},
        {"a'b&c", utf8, "a'b&amp;c"},
        {"&amp;", utf8, "&amp;amp;"},
        {"</textarea><!--", utf8, "&lt;/textarea&gt;&lt;!--"},
        {"#?%/:", utf8, "#?%/:"},
        // Controls are shown as their pictures; a tab stays.
        {std::string_view("a\0b", 3), utf8, "a&#x2400;b"},
        {"\r\n\x1B\x7F", utf8, "&#x240D;&#x240A;&#x241B;&#x2421;"},
        {"\tx", utf8, "\tx"},
        // UTF-8 passes; what is no UTF-8 becomes U+FFFD byte by byte.
        {"\xE6\x97\xA5\xE6\x9C\xAC", utf8, "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"\xF0\x9F\x98\x80", utf8, "\xF0\x9F\x98\x80"},
        {"\xFF<", utf8, "\xEF\xBF\xBD&lt;"},
        {"\xC0\xAF", utf8, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong "/"
        {"\xED\xA0\x80", utf8, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xF4\x90\x80\x80", utf8, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xE6\x97", utf8, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // cut short
        // Shift_JIS pages take the bytes as they are; a lead byte before
        // "<" cannot take it as its second byte, which is escaped anyway.
        {"\x95\x5C<", shift_jis, "\x95\x5C&lt;"},
        {"\x81&", shift_jis, "\x81&amp;"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every failing case.
    for (const EscapeCase& c : cases)
        EXPECT_EQ(escaped(c.bytes, c.charset), c.page) << "bytes: " << c.bytes;
}

TEST(Escape, NoEscapedTextHoldsAByteThatBeginsMarkup)
{
    for (PageCharset charset : {PageCharset::utf8, PageCharset::shift_jis})
        for (int c = 0; c < 256; c++) {
            std::string bytes(1, static_cast<char>(c));
            // With x behind it, a lead byte such as C2 meets a byte that cannot continue it, and
            // on a UTF-8 page is replaced alone.
            bytes += "x";
            std::string page = escaped(bytes, charset);
            EXPECT_EQ(page.find_first_of("<>"), std::string::npos) << c;
            // Every "&" begins a reference.
            for (size_t at = page.find('&'); at != std::string::npos; at = page.find('&', at + 1))
                EXPECT_NE(page.find(';', at), std::string::npos) << c;
        }
}

TEST(Utf8, SequenceLengthsFollowTheShortestForms)
{
    // Many pairs straddle a limit: E0 A0 80 is the lowest three-byte form and gives 3, while E0 9F
    // BF just below gives 0; F4 8F BF BF is the highest four-byte form, and F4 90 80 80 gives 0.
    const std::pair<std::string_view, size_t> cases[] = {
        {"a", 1}, {"\xC2\x80", 2}, {"\xC1\xBF", 0}, {"\xDF\xBF", 2}, {"\xE0\x9F\xBF", 0},
        {"\xE0\xA0\x80", 3}, {"\xED\x9F\xBF", 3}, {"\xED\xA0\x80", 0}, {"\xEF\xBF\xBF", 3},
        {"\xF0\x8F\xBF\xBF", 0}, {"\xF0\x90\x80\x80", 4}, {"\xF4\x8F\xBF\xBF", 4},
        {"\xF4\x90\x80\x80", 0}, {"\xF5\x80\x80\x80", 0}, {"\x80", 0}, {"\xC2", 0}, {"", 0},
        {"\xE2\x82", 0}, {"\xE2\x28\xA1", 0}};
    for (auto [bytes, length] : cases)
        EXPECT_EQ(utf8_sequence_length(bytes), length) << testing::PrintToString(bytes);
}

}  // namespace
