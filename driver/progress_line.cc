#include "driver/progress_line.h"

#include <cstdio>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

#include "text/std_out.h"
#include "words/unicode_words.h"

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
    // Counted from this drawing, so a slow file is not followed by a burst of late ones.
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
    // Catches up on files passed without a drawing: with counted_ at 2 and f->index at 5, files 2,
    // 3 and 4 are added.
    for (; counted_ < f->index && counted_ < files_.size(); counted_++)
        bytes_ += files_[counted_]->bytes_read;
    std::string line = text(f->index, files_.size(), bytes_, f->name, width());
    line.insert(line.begin(), '\r');
    // Clears what a longer line before this one left behind.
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
        uint32_t cp;
        const size_t size = utf8_sequence(from, end - from, cp);
        if (size == 0) {
            line += '?';
            from++;
            continue;
        }
        // C0 controls, DEL and the C1 controls U+0080 to U+009F.
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))
            line += '?';
        else
            line.append(from, size);
        from += size;
    }
    return line;
}
