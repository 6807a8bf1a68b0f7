// printf-style output for the tool's own formats, onto a TextWriter.
//
// Conversions: "%s", "%-Ns", "%-*s" (the width comes first among the
// arguments), "%d", "%ld" and "%Nld"; "%%" is a percent sign.  A string
// argument is written with all its bytes, NUL bytes included.  The
// arguments are typed values, so a mismatch cannot read garbage: a missing
// argument writes nothing.
#pragma once

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>

class TextWriter;
struct Message;

struct FmtArg {
    std::string_view text;
    long long number = 0;
    bool is_number = false;

    FmtArg(const char* s)
        : text(s)
    {
    }
    FmtArg(std::string_view s)
        : text(s)
    {
    }
    FmtArg(const std::string& s)
        : text(s)
    {
    }
    template <std::integral T>
    FmtArg(T n)
        : number(static_cast<long long>(n))
        , is_number(true)
    {
    }
};

void print(TextWriter& out, const char* format, std::initializer_list<FmtArg> args = {});

// Prints where the messages go: standard output, or with -u standard
// error (std_out.h).
void message(const char* format, std::initializer_list<FmtArg> args = {});

// The same for one of the tool's own texts, in the form this run writes.
void print(TextWriter& out, const Message& format, std::initializer_list<FmtArg> args = {});
// With -u, "kovra: " comes before it.
void message(const Message& format, std::initializer_list<FmtArg> args = {});

// A call on name failed with errno error: with -u "kovra: NAME: REASON",
// the C library's text for error; else the DOS message dos_form with
// dos_args, which tells no reason.
void message_failed_call(std::string_view name, int error, const Message& dos_form,
    std::initializer_list<FmtArg> dos_args);
