#include "text/textio.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "base/allocation.h"

namespace {

constexpr char ctrl_z = 0x1A;
constexpr size_t default_write_buffer = 8192;

WriteFailureHandler write_failure_handler = nullptr;

}  // namespace

TextReader::TextReader(int fd, size_t initial_size, TextMode mode)
    : fd_(fd)
    , cap_(std::max<size_t>(initial_size, 1))
    , initial_(cap_)
    , mode_(mode)
    , mark_pending_(mode == TextMode::unix_text)
{
    buf_ = static_cast<char*>(must_malloc(cap_ + slack));
}

TextReader::TextReader(int fd, char* buffer, size_t size, TextMode mode)
    : fd_(fd)
    , buf_(buffer)
    , cap_(size)
    , initial_(size)
    , owns_buf_(false)
    , mode_(mode)
    , mark_pending_(mode == TextMode::unix_text)
{
}

// The buffer holds size bytes of text and the slack after them.  A smaller
// buffer comes from a realloc that may fail and keep the old one.
void TextReader::resize(size_t size)
{
    if (size < cap_) {
        if (void* smaller = realloc(buf_, size + slack)) {
            buf_ = static_cast<char*>(smaller);
            cap_ = size;
        }
        return;
    }
    buf_ = static_cast<char*>(must_realloc(buf_, size + slack));
    cap_ = size;
}

TextReader::~TextReader()
{
    if (owns_buf_)
        free(buf_);
    if (fd_ >= 0)
        ::close(fd_);
}

void TextReader::reset(int fd)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
    begin_ = end_ = searched_ = 0;
    bytes_read_ = 0;
    at_end_ = false;
    mark_pending_ = mode_ == TextMode::unix_text;
    if (cap_ > initial_)
        resize(initial_);
}

TextReader::Result TextReader::next_piece(TextLine& piece)
{
    for (;;) {
        if (searched_ < end_) {
            auto* nl = static_cast<char*>(memrchr(buf_ + searched_, '\n', end_ - searched_));
            if (nl != nullptr) {
                size_t stop = nl + 1 - buf_;
                piece = {buf_ + begin_, stop - begin_, true};
                begin_ = searched_ = stop;
                return LINE;
            }
            searched_ = end_;
        }
        if (at_end_) {
            if (begin_ == end_)
                return END;
            piece = {buf_ + begin_, end_ - begin_, false};
            begin_ = searched_ = end_;
            return LINE;
        }
        if (Result filled = fill(); filled != LINE)
            return filled;
    }
}

TextReader::Result TextReader::next_line(TextLine& line)
{
    for (;;) {
        auto* nl = static_cast<char*>(memchr(buf_ + searched_, '\n', end_ - searched_));
        if (nl != nullptr) {
            size_t stop = nl - buf_;
            line = {buf_ + begin_, stop - begin_, true};
            begin_ = searched_ = stop + 1;
            return LINE;
        }
        searched_ = end_;
        if (at_end_) {
            if (begin_ == end_)
                return END;
            line = {buf_ + begin_, end_ - begin_, false};
            begin_ = searched_ = end_;
            return LINE;
        }
        if (Result filled = fill(); filled != LINE)
            return filled;
    }
}

// Reads more bytes behind the unread text, moving that text to the front
// of the buffer first, growing the buffer when one line fills it and
// shrinking it back when a long line is through.  The slack after new text
// is cleared, so that no one reads undefined bytes.
TextReader::Result TextReader::fill()
{
    if (begin_ > 0) {
        memmove(buf_, buf_ + begin_, end_ - begin_);
        end_ -= begin_;
        searched_ -= begin_;
        begin_ = 0;
        if (cap_ > initial_ && end_ <= initial_ / 2)
            resize(initial_);
    }
    if (end_ == cap_) {
        if (!owns_buf_)
            return TOO_LONG;
        resize(cap_ * 2);
    }
    ssize_t got;
    do
        got = ::read(fd_, buf_ + end_, cap_ - end_);
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        error_ = errno;
        return ERROR;
    }
    if (got == 0)
        at_end_ = true;
    bytes_read_ += got;
    if (mode_ == TextMode::dos)
        end_ = take_dos_text(end_, end_ + got);
    else
        end_ += got;
    if (mark_pending_ && !skip_byte_order_mark())
        return fill();
    memset(buf_ + end_, 0, slack);
    return LINE;
}

