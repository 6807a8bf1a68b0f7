// Text-mode streams over plain file descriptors.
//
// Input follows the DOS text conventions the tool's files are written in:
// every carriage-return byte (0x0D) is dropped, and a Ctrl-Z byte (0x1A)
// ends the file; nothing after it is read.  As Unix text (-u) every byte
// is kept, CR and Ctrl-Z too, but for a UTF-8 byte-order mark at the
// start of the file, which is no part of the text.  Lines are handed out whole,
// whatever their length, as a pointer into the reader's buffer and a
// length; no copy is made.  Readable bytes follow the text handed out, so
// that it can be read in whole blocks.  A read error is told apart from
// the end of the file.
//
// Output turns every "\n" into CR LF, or with set_line_end("\n") leaves it
// as it is (-u).  A failed write, flush or close is
// never silent: the writer hands itself to the write-failure handler
// (install_failure_handlers in fatal.h sets the one that reports it), and
// the run ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// How a reader takes the bytes of its file (see above).  Not "unix",
// which the compiler may define.
enum class TextMode : uint8_t { dos, unix_text };

struct TextLine {
    const char* data = nullptr;
    size_t size = 0;  // bytes before the newline (DOS text: CR bytes removed)
    bool has_newline = false;  // false for a last line cut by end or Ctrl-Z
};
// next_piece gives a TextLine too: size counts its bytes, newlines included,
// and has_newline tells whether the last one ends in "\n".

class TextReader {
public:
    // TOO_LONG: a line is longer than the caller's buffer of a reader made
    // over one.
    enum Result { LINE, END, ERROR, TOO_LONG };

    // At least this many readable bytes follow every line and piece handed
    // out, inside the reader's buffer; what they hold is unspecified.
    static constexpr size_t slack = 64;
    static constexpr size_t default_size = 256 * 1024;

    // Takes ownership of the open descriptor fd.  The buffer starts at
    // initial_size bytes (and the slack), grows to hold the longest line,
    // and shrinks back once the long line is through.
    explicit TextReader(int fd, size_t initial_size = default_size, TextMode mode = TextMode::dos);
    // The same over buffer, size bytes and the slack after them, which the
    // caller owns and which outlives the reader: it never grows (a longer
    // line gives TOO_LONG).
    TextReader(int fd, char* buffer, size_t size, TextMode mode = TextMode::dos);
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    // Closes the descriptor held and starts reading fd from its start;
    // the buffer is kept (at its first size).  -1 only closes.
    void reset(int fd);

    // Gives the next line.  The line stays valid until the next call.
    // ERROR means a read failed; the line being read then is dropped.
    Result next_line(TextLine& line);

    // Gives the next piece of whole lines: every line of it ends in "\n",
    // but for the last line of the text when that has none.  The piece
    // stays valid until the next call.  ERROR means a read failed; the line
    // being read then is dropped.
    Result next_piece(TextLine& piece);

    // The bytes read from the descriptor since it was given.
    uint64_t bytes_read() const { return bytes_read_; }
    // After ERROR: the errno of the read that failed.
    int error() const { return error_; }

private:
    Result fill();  // LINE when it read more or came to the end
    size_t take_dos_text(size_t from, size_t to);
    bool skip_byte_order_mark();
    void resize(size_t size);
    size_t drop_carriage_returns(size_t from, size_t to);
    static char* drop_carriage_returns_by_vector(char* kept, const char* run, const char* stop);
    static constexpr ptrdiff_t drop_vector_bytes = 16;

    int fd_;
    char* buf_;  // cap_ bytes for the text, then the slack
    size_t cap_;
    size_t initial_;  // the size the buffer shrinks back to
    bool owns_buf_ = true;
    size_t begin_ = 0;  // start of the unread text
    size_t end_ = 0;  // end of the text read so far
    size_t searched_ = 0;  // [begin_, searched_) holds no newline
    bool at_end_ = false;  // end of file or Ctrl-Z seen
    int error_ = 0;  // the errno of a failed read
    TextMode mode_;
    uint64_t bytes_read_ = 0;
    bool mark_pending_ = false;  // Unix text: a byte-order mark may still begin the file
};

class TextWriter {
public:
    // A writer into memory that grows as needed: nothing is ever written
    // to a file, and bytes() gives what it holds.  It lets threads build
    // parts of a report that one writer then writes in order.
    TextWriter();
    std::string_view bytes() const { return {buf_, len_}; }
    // Empties a writer into memory for new bytes; its buffer stays.
    void clear() { len_ = 0; }

    // name is what a write error names.  buffer_size 0 keeps the default.
    TextWriter(int fd, std::string name, size_t buffer_size = 0);
    // The same over buffer, which the caller owns and which outlives the
    // writer: nothing is allocated when name is short (15 bytes at most),
    // so the writer can be built while memory is running out.
    TextWriter(int fd, std::string name, char* buffer, size_t buffer_size);
    // Frees the buffer if it is the writer's own; does not flush or close.
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    // Writes n bytes, each "\n" as the line end.
    void write(const char* p, size_t n);
    void write(std::string_view s) { write(s.data(), s.size()); }
    void write_padding(size_t count);
    // Writes n bytes as they are: the caller has already written each
    // newline as the line end.  For the reports' hot paths.
    void write_raw(const char* p, size_t n) { append(p, n); }
    void write_raw(std::string_view s) { append(s.data(), s.size()); }

    // Room for n bytes, at most buffer_size() of them, straight in the
    // buffer: the caller writes them there as write_raw would take them,
    // then commits as many as it used.
    char* reserve(size_t n)
    {
        if (cap_ - len_ < n)
            make_room(n);
        return buf_ + len_;
    }
    void commit(size_t n) { len_ += n; }
    size_t buffer_size() const { return cap_; }

    // Writes what is buffered; a failure ends the run through the handler.
    void flush();
    // Flushes, then closes the descriptor; a failure ends the run too, but
    // for EBADF when nothing was ever written (a descriptor closed when the
    // process started).
    void close();

    // Flushes, then takes a buffer of buffer_size bytes.
    void set_buffer_size(size_t buffer_size);
    // Flush after every line (for a terminal).
    void set_line_flush(bool on) { line_flush_ = on; }

    // What write() makes of "\n": "\r\n" (the default) or "\n".
    void set_line_end(std::string_view end);
    std::string_view line_end() const { return crlf_ ? "\r\n" : "\n"; }

    const std::string& name() const { return name_; }

private:
    void append(const char* p, size_t n);
    void make_room(size_t n);
    bool write_all(const char* p, size_t n);
    [[noreturn]] void fail();

    int fd_;
    std::string name_;
    char* buf_ = nullptr;
    size_t cap_ = 0;
    size_t len_ = 0;
    bool owns_buf_ = false;
    bool written_ = false;  // a write was tried
    bool line_flush_ = false;
    bool crlf_ = true;
    bool failed_ = false;
    bool in_memory_ = false;
};

// What a writer calls when its write, flush or close failed, with itself
// (name() tells which stream it is): report it and end the run.  Without a
// handler, or when it returns, the process ends with status 1.  Set before
// any worker thread starts.  Returns the handler it replaces; null is none.
using WriteFailureHandler = void (*)(const TextWriter& stream);
WriteFailureHandler set_write_failure_handler(WriteFailureHandler handler);
