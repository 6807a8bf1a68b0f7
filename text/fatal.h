// Ending the run.  A failure prints one message where the messages go
// (standard output, or with -u standard error) and ends the process with
// failure_status(); callers never see a null pointer or a bad descriptor.  The
// layers below (allocation, textio) end the run through handlers installed
// from here, so that none of them calls up into the messages and standard
// output.
#pragma once

// The exit status of a failure: 1, or 2 once -u was read (grep's status
// for an error).  An error met before -u keeps status 1.
int failure_status();

// Runs the exit cleanup (below), flushes standard output and standard
// error and ends the process with status.
[[noreturn]] void fatal_exit(int status);

// What fatal_exit does first: the replacement of report files
// (replace_file.h) sets it to remove their temporary files, so that a
// failing flush cannot keep a half-written report.  It must be
// async-signal-safe; null for nothing.
void set_exit_cleanup(void (*cleanup)());

// The first thing a run does: from then on, running out of memory prints
// the out-of-memory message and ends with failure_status() (also for the C++
// library's allocations, through the new handler), and a TextWriter whose
// write, flush or close fails prints the write-error message naming the
// stream, and on standard error too when standard output is what failed
// and the messages go there; failure_status().
void install_failure_handlers();
