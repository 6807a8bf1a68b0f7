#include "scan/parallel_scan.h"

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/descriptors.h"
#include "platform/ordered_work.h"
#include "scan/file_turn.h"
#include "scan/scanner.h"

namespace {

// What a worker made of one file.
struct FileResult {
    bool done = false;  // scanned to its end, or binary; else the merger scans it
    bool binary = false;  // a walked binary file: passed over
    std::vector<Occurrence> found;
};

// Opens name for a worker when it is a regular file; -1 otherwise.  The
// descriptor stays above standard error.  Opening without waiting keeps a
// FIFO that took the name's place after the stat from blocking a worker.
int open_regular_file(const char* name)
{
    struct stat st;
    if (stat(name, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    int fd = keep_above_standard_streams(open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd < 0)
        return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Scans a regular file to its end into r.found; false when it cannot.
bool scan_whole_file(FileScanner& scanner, const FileEntry* f, FileResult& r)
{
    int fd = open_regular_file(f->name);
    if (fd < 0)
        return false;
    AheadStart start = start_ahead(f, fd);
    if (start != AheadStart::scan) {
        r.binary = start == AheadStart::binary;
        return r.binary;
    }
    scanner.start(fd);
    TextReader::Result result;
    while ((result = scanner.scan_next(r.found)) == TextReader::LINE) { }
    return result == TextReader::END;
}

void scan_on_this_thread(const WordTable& table, before_file_fn before_file)
{
    FileScanner scanner(table);
    for (FileEntry* f : file_table)
        scan_at_turn(scanner, f, before_file);
}

}  // namespace

void scan_file_list(const WordTable& table, unsigned workers, before_file_fn before_file)
{
    if (workers > file_table.size())
        workers = static_cast<unsigned>(file_table.size());
    if (workers == 0)
        return scan_on_this_thread(table, before_file);
    std::vector<FileResult> results(file_table.size());
    auto make_scanner = [&]() -> produce_fn {
        auto scanner = std::make_shared<FileScanner>(table);
        return [&results, scanner](size_t i) {
            FileResult& r = results[i];
            r.done = scan_whole_file(*scanner, file_table[i], r);
            if (!r.done)
                std::vector<Occurrence>().swap(r.found);
            return r.found.capacity() * sizeof(Occurrence);
        };
    };
    // What a worker could not finish, the merger scans at the file's turn,
    // as one thread would.
    FileScanner own(table);
    auto merge = [&](size_t i) {
        FileEntry* f = file_table[i];
        if (!results[i].done) {
            scan_at_turn(own, f, before_file);
        } else if (results[i].binary) {
            pass_over_binary(f);
        } else {
            before_file(f);
            record_occurrences(results[i].found, f->index);
        }
        std::vector<Occurrence>().swap(results[i].found);
    };
    // A window of files ahead of the merge: few buffers wait for it, and a
    // worker seldom waits for room.
    size_t window = 64 * static_cast<size_t>(workers) + 256;
    if (!run_in_order(file_table.size(), workers, window, make_scanner, merge))
        scan_on_this_thread(table, before_file);
}
