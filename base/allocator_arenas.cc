#include "base/allocator_arenas.h"

#include <sys/resource.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void share_allocator_arenas_under_address_limit()
{
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        mallopt(M_ARENA_MAX, 1);
#endif
}
