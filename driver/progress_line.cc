#include "driver/progress_line.h"

#include <cstdio>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

#include "text/std_out.h"

namespace {

constexpr auto redraw_every = std::chrono::milliseconds(100);
constexpr char erase_line[] = "\r\x1b[K";

// A message erases the line on the terminal first.
void erase_shown_line(void* line)
{
    static_cast<ProgressLine*>(line)->erase();
}

bool is_continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The bytes of the well-formed UTF-8 character at p, which begins with a
// byte above 0x7F: 2 to 4, or 0 when p holds none before end (a byte that
// begins none, a sequence cut short, too long a form of a smaller
// character, a surrogate, a code point past U+10FFFF).
size_t utf8_character_size(const char* p, const char* end)
{
    const unsigned char c = static_cast<unsigned char>(p[0]);
    size_t size;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
        size = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        size = 3;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        size = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (static_cast<size_t>(end - p) < size)
        return 0;
    const unsigned char second = static_cast<unsigned char>(p[1]);
    if (second < low || second > high)
        return 0;
    for (size_t k = 2; k < size; k++)
        if (!is_continuation(p[k]))
            return 0;
    return size;
}

void write_all(int fd, const char* p, size_t n)
{
    // A failed write to the terminal loses a drawing, nothing else.
    while (n > 0) {
        ssize_t put = ::write(fd, p, n);
        if (put <= 0)
            return;
        p += put;
        n -= put;
    }
}

}  // namespace

ProgressLine::ProgressLine(int fd, const std::vector<FileEntry*>& files)
    : fd_(fd)
    , files_(files)
{
    set_terminal_line_eraser(erase_shown_line, this);
}

ProgressLine::~ProgressLine()
{
    erase();
    set_terminal_line_eraser(nullptr, nullptr);
}

void ProgressLine::at_file(const FileEntry* f)
{
    auto now = std::chrono::steady_clock::now();
    if (now < next_draw_)
        return;
    next_draw_ = now + redraw_every;
    draw(f);
}

void ProgressLine::erase()
{
    if (!drawn_)
        return;
    drawn_ = false;
    write_all(fd_, erase_line, sizeof erase_line - 1);
}

void ProgressLine::draw(const FileEntry* f)
{
    for (; counted_ < f->index && counted_ < files_.size(); counted_++)
        bytes_ += files_[counted_]->bytes_read;
    std::string line = text(f->index, files_.size(), bytes_, f->name, width());
    line.insert(line.begin(), '\r');
    line.append("\x1b[K");
    write_all(fd_, line.data(), line.size());
    drawn_ = true;
}

// One column short of the terminal's width, so that the cursor stays on
// the line.
size_t ProgressLine::width() const
{
    winsize size{};
    if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return 79;
    return size.ws_col - 1;
}

std::string ProgressLine::text(
    size_t done, size_t total, uint64_t bytes, const char* name, size_t width)
{
    char counts[96];
    snprintf(counts, sizeof counts, "%zu/%zu  %.1f MB  ", done, total,
        static_cast<double>(bytes) / (1024 * 1024));
    std::string line = counts;
    if (line.size() >= width)
        return line.substr(0, width);
    size_t room = width - line.size();
    size_t length = strlen(name);
    const char* from = name;
    if (length > room) {
        if (room <= 3)
            return line;
        line += "...";
        from = name + length - (room - 3);
        // Not in the middle of a UTF-8 character: past the continuation
        // bytes a character can have after its first, at most three.
        for (int k = 0; k < 3 && is_continuation(*from); k++)
            from++;
    }
    const char* end = name + length;
    while (from < end) {
        const unsigned char c = static_cast<unsigned char>(*from);
        if (c < 0x80) {
            line += c < 0x20 || c == 0x7F ? '?' : *from;
            from++;
            continue;
        }
        const size_t size = utf8_character_size(from, end);
        if (size == 0) {
            line += '?';
            from++;
        } else {
            // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
            if (c == 0xC2 && static_cast<unsigned char>(from[1]) <= 0x9F)
                line += '?';
            else
                line.append(from, size);
            from += size;
        }
    }
    return line;
}
