#include "text/textio.h"

#include "text/capture_for_tests.h"

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Every line, its end marked "|" when it had a newline and "$" when not.
std::string read_lines(
    const std::string& bytes, size_t buffer_size, TextMode mode = TextMode::dos)
{
    TextReader in(file_holding(bytes), buffer_size, mode);
    std::string seen;
    TextLine line;
    TextReader::Result r;
    while ((r = in.next_line(line)) == TextReader::LINE) {
        seen.append(line.data, line.size);
        seen += line.has_newline ? "|" : "$";
    }
    EXPECT_EQ(r, TextReader::END);
    return seen;
}

struct ReadCase {
    std::string input;
    std::string lines;
};

ReadCase carriage_returns_between_lines()
{
    ReadCase c;
    for (int i = 0; i < 3000; i++) {
        std::string text(static_cast<size_t>(i * 7 % 53), static_cast<char>('a' + i % 26));
        std::string crs(i % 5 == 0 ? static_cast<size_t>(i % 4) : 1, '\r');
        if (i % 11 == 0)
            text.insert(text.size() / 2, crs);
        if (i % 200 < 100)  // a stretch of lines without CR
            c.input += text + crs + "\n";
        else
            c.input += text + "\n";
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        c.lines += text + "|";
    }
    return c;
}

TEST(TextReader, DropsCarriageReturnsAndStopsAtCtrlZ)
{
    const std::vector<ReadCase> cases = {
        {"", ""},
        {"\n", "|"},
        {"one\ntwo\n", "one|two|"},
        {"last line", "last line$"},
        {"crlf\r\nends\r\n", "crlf|ends|"},
        {"abc\rdef\n", "abcdef|"},
        {"cr only\r", "cr only$"},
        {"\r\r\r\n\r", "|"},
        {"before\x1A"
         "after\n",
            "before$"},
        {"line\n\x1A"
         "gone\n",
            "line|"},
        {"\x1A", ""},
        {std::string("nul\0inside\n", 11), std::string("nul\0inside|", 11)},
        {std::string(5000, 'x') + "\n" + "y", std::string(5000, 'x') + "|y$"},
        // CR bytes dense and sparse, single and in runs, across every
        // place in a vector and in a buffer.
        carriage_returns_between_lines(),
    };
    for (size_t size : {1, 2, 3, 7, 64, 256 * 1024}) {
        for (const ReadCase& c : cases)
            EXPECT_EQ(read_lines(c.input, size), c.lines)
                << "buffer " << size << ", input of " << c.input.size() << " bytes";
    }
}

// The pieces of next_piece, each marked "|" after it.
std::string read_blocks(const std::string& bytes, size_t buffer_size, TextMode mode)
{
    TextReader in(file_holding(bytes), buffer_size, mode);
    std::string seen;
    TextLine block;
    TextReader::Result r;
    while ((r = in.next_piece(block)) == TextReader::LINE)
        seen += std::string(block.data, block.size) + "|";
    EXPECT_EQ(r, TextReader::END);
    return seen;
}

// Unix text keeps CR and Ctrl-Z bytes (a line's size counts a CR before
// its newline) and passes over a byte-order mark at the start only,
// whatever the reads cut it into.
TEST(TextReader, UnixTextKeepsEveryByteButALeadingByteOrderMark)
{
    const std::string bom = "\xEF\xBB\xBF";
    const std::vector<ReadCase> cases = {
        {"", ""},
        {"one\ntwo", "one|two$"},
        {"crlf\r\nends\r\n", "crlf\r|ends\r|"},
        {"abc\rdef\n\r", "abc\rdef|\r$"},
        {"before\x1A" "after\n\x1A", "before\x1A" "after|\x1A$"},
        {bom, ""},
        {bom + "\n", "|"},
        {bom + "x\r\n" + bom, "x\r|" + bom + "$"},
        {bom + bom + "x", bom + "x$"},
        {"\xEF\xBB", "\xEF\xBB$"},
        {"\xEF\xBB\n", "\xEF\xBB|"},
        {"\xEF" "x" + bom, "\xEF" "x" + bom + "$"},
        {" " + bom, " " + bom + "$"},
        {bom + std::string(5000, 'x') + "\r\ny", std::string(5000, 'x') + "\r|y$"},
    };
    for (size_t size : {1, 2, 3, 4, 7, 64, 256 * 1024}) {
        for (const ReadCase& c : cases)
            EXPECT_EQ(read_lines(c.input, size, TextMode::unix_text), c.lines)
                << "buffer " << size << ", input of " << c.input.size() << " bytes";
        EXPECT_EQ(read_blocks(bom + "ab\r\ncd\r", size, TextMode::unix_text).find('\xEF'),
            std::string::npos);
    }
    // Blocks of whole lines, the byte-order mark gone, the CR bytes kept.
    EXPECT_EQ(read_blocks(bom + "ab\r\ncd\r\x1A", 1 << 10, TextMode::unix_text),
        "ab\r\n|cd\r\x1A|");
    EXPECT_EQ(read_blocks(bom + "ab\r\ncd\r\x1A", 1 << 10, TextMode::dos), bom + "ab\n|cd|");
    // A reader started again looks for the mark again.
    TextReader in(file_holding(bom + "a\n"), 4, TextMode::unix_text);
    TextLine line;
    ASSERT_EQ(in.next_line(line), TextReader::LINE);
    EXPECT_EQ(std::string(line.data, line.size), "a");
    in.reset(file_holding(bom + "b"));
    ASSERT_EQ(in.next_line(line), TextReader::LINE);
    EXPECT_EQ(std::string(line.data, line.size), "b");
}

