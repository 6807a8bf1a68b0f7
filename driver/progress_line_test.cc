#include "driver/progress_line.h"

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The counts first, then the file's name, its end kept after "..." when
// the width is short, never cut inside a UTF-8 character; control bytes
// are no terminal commands.
TEST(ProgressLine, TheLineFitsTheWidth)
{
    const std::vector<std::tuple<size_t, size_t, uint64_t, std::string, size_t, std::string>>
        cases = {
            {0, 3, 0, "a.c", 79, "0/3  0.0 MB  a.c"},
            {1234, 11659, 52428800, "src/x.c", 79, "1234/11659  50.0 MB  src/x.c"},
            {2, 3, 1 << 19, "src/long/name.c", 20, "2/3  0.5 MB  ...me.c"},
            {2, 3, 0, "src/long/name.c", 16, "2/3  0.0 MB  "},
            {2, 3, 0, "src/long/name.c", 8, "2/3  0.0"},
            {2, 3, 0, "dir/gr\xC3\xBCn.c", 20, "2/3  0.0 MB  ...n.c"},
            {2, 3, 0, "a\nb\x1B[2J\x7F", 79, "2/3  0.0 MB  a?b?[2J?"},
            // Cut inside a character of 3 and of 4 bytes, at each of its
            // continuation bytes: the name goes on after the character.
            {2, 3, 0, "long/\xE2\x82\xAC" "ab", 21, "2/3  0.0 MB  ...\xE2\x82\xAC" "ab"},
            {2, 3, 0, "long/\xE2\x82\xAC" "ab", 20, "2/3  0.0 MB  ...ab"},
            {2, 3, 0, "long/\xE2\x82\xAC" "ab", 19, "2/3  0.0 MB  ...ab"},
            {2, 3, 0, "long/\xF0\x9F\x98\x80" "ab", 22, "2/3  0.0 MB  ...\xF0\x9F\x98\x80" "ab"},
            {2, 3, 0, "long/\xF0\x9F\x98\x80" "ab", 21, "2/3  0.0 MB  ...ab"},
            {2, 3, 0, "long/\xF0\x9F\x98\x80" "ab", 20, "2/3  0.0 MB  ...ab"},
            {2, 3, 0, "long/\xF0\x9F\x98\x80" "ab", 19, "2/3  0.0 MB  ...ab"},
        };
    for (const auto& [done, total, bytes, name, width, want] : cases) {
        std::string got = ProgressLine::text(done, total, bytes, name.c_str(), width);
        EXPECT_EQ(got, want) << name << " in " << width;
        EXPECT_LE(got.size(), width);
    }
}

// A file name of a walked tree is anyone's: nothing in it may act on the
// terminal.  Every C0 and C1 control, DEL and every byte that is no part
// of well-formed UTF-8 shows as "?", a C1 control one "?" for its two
// bytes; every other character passes whole.
TEST(ProgressLine, NoControlAndNoByteOutsideUtf8ReachesTheTerminal)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        // C1 controls in UTF-8: CSI, OSC (the clipboard: OSC 52), ST, and
        // the range's ends.
        {"a\xC2\x9B" "2Jb", "a?2Jb"},
        {"\xC2\x9D" "52;c;eA==\xC2\x9C" "x", "?52;c;eA==?x"},
        {"\xC2\x80\xC2\x9F", "??"},
        // The same bytes raw, as no UTF-8 has them.
        {"a\x9B" "2J\x9D" "52\x9C", "a?2J?52?"},
        {"\x80\x85\x8D\x8E\x8F\x90\x9F", "???????"},
        // C0 controls and DEL.
        {std::string("\x01\x07\x08\x09\x0D\x1B\x1F\x7F", 8), "????????"},
        // Characters that are no controls pass: U+00A0 and U+00FF after
        // the C1 range, 3 and 4 bytes, the last code point.
        {"\xC2\xA0\xC3\xBF\xDF\xBF", "\xC2\xA0\xC3\xBF\xDF\xBF"},
        {"\xE0\xA0\x80\xEF\xBF\xBF", "\xE0\xA0\x80\xEF\xBF\xBF"},
        {"\xE2\x82\xAC\xED\x9F\xBF\xEE\x80\x80", "\xE2\x82\xAC\xED\x9F\xBF\xEE\x80\x80"},
        {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        // No UTF-8, a "?" a byte: lead bytes that begin nothing, too long
        // forms, surrogates, past U+10FFFF, a character cut short, a lead
        // byte before ASCII, continuation bytes alone.
        {"\xC0\x80\xC1\xBF", "????"},
        {"\xE0\x80\x80\xE0\x9F\xBF", "??????"},
        {"\xF0\x80\x80\x80\xF0\x8F\xBF\xBF", "????????"},
        {"\xED\xA0\x80\xED\xBF\xBF", "??????"},
        {"\xF4\x90\x80\x80\xF5\x80\xFE\xFF", "????????"},
        {"a\xE2\x82", "a??"},
        {"\xF0\x9F\x98" "b", "???b"},
        {"\xC3(\xE2\x82(", "?(?" "?("},
        {"\xBF\xBFz", "??z"},
        // Shift_JIS bytes are no UTF-8 either.
        {"\x83\x81\x83\x82.c", "????.c"},
    };
    for (const auto& [name, shown] : cases) {
        std::string got = ProgressLine::text(0, 1, 0, name.c_str(), 200);
        EXPECT_EQ(got, "0/1  0.0 MB  " + shown) << testing::PrintToString(name);
    }
}

}  // namespace
