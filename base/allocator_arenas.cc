#include "base/allocator_arenas.h"

#include <sys/resource.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void share_allocator_arenas_under_address_limit()
{
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return;
    mallopt(M_ARENA_MAX, 1);
    // The thresholds at their first values, no longer raised by the frees
    // of the run: freeing a large block then always unmaps it, whatever
    // was freed before, so that one thread and many leave the same heap.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    // And the heap grows by what is asked, not 128 KB more each time: the
    // run that grows it later, at a tighter point (the merging thread,
    // once workers freed what they held), is not charged the padding
    // when one thread's heap had room to spare.
    mallopt(M_TOP_PAD, 0);
#endif
}
