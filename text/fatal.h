// Ending the run.  A failure prints one message where the messages go
// (standard output, or with -u standard error) and ends the process with
// failure_status(); callers never see a null pointer or a bad descriptor.
// The layers below (allocation, textio, the files) end the run through
// handlers installed from here, so that none of them calls up into the
// messages and standard output.
#pragma once

// The exit status of a failure: 1, or 2 once -u was read (grep's status
// for an error).  An error met before -u keeps status 1.
int failure_status();

// Runs the exit cleanup (failure.h), flushes standard output and standard
// error and ends the process with status.
[[noreturn]] void fatal_exit(int status);

// The first thing a run does: from then on, running out of memory prints
// the out-of-memory message and ends with failure_status() (also for the C++
// library's allocations, through the new handler), and a TextWriter whose
// write, flush or close fails prints the write-error message naming the
// stream, and on standard error too when standard output is what failed
// and the messages go there; failure_status(); a file the run must open
// and cannot (failure.h) prints the open message for its name;
// failure_status().
void install_failure_handlers();