TEST(TextReader, ReportsAReadErrorApartFromTheEnd)
{
    int fd = open(".", O_RDONLY);
    ASSERT_GE(fd, 0);
    TextReader in(fd);
    TextLine line;
    EXPECT_EQ(in.next_line(line), TextReader::ERROR);
}

// A line longer than a caller's buffer gives TOO_LONG, in lines and in
// blocks; lines that fit are read whole around one that fills it.
TEST(TextReader, ALineLongerThanTheLimitIsTooLong)
{
    std::vector<char> buffer(128 + TextReader::slack);
    const std::string fits = std::string(60, 'a') + "\n" + std::string(100, 'b') + "\nc\n";
    TextReader in(file_holding(fits), buffer.data(), 128);
    std::string seen;
    TextLine line;
    while (in.next_line(line) == TextReader::LINE)
        seen += std::string(line.data, line.size) + "|";
    EXPECT_EQ(seen, std::string(60, 'a') + "|" + std::string(100, 'b') + "|c|");
    const std::string too_long = "short\n" + std::string(200, 'x') + "\n";
    TextReader lines(file_holding(too_long), buffer.data(), 128);
    EXPECT_EQ(lines.next_line(line), TextReader::LINE);
    EXPECT_EQ(lines.next_line(line), TextReader::TOO_LONG);
    TextReader blocks(file_holding(std::string(200, 'x')), buffer.data(), 128);
    EXPECT_EQ(blocks.next_piece(line), TextReader::TOO_LONG);
}

// Over the caller's buffer the reader reads what fits, gives TOO_LONG for a
// longer line, touches nothing past the slack and keeps the buffer when it
// starts again.
TEST(TextReader, OverTheCallersBufferItNeverGrows)
{
    constexpr size_t size = 128;
    std::vector<char> buffer(size + TextReader::slack + 16, '#');
    TextReader in(file_holding(std::string(100, 'b') + "\nc\n"), buffer.data(), size);
    TextLine line;
    ASSERT_EQ(in.next_line(line), TextReader::LINE);
    EXPECT_EQ(line.data, buffer.data());
    EXPECT_EQ(std::string(line.data, line.size), std::string(100, 'b'));
    in.reset(file_holding("short\n" + std::string(200, 'x') + "\n"));
    ASSERT_EQ(in.next_piece(line), TextReader::LINE);
    EXPECT_EQ(std::string(line.data, line.size), "short\n");
    EXPECT_EQ(in.next_piece(line), TextReader::TOO_LONG);
    EXPECT_EQ(std::string(buffer.end() - 16, buffer.end()), std::string(16, '#'));
}

std::string written(const std::string& text, size_t buffer_size, bool line_flush = false,
    std::string_view line_end = "\r\n")
{
    return captured(
        [&](TextWriter& w) {
            w.set_line_flush(line_flush);
            w.set_line_end(line_end);
            // In pieces of every size, so that "\n" falls on buffer edges.
            for (size_t at = 0, step = 1; at < text.size(); at += step, step = step % 5 + 1)
                w.write(text.substr(at, step));
        },
        buffer_size);
}

TEST(TextWriter, WritesEveryNewlineAsCrLf)
{
    const std::string text = "a\n\nbc\ndef\n" + std::string(100, 'z') + "\nend";
    std::string expected = "a\r\n\r\nbc\r\ndef\r\n" + std::string(100, 'z') + "\r\nend";
    for (size_t size : {1, 2, 3, 7, 0})
        EXPECT_EQ(written(text, size), expected) << "buffer " << size;
    EXPECT_EQ(written(text, 7, true), expected);
}

TEST(TextWriter, WritesNewlinesAsTheyAreWithAnLfLineEnd)
{
    const std::string text = "a\n\nbc\r\ndef\n" + std::string(100, 'z') + "\nend";
    for (bool line_flush : {false, true}) {
        for (size_t size : {1, 2, 3, 7, 0})
            EXPECT_EQ(written(text, size, line_flush, "\n"), text) << "buffer " << size;
    }
    // In memory too, where the parts of a report are made.
    TextWriter memory;
    memory.set_line_end("\n");
    memory.write(text);
    EXPECT_EQ(memory.bytes(), text);
    EXPECT_EQ(memory.line_end(), "\n");
}

// A write that fails ends in the handler installed for it, told which
// stream failed, whether the bytes go out when the buffer fills, at a
// flush or at the close; without a handler the process ends with status 1.
TEST(TextWriter, AFailedWriteGoesToTheHandlerOrEndsTheProcess)
{
    struct Failed {
        std::string name;
    };
    const WriteFailureHandler before =
        set_write_failure_handler([](const TextWriter& stream) { throw Failed{stream.name()}; });
    const std::vector<std::pair<const char*, void (*)(TextWriter&)>> ways = {
        {"a full buffer", [](TextWriter& w) { w.write(std::string(100, 'x')); }},
        {"a flush", [](TextWriter& w) { w.write("x\n"), w.flush(); }},
        {"the close", [](TextWriter& w) { w.write("x\n"), w.close(); }},
    };
    for (const auto& [way, write] : ways) {
        SCOPED_TRACE(way);
        int fd = open("/dev/full", O_WRONLY);
        ASSERT_GE(fd, 0);
        TextWriter full(fd, "full", 16);
        try {
            write(full);
            ADD_FAILURE() << "the write went on";
        } catch (const Failed& failed) {
            EXPECT_EQ(failed.name, "full");
        }
        full.close();
    }
    set_write_failure_handler(nullptr);
    EXPECT_EXIT(
        {
            TextWriter full(open("/dev/full", O_WRONLY), "full");
            full.write("x");
            full.flush();
        },
        testing::ExitedWithCode(1), "");
    set_write_failure_handler(before);
}

}  // namespace
