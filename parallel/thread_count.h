// How many threads a run scans with.
#pragma once

#include <cstddef>

// The number of threads a run uses, the merging one included: the value of
// KOVRA_THREADS when it is set, but no more than the usable processors,
// else default_thread_count().  0 when the value is not a whole number
// from 1 to 1024: the caller reports it.
unsigned thread_count_from_environment();

// The thread count for a run on cpus processors.
unsigned default_thread_count(unsigned cpus);

// The processors this process may run on (at least 1).
unsigned usable_cpus();

// How many worker threads the descriptors allow: each worker holds one
// at a time, and the main thread keeps room for its own opens.
unsigned workers_for_descriptors();

// The value of text as a thread count, or 0 when it is not a whole number
// from 1 to 1024.
unsigned parse_thread_count(const char* text);
