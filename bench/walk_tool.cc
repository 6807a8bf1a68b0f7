// Times the folder walk of -r alone, without scanning.
//   walk_tool [-jWORKERS] [-rPATTERNS] [-nROUNDS] [-p] NAME...
// walks the names ROUNDS times (default 1) with WORKERS threads besides the
// calling one (default 0; they start and stop in every round), and prints on standard error the
// files and failures of one round and the fastest and median round in milliseconds. -p prints the
// names of the last round on standard output, one a line (failures as "! NAME: ERROR"), to compare
// with another listing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "walk/folder_walk.h"

namespace {

struct Round {
    double milliseconds = 0;
    size_t files = 0;
    size_t failures = 0;
    std::string listing;
};

Round walk_once(const std::vector<const char*>& names, const NamePatterns& patterns,
    unsigned workers, bool keep_listing)
{
    Round round;
    auto found = [&](const char* name, size_t length, bool) {
        round.files++;
        if (keep_listing)
            round.listing.append(name, length).push_back('\n');
    };
    auto failed = [&](const char* name, int error) {
        round.failures++;
        if (keep_listing)
            round.listing.append("! ")
                .append(name)
                .append(": ")
                .append(strerror(error))
                .append("\n");
    };
    auto start = std::chrono::steady_clock::now();
    {
        FolderWalker walker(patterns, workers, found, failed);
        for (const char* name : names)
            walker.walk_name(name);
    }
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    round.milliseconds = took.count();
    return round;
}

}  // namespace

int main(int argc, char** argv)
{
    unsigned workers = 0;
    unsigned rounds = 1;
    bool print = false;
    NamePatterns patterns;
    std::vector<const char*> names;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (strncmp(a, "-j", 2) == 0)
            workers = static_cast<unsigned>(atoi(a + 2));
        else if (strncmp(a, "-n", 2) == 0)
            rounds = std::max(1, atoi(a + 2));
        else if (strncmp(a, "-r", 2) == 0)
            patterns = NamePatterns(a + 2);
        else if (strcmp(a, "-p") == 0)
            print = true;
        else
            names.push_back(a);
    }
    std::vector<double> times;
    Round last;
    for (unsigned r = 0; r < rounds; r++) {
        last = walk_once(names, patterns, workers, print && r + 1 == rounds);
        times.push_back(last.milliseconds);
    }
    std::sort(times.begin(), times.end());
    fprintf(stderr, "%zu files, %zu failures; %u workers: fastest %.2f ms, median %.2f ms\n",
        last.files, last.failures, workers, times.front(), times[times.size() / 2]);
    fwrite(last.listing.data(), 1, last.listing.size(), stdout);
    return 0;
}