// The bytes [from, to) just read as DOS text: up to a Ctrl-Z, CR bytes
// dropped.  Returns the end of the text.
size_t TextReader::take_dos_text(size_t from, size_t to)
{
    if (auto* z = static_cast<char*>(memchr(buf_ + from, ctrl_z, to - from))) {
        to = z - buf_;
        at_end_ = true;
    }
    return drop_carriage_returns(from, to);
}

// Passes over a UTF-8 byte-order mark at the start of the file, which
// nothing has been handed out of yet; false while the bytes read so far
// are too few to tell (they are the mark's first ones).
bool TextReader::skip_byte_order_mark()
{
    static constexpr char mark[] = "\xEF\xBB\xBF";
    const size_t held = end_ - begin_;
    if (held < 3 && !at_end_ && memcmp(buf_ + begin_, mark, held) == 0)
        return false;
    mark_pending_ = false;
    if (held >= 3 && memcmp(buf_ + begin_, mark, 3) == 0)
        begin_ = searched_ = begin_ + 3;
    return true;
}

// Removes the CR bytes of [from, to) in place; returns the new end.
size_t TextReader::drop_carriage_returns(size_t from, size_t to)
{
    auto* cr = static_cast<char*>(memchr(buf_ + from, '\r', to - from));
    if (cr == nullptr)
        return to;
    char* kept = cr;
    const char* run = cr + 1;
    const char* stop = buf_ + to;
    // Move each run between two CR bytes down over the bytes dropped so
    // far, until enough were dropped for the vector form to take over.
    while (run < stop && run - kept < drop_vector_bytes) {
        auto* next = static_cast<const char*>(memchr(run, '\r', stop - run));
        const char* run_end = next != nullptr ? next : stop;
        memmove(kept, run, run_end - run);
        kept += run_end - run;
        run = run_end + 1;
    }
    if (run < stop)
        kept = drop_carriage_returns_by_vector(kept, run, stop);
    return kept - buf_;
}

// The same once at least drop_vector_bytes were dropped: then what each
// step stores, 32 bytes from kept, ends before the bytes that later steps
// read.  A step takes 16 bytes: with no CR it stores them; with one CR it
// stores them and, over them from the CR on, the 16 bytes that follow the
// CR; with more, it moves them one by one.  Reads may pass stop by up to
// 16 bytes, within the slack.  CR LF text has a CR every few dozen bytes,
// which memchr and memmove per line take far longer over.
char* TextReader::drop_carriage_returns_by_vector(char* kept, const char* run, const char* stop)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    for (; stop - run > drop_vector_bytes; run += drop_vector_bytes) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run));
        auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
        if ((crs & (crs - 1)) != 0) {
            for (int i = 0; i < drop_vector_bytes; i++) {
                *kept = run[i];
                kept += run[i] != '\r';
            }
            continue;
        }
        // The CR's place, 16 when there is none.
        int at = __builtin_ctz(crs | 1u << drop_vector_bytes);
        __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + at + 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(kept), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(kept + at), after);
        kept += drop_vector_bytes - (crs != 0);
    }
#endif
    for (; run < stop; run++) {
        *kept = *run;
        kept += *run != '\r';
    }
    return kept;
}

TextWriter::TextWriter(int fd, std::string name, size_t buffer_size)
    : fd_(fd)
    , name_(std::move(name))
{
    set_buffer_size(buffer_size);
}

