/*
 * Writes printf-like formats to a TextWriter. The print() that takes a plain format copies the
 * text up to each '%', parses the conversion, takes the next argument and writes it padded; the
 * other functions all end there. Those given a Message first get its bytes for this run from
 * text_bytes(), and message() writes to message_out().
 */
#include "text/format.h"

#include <charconv>
#include <cstring>

#include "text/messages.h"
#include "text/std_out.h"
#include "text/textio.h"

namespace {

struct Conversion {
    bool left = false;
    bool star = false;
    size_t width = 0;
    char type = 0;  // 's' or 'd'; 0 for a conversion we do not know
};

// Parses the conversion after a '%'; returns the position after it.
const char* parse_conversion(const char* p, Conversion& c)
{
    if (*p == '-') {
        c.left = true;
        p++;
    }
    if (*p == '*') {
        c.star = true;
        p++;
    }
    while (*p >= '0' && *p <= '9')
        c.width = c.width * 10 + (*p++ - '0');
    if (*p == 'l')
        p++;
    // An unknown letter is not consumed: "%x" uses up an argument, writes nothing for it, and the
    // x then follows as plain text.
    if (*p == 's' || *p == 'd')
        c.type = *p++;
    return p;
}

void write_field(TextWriter& out, std::string_view text, const Conversion& c)
{
    // The sizes are unsigned, so the comparison keeps the difference from wrapping; text longer
    // than the width is written whole.
    size_t pad = c.width > text.size() ? c.width - text.size() : 0;
    if (!c.left)
        out.write_padding(pad);
    out.write(text);
    if (c.left)
        out.write_padding(pad);
}

}  // namespace

void print(TextWriter& out, const char* format, std::initializer_list<FmtArg> args)
{
    const FmtArg* arg = args.begin();
    auto take = [&]() -> const FmtArg* { return arg == args.end() ? nullptr : arg++; };
    const char* p = format;
    while (*p != '\0') {
        const char* pct = strchr(p, '%');
        if (pct == nullptr) {
            out.write(p, strlen(p));
            return;
        }
        out.write(p, pct - p);
        if (pct[1] == '%') {
            out.write("%", 1);
            p = pct + 2;
            continue;
        }
        Conversion c;
        p = parse_conversion(pct + 1, c);
        if (c.star) {
            const FmtArg* w = take();
            c.width = w != nullptr && w->number > 0 ? w->number : 0;
        }
        const FmtArg* value = take();
        if (value == nullptr)
            continue;
        if (c.type == 's') {
            write_field(out, value->text, c);
        } else if (c.type == 'd') {
            // A long long needs at most 20 characters, sign included. to_chars adds no NUL, so the
            // length comes from r.ptr.
            char digits[24];
            auto r = std::to_chars(digits, digits + sizeof digits, value->number);
            write_field(out, std::string_view(digits, r.ptr - digits), c);
        }
    }
}

void message(const char* format, std::initializer_list<FmtArg> args)
{
    print(message_out(), format, args);
}

void print(TextWriter& out, const Message& format, std::initializer_list<FmtArg> args)
{
    print(out, text_bytes(format), args);
}

void message(const Message& format, std::initializer_list<FmtArg> args)
{
    // This picks the const char* overload, which adds no prefix itself.
    if (unix_conventions())
        message("kovra: ");
    message(text_bytes(format), args);
}

void message_failed_call(std::string_view name, int error, const Message& dos_form,
    std::initializer_list<FmtArg> dos_args)
{
    if (unix_conventions())
        message("kovra: %s: %s\n", {name, strerror(error)});
    else
        message(dos_form, dos_args);
}
