// The C library allocator's arenas under a limit on the address space.
#pragma once

// Under a limit on the address space (ulimit -v), every thread's own
// malloc arena reserves 64 MB of it up front, so a few workers could
// exhaust a limit that the work itself fits in many times over.  Then the
// threads share one arena.  And the allocator's thresholds stay at their
// first values: glibc raises them as large blocks are freed, so that after
// a worker freed one, blocks of that size come from the heap, where
// freeing them gives nothing back while blocks taken later lie above.
// Call at the start of the run and before starting threads; does nothing
// without a limit or outside the GNU C library.
void share_allocator_arenas_under_address_limit();
