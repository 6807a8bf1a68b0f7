#include "scan/parallel_scan.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/fatal.h"
#include "scan/scanner.h"

namespace {

// What a worker made of one file.
struct FileResult {
    std::atomic<bool> ready{false};  // set when the worker is through
    bool done = false;  // scanned to its end; else the merger scans it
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
    int fd = open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    if (fd <= STDERR_FILENO) {
        int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        close(fd);
        fd = moved;
        if (fd < 0)
            return -1;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

class ParallelScan {
public:
    ParallelScan(const WordTable& table, bool keep_lines)
        : table_(table)
        , keep_lines_(keep_lines)
        , results_(file_table.size())
        , window_(0)
    {
    }

    // Starts up to count workers; returns how many started.
    unsigned start_workers(unsigned count)
    {
        // Workers stay within this many files ahead of the merge, so that
        // the buffers waiting for it stay few, but seldom have to wait.
        window_ = 64 * static_cast<size_t>(count) + 256;
        try {
            while (threads_.size() < count)
                threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // No more threads to be had: go on with those that started.
        }
        return static_cast<unsigned>(threads_.size());
    }

    void merge(before_file_fn before_file)
    {
        FileScanner own(table_, keep_lines_);
        for (size_t i = 0; i < results_.size(); i++) {
            const FileEntry* f = file_table[i];
            before_file(f);
            FileResult& r = wait_for(i);
            if (r.done)
                record_occurrences(r.found, f->index);
            else
                scan_file(own, f->name, f->index);
            std::vector<Occurrence>().swap(r.found);
            merged_.store(i + 1);
            if (workers_waiting_.load() > 0) {
                std::lock_guard<std::mutex> hold(lock_);
                room_.notify_all();
            }
        }
    }

    // Waits for every worker to end.  One that ran out of memory never
    // does: then the run ends here.
    void join()
    {
        {
            std::unique_lock<std::mutex> hold(lock_);
            while (workers_done_ < threads_.size()) {
                if (worker_out_of_memory())
                    out_of_memory();
                ready_.wait_for(hold, std::chrono::milliseconds(20));
            }
        }
        for (std::thread& t : threads_)
            t.join();
    }

private:
    void work()
    {
        mark_worker_thread();
        scan_files_in_turn();
        std::lock_guard<std::mutex> hold(lock_);
        workers_done_++;
        ready_.notify_all();
    }

    void scan_files_in_turn()
    {
        FileScanner scanner(table_, keep_lines_);
        for (;;) {
            size_t i = next_.fetch_add(1);
            if (i >= results_.size())
                return;
            if (i >= merged_.load() + window_)
                wait_for_room(i);
            FileResult& r = results_[i];
            r.done = scan(scanner, file_table[i]->name, r.found);
            if (!r.done)
                std::vector<Occurrence>().swap(r.found);
            r.ready.store(true);
            // The lock orders this against the merger's look at ready.
            std::lock_guard<std::mutex> hold(lock_);
            if (merger_waits_for_ == i)
                ready_.notify_one();
        }
    }

    void wait_for_room(size_t i)
    {
        std::unique_lock<std::mutex> hold(lock_);
        workers_waiting_++;
        room_.wait(hold, [&] { return i < merged_.load() + window_; });
        workers_waiting_--;
    }

    // Scans a regular file to its end into found; false when it cannot.
    static bool scan(FileScanner& scanner, const char* name, std::vector<Occurrence>& found)
    {
        int fd = open_regular_file(name);
        if (fd < 0)
            return false;
        scanner.start(fd);
        TextReader::Result result;
        while ((result = scanner.scan_next(found)) == TextReader::LINE) { }
        return result == TextReader::END;
    }

    FileResult& wait_for(size_t i)
    {
        FileResult& r = results_[i];
        if (r.ready.load())
            return r;
        std::unique_lock<std::mutex> hold(lock_);
        merger_waits_for_ = i;
        while (!r.ready.load()) {
            // A worker that ran out of memory never finishes its file.
            if (worker_out_of_memory())
                out_of_memory();
            ready_.wait_for(hold, std::chrono::milliseconds(20));
        }
        merger_waits_for_ = SIZE_MAX;
        return r;
    }

    const WordTable& table_;
    bool keep_lines_;
    std::vector<FileResult> results_;
    size_t window_;
    std::vector<std::thread> threads_;
    std::atomic<size_t> next_{0};  // the next file for a worker to take
    std::atomic<size_t> merged_{0};  // files merged so far
    std::atomic<unsigned> workers_waiting_{0};  // changed under lock_
    std::mutex lock_;
    std::condition_variable ready_;  // the result the merger waits for is ready
    std::condition_variable room_;  // the merge moved on
    size_t merger_waits_for_ = SIZE_MAX;  // guarded by lock_
    size_t workers_done_ = 0;  // guarded by lock_
};

}  // namespace

void scan_file_list(
    const WordTable& table, bool keep_lines, unsigned workers, before_file_fn before_file)
{
    if (workers > file_table.size())
        workers = static_cast<unsigned>(file_table.size());
    std::unique_ptr<ParallelScan> run;
    if (workers > 0) {
        run = std::make_unique<ParallelScan>(table, keep_lines);
        if (run->start_workers(workers) == 0)
            run.reset();
    }
    if (run == nullptr) {
        FileScanner scanner(table, keep_lines);
        for (const FileEntry* f : file_table) {
            before_file(f);
            scan_file(scanner, f->name, f->index);
        }
        return;
    }
    run->merge(before_file);
    run->join();
}