TextWriter::TextWriter(int fd, std::string name, char* buffer, size_t buffer_size)
    : fd_(fd)
    , name_(std::move(name))
    , buf_(buffer)
    , cap_(buffer_size)
{
}

TextWriter::TextWriter()
    : fd_(-1)
    , in_memory_(true)
{
    set_buffer_size(0);
}

TextWriter::~TextWriter()
{
    if (owns_buf_)
        free(buf_);
}

void TextWriter::set_buffer_size(size_t buffer_size)
{
    if (buffer_size == 0)
        buffer_size = default_write_buffer;
    flush();
    char* fresh = static_cast<char*>(must_malloc(buffer_size));
    if (owns_buf_)
        free(buf_);
    buf_ = fresh;
    owns_buf_ = true;
    cap_ = buffer_size;
}

void TextWriter::set_line_end(std::string_view end)
{
    assert((end == "\r\n" || end == "\n") && "a line end is CR LF or LF");
    crlf_ = end == "\r\n";
}

void TextWriter::write(const char* p, size_t n)
{
    if (!crlf_ && !line_flush_) {
        append(p, n);
        return;
    }
    while (n > 0) {
        auto* nl = static_cast<const char*>(memchr(p, '\n', n));
        if (nl == nullptr) {
            append(p, n);
            return;
        }
        size_t run = nl - p;
        append(p, run);
        append(crlf_ ? "\r\n" : "\n", crlf_ ? 2 : 1);
        if (line_flush_)
            flush();
        p += run + 1;
        n -= run + 1;
    }
}

void TextWriter::write_padding(size_t count)
{
    static const char spaces[] = "                                ";
    while (count > 0) {
        size_t step = std::min(count, sizeof spaces - 1);
        append(spaces, step);
        count -= step;
    }
}

void TextWriter::append(const char* p, size_t n)
{
    if (failed_)
        return;
    // A piece of an eighth of the buffer or more (a report part) is written
    // from where it is, after what the buffer holds, rather than copied.
    if (n > cap_ - len_ || (n >= cap_ / 8 && !in_memory_))
        make_room(n);
    if (n > cap_ - len_ || (n >= cap_ / 8 && !in_memory_)) {
        if (!write_all(p, n))
            fail();
        return;
    }
    memcpy(buf_ + len_, p, n);
    len_ += n;
}

// Room for n more bytes in the buffer: in memory by growing it, else by
// writing out what it holds (n may still not fit then).
void TextWriter::make_room(size_t n)
{
    if (!in_memory_) {
        flush();
        return;
    }
    size_t cap = cap_;
    while (cap - len_ < n)
        cap *= 2;
    buf_ = static_cast<char*>(must_realloc(buf_, cap));
    cap_ = cap;
}

void TextWriter::flush()
{
    if (in_memory_ || failed_ || len_ == 0)
        return;
    size_t n = len_;
    len_ = 0;
    if (!write_all(buf_, n))
        fail();
}

void TextWriter::close()
{
    flush();
    if (fd_ < 0)
        return;
    int status = ::close(fd_);
    fd_ = -1;
    // A descriptor that was never open (standard output closed at start)
    // loses nothing when nothing was written to it.
    bool nothing_lost = status != 0 && errno == EBADF && !written_;
    if (status != 0 && !failed_ && !nothing_lost)
        fail();
}

bool TextWriter::write_all(const char* p, size_t n)
{
    written_ = true;
    while (n > 0) {
        ssize_t put = ::write(fd_, p, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        n -= put;
    }
    return true;
}

WriteFailureHandler set_write_failure_handler(WriteFailureHandler handler)
{
    WriteFailureHandler replaced = write_failure_handler;
    write_failure_handler = handler;
    return replaced;
}

void TextWriter::fail()
{
    failed_ = true;
    len_ = 0;
    if (write_failure_handler != nullptr)
        write_failure_handler(*this);
    _exit(1);
}
