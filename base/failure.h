// Ending the run from the rooms below the messages.  A file that must be
// opened and cannot be ends the run through the handler installed here
// (fatal.h installs the one that prints the open message), and the exit
// cleanup is what fatal_exit runs first; none of the rooms that call them
// knows the messages or standard output.
#pragma once

#include <string_view>

// What fatal_exit does first: the replacement of report files
// (replace_file.h) sets it to remove their temporary files, so that a
// failing flush cannot keep a half-written report.  It must be
// async-signal-safe; null for nothing.
void set_exit_cleanup(void (*cleanup)());

// Runs the exit cleanup, if one is set.
void run_exit_cleanup();

// Ends the run because name, a file the run must open, cannot be opened:
// calls the handler installed below, which prints the open message; without
// one, or when it returns, runs the exit cleanup and ends the process with
// status 1.
[[noreturn]] void cannot_open(std::string_view name);

// Installs what cannot_open calls; null for none.  Main thread only, set
// before any worker thread starts.
void set_cannot_open_handler(void (*handler)(std::string_view name));
