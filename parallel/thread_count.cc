#include "parallel/thread_count.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>

unsigned parse_thread_count(const char* text)
{
    unsigned value = 0;
    if (*text == '\0')
        return 0;
    for (const char* p = text; *p != '\0'; p++) {
        if (*p < '0' || *p > '9')
            return 0;
        value = value * 10 + (*p - '0');
        if (value > 1024)
            return 0;
    }
    return value;
}

unsigned usable_cpus()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    int count = CPU_COUNT(&set);
    return count > 0 ? static_cast<unsigned>(count) : 1;
}

unsigned workers_for_descriptors()
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > 4096)
        return UINT_MAX;
    // The descriptors open now, the standard streams among them.
    unsigned open_now = 0;
    for (int fd = 0; fd < static_cast<int>(limit.rlim_cur); fd++)
        open_now += fcntl(fd, F_GETFD) != -1;
    // The main thread's own file and report, and one to spare; under the
    // sanitizers two more, for the pipe their checks of memory open.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr unsigned kept_for_main = 5;
#else
    constexpr unsigned kept_for_main = 3;
#endif
    unsigned left = static_cast<unsigned>(limit.rlim_cur) - open_now;
    return left > kept_for_main ? left - kept_for_main : 0;
}

unsigned default_thread_count(unsigned cpus)
{
    // A thread for every processor, the merging one included, since it
    // scans too while it would wait.  Measured on the 7,343 headers of
    // /usr/include and on a generated tree of 600 MB in 12,000 files, with
    // 10, 1,000 and 20,000 words on 15 processors (shared with other
    // work): 2 threads take 0.5 to 0.7 of the time of one, the times fall
    // with every count to 12, and from 12 to 15 they move by a tenth at
    // the most, either way; the former 9 were 1.2 to 1.3 times slower than
    // 15 on the larger tree (see bench/PERFORMANCE.md).
    return cpus > 0 ? cpus : 1;
}

unsigned thread_count_from_environment()
{
    const char* value = getenv("KOVRA_THREADS");
    unsigned cpus = usable_cpus();
    if (value == nullptr)
        return default_thread_count(cpus);
    unsigned count = parse_thread_count(value);
    if (count == 0)
        return 0;
    // More threads than processors only wait for one another.
    return count < cpus ? count : cpus;
}
