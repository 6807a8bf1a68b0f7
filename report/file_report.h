// The file-order reports: for every input file in command-line order, the
// search words found in it, in word order, each once.
#pragma once

#include <string>
#include <string_view>

class OverwriteGuard;
class ReportPrinter;

// Layout 4: one report file per input of the printer's style that the
// scan did not skip, named by
// replace_extension(name, "___"), beside it.  Refuses, before writing any,
// a run in which a report would replace an input (as guard tells) or two
// different inputs would share a report.
void write_report_files(const ReportPrinter& printer, OverwriteGuard& guard);

// The part of path after its last ":", "/" or "\".  A Shift_JIS lead byte
// (0x81-0x9F, 0xE0-0xFC) followed by a second byte (0x40-0x7E, 0x80-0xFC)
// takes that byte with it, so a second byte equal to "\" is never taken
// for a separator, while "/" and ":" always are.
const char* base_name(const char* path);

// Replaces what follows the last "." of base_name(path) by ext, or appends
// "." and ext when there is none.  Changes path; returns it.
std::string& replace_extension(std::string& path, std::string_view ext);
