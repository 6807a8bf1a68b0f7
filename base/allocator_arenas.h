// The C library allocator's arenas under a limit on the address space.
#pragma once

// Under a limit on the address space (ulimit -v), every thread's own
// malloc arena reserves 64 MB of it up front, so a few workers could
// exhaust a limit that the work itself fits in many times over.  Then the
// threads share one arena.  Call before starting threads; does nothing
// without a limit or outside the GNU C library.
void share_allocator_arenas_under_address_limit();
