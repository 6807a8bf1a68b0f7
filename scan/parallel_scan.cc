#include "scan/parallel_scan.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <unistd.h>
#include <vector>

#include "base/allocation.h"
#include "files/descriptors.h"
#include "base/lasting_memory.h"
#include "parallel/ordered_work.h"
#include "scan/file_turn.h"
#include "scan/scanner.h"
#include "parallel/thread_count.h"

namespace {

// A worker's read buffer: a line longer than this is handed back, and the
// merging thread, whose buffer grows, reads it at its turn.  Small, so
// that the occurrences of one piece of text stay small too.
constexpr size_t worker_buffer_size = 64 << 10;

// A file's occurrences on a worker: a list of chunks from a pool, which
// the merge gives back for the workers' next files.
constexpr size_t chunk_bytes = 8 << 10;
constexpr size_t chunk_occurrences = (chunk_bytes - 2 * sizeof(size_t)) / sizeof(Occurrence);

struct OccurrenceChunk {
    OccurrenceChunk* next;
    size_t used;
    Occurrence items[chunk_occurrences];
};
static_assert(sizeof(OccurrenceChunk) <= chunk_bytes);

// The pool maps its chunks in slabs of their own, outside the heap.  When
// the workers are stopped for memory every chunk comes back, and then the
// slabs are unmapped: the merging thread gets their address space back,
// which chunks freed into the heap would have kept (between the blocks
// the merge took meanwhile).
constexpr size_t chunks_per_slab = 32;

struct ChunkSlab {
    ChunkSlab* next;
    OccurrenceChunk chunks[chunks_per_slab];
};

class ChunkPool {
public:
    ChunkPool() = default;
    ~ChunkPool() { unmap_slabs(); }
    ChunkPool(const ChunkPool&) = delete;
    ChunkPool& operator=(const ChunkPool&) = delete;

    OccurrenceChunk* take()
    {
        std::unique_lock<std::mutex> hold(lock_);
        if (spare_ == nullptr) {
            hold.unlock();
            auto* slab = static_cast<ChunkSlab*>(must_map_pages(sizeof(ChunkSlab)));
            hold.lock();
            slab->next = slabs_;
            slabs_ = slab;
            for (OccurrenceChunk& c : slab->chunks) {
                c.next = spare_;
                spare_ = &c;
            }
        }
        OccurrenceChunk* c = spare_;
        spare_ = c->next;
        in_use_++;
        c->next = nullptr;
        c->used = 0;
        return c;
    }

    // Keeps the chunks for reuse, so the slabs hold no more than the most
    // chunks in use at once.  Once memory ran short, every slab is unmapped
    // as soon as no chunk is in use.
    void give_back(OccurrenceChunk* list, bool memory_short = false)
    {
        std::lock_guard<std::mutex> hold(lock_);
        short_ = short_ || memory_short;
        while (list != nullptr) {
            OccurrenceChunk* next = list->next;
            list->next = spare_;
            spare_ = list;
            in_use_--;
            list = next;
        }
        if (short_ && in_use_ == 0)
            unmap_slabs();
    }

private:
    void unmap_slabs()
    {
        while (slabs_ != nullptr) {
            ChunkSlab* next = slabs_->next;
            unmap_pages(slabs_, sizeof(ChunkSlab));
            slabs_ = next;
        }
        spare_ = nullptr;
    }

    std::mutex lock_;
    ChunkSlab* slabs_ = nullptr;
    OccurrenceChunk* spare_ = nullptr;
    size_t in_use_ = 0;
    bool short_ = false;
};

// What a worker made of one file: small, as there is one per file.  With
// -a its words are apart, in a list of their own.
struct FileResult {
    bool done = false;  // scanned to its end, or binary; else the merger scans it
    bool binary = false;  // a walked binary file: passed over
    OccurrenceChunk* first = nullptr;
    OccurrenceChunk* last = nullptr;
    size_t bytes = 0;  // the chunks', with -m the line copies', with -a the words'
};

// Frees what a result holds, and with -a its words.
void forget_result(
    FileResult& r, std::unique_ptr<FileWords>* words, ChunkPool& pool, bool memory_short = false)
{
    pool.give_back(r.first, memory_short);
    r = {};
    if (words != nullptr)
        words->reset();
}

// A worker's read buffer, mapped on its own like the chunks, so that
// stopping the workers gives its address space back.
class WorkerBuffer {
public:
    WorkerBuffer()
        : bytes_(static_cast<char*>(must_map_pages(size)))
    {
    }
    ~WorkerBuffer() { unmap_pages(bytes_, size); }
    WorkerBuffer(const WorkerBuffer&) = delete;
    WorkerBuffer& operator=(const WorkerBuffer&) = delete;

    char* bytes() const { return bytes_; }

private:
    static constexpr size_t size = worker_buffer_size + TextReader::slack;
    char* const bytes_;
};

// Scans files on one thread into FileResults, within a share of the
// budget for each.
class FileWorker {
public:
    FileWorker(const WordTable& table, TextMode text, ChunkPool& pool, size_t share)
        : scanner_(
              table, {.read_buffer = worker_buffer_size, .buffer = buffer_.bytes(), .text = text})
        , keep_lines_(keeps_line_texts())
        , pool_(pool)
        , share_(share)
    {
    }

    // Scans f to its end into r; leaves r empty and not done when it
    // cannot (not a regular file, no descriptor, a failed read, a line or
    // occurrences beyond the share, the workers stopping).  A walked
    // binary file is done and binary.
    // With -a, the file's words go to words.
    void scan(const FileEntry* f, FileResult& r, std::unique_ptr<FileWords>* words)
    {
        int fd = open_regular_file(f->name);
        if (fd < 0)
            return;
        AheadStart start = start_ahead(f, fd);
        if (start != AheadStart::scan) {
            r.binary = r.done = start == AheadStart::binary;
            return;
        }
        scanner_.start(fd);
        // The line copies (-m) of a file handed back are given back too.
        const LastingMark copies = lasting_mark();
        TextReader::Result result;
        try {
            while ((result = scanner_.scan_next(piece_)) == TextReader::LINE)
                if (!keep(r) || producers_stopping())
                    break;
        } catch (const std::bad_alloc&) {
            scanner_.start(-1);
            release(r, words, copies);
            throw;
        }
        r.done = result == TextReader::END;
        if (r.done && words != nullptr) {
            *words = std::make_unique<FileWords>(scanner_.words().take());
            r.bytes += (*words)->bytes();
        }
        // Closed before the next file is opened.
        scanner_.start(-1);
        if (!r.done)
            release(r, words, copies);
    }

private:
    void release(FileResult& r, std::unique_ptr<FileWords>* words, const LastingMark& copies)
    {
        forget_result(r, words, pool_);
        piece_.clear();
        lasting_rewind(copies);
    }

    // Moves the piece's occurrences into r's chunks; false when r then
    // holds more than the share.
    bool keep(FileResult& r)
    {
        const LineText* copied = nullptr;
        for (const Occurrence& o : piece_) {
            if (r.bytes > share_)
                return false;
            if (r.last == nullptr || r.last->used == chunk_occurrences) {
                OccurrenceChunk* c = pool_.take();
                (r.last == nullptr ? r.first : r.last->next) = c;
                r.last = c;
                r.bytes += sizeof(OccurrenceChunk);
            }
            r.last->items[r.last->used++] = o;
            if (keep_lines_ && o.text != copied) {
                copied = o.text;
                r.bytes += sizeof(LineText) + o.text->size;
            }
        }
        piece_.clear();
        return r.bytes + scanner_.words().bytes() <= share_;
    }

    WorkerBuffer buffer_;  // before the scanner, which reads into it
    FileScanner scanner_;
    const bool keep_lines_;
    ChunkPool& pool_;
    const size_t share_;
    std::vector<Occurrence> piece_;  // one piece's occurrences, reused
};

// The merge is the one part of the scan on one thread: the entries and
// their last blocks, spread over the index, are fetched ahead of their
// turn.
void record_chunks(const FileResult& r, FileWords* words, uint32_t file)
{
    if (words != nullptr) {
        // The file's words first, in the order the file has them.
        words->resolve();
        for (const OccurrenceChunk* c = r.first; c != nullptr; c = c->next)
            for (const Occurrence& o : std::span(c->items, c->used))
                append_reference(words->entry(o.word), file, o.line, o.text, o.column);
        return;
    }
    constexpr size_t entry_ahead = 16, block_ahead = 8;
    for (const OccurrenceChunk* c = r.first; c != nullptr; c = c->next) {
        const Occurrence* items = c->items;
        for (size_t k = 0; k < c->used; k++) {
            if (k + entry_ahead < c->used)
                __builtin_prefetch(items[k + entry_ahead].entry);
            if (k + block_ahead < c->used) {
                const RefBlock* b = items[k + block_ahead].entry->last_block;
                if (b != nullptr)
                    __builtin_prefetch(&b->cells[b->used], 1);
            }
            append_reference(items[k].entry, file, items[k].line, items[k].text, items[k].column);
        }
    }
}

void scan_on_this_thread(const WordTable& table, TextMode text, before_file_fn before_file)
{
    FileScanner scanner(table, {.text = text});
    for (FileEntry* f : file_table)
        scan_at_turn(scanner, f, before_file);
}

// Scans the list with workers; false, having scanned nothing, when none
// could be started.
bool scan_with_workers(
    const WordTable& table, unsigned workers, TextMode text, before_file_fn before_file)
{
    const bool keep_lines = keeps_line_texts();
    // Half the budget for the files in progress, a share each; a file that
    // needs more is handed back.
    const size_t share = waiting_bytes_budget / 2 / (workers + 1);
    ChunkPool pool;
    std::vector<FileResult> results;
    std::vector<std::unique_ptr<FileWords>> words;  // with -a, by file
    auto words_of = [&words](size_t i) { return words.empty() ? nullptr : &words[i]; };
    std::unique_ptr<FileScanner> own;
    OrderedTasks tasks;
    // What one thread would not allocate must not end the run.
    bool made = unless_out_of_memory([&] {
        results.resize(file_table.size());
        if (collects_vocabulary())
            words.resize(file_table.size());
        tasks.count = file_table.size();
        tasks.workers = workers;
        // A window of files ahead of the merge: a worker seldom waits for room.
        tasks.window = 64 * static_cast<size_t>(workers) + 256;
        // Past the share by a chunk or a line's copy at the most.
        const size_t most = share + sizeof(OccurrenceChunk) + sizeof(LineText) + worker_buffer_size;
        tasks.bytes_at_most = [most](size_t) { return most; };
        tasks.make_producer = [&]() -> produce_fn {
            auto worker = std::make_shared<FileWorker>(table, text, pool, share);
            return [&results, worker, words_of](size_t i) {
                worker->scan(file_table[i], results[i], words_of(i));
                return results[i].bytes;
            };
        };
        // With -m a file's line copies are lasting memory, which a release
        // could not give back: a file scanned through is then kept for the
        // merge, which frees its chunks soon.
        tasks.release = [&](size_t i) {
            if (results[i].done && keep_lines)
                return;
            forget_result(results[i], words_of(i), pool, true);
        };
        // The slabs go even when no task was left to release (the merge
        // was at the last file), as soon as their chunks are back.
        tasks.stopped = [&] { pool.give_back(nullptr, true); };
        // What a worker could not finish, the merger scans at the file's turn,
        // as one thread would.
        tasks.consume = [&](size_t i) {
            FileEntry* f = file_table[i];
            if (results[i].binary) {
                pass_over_binary(f);
            } else if (results[i].done) {
                before_file(f);
                record_chunks(results[i], words.empty() ? nullptr : words[i].get(), f->index);
            } else {
                if (!own)
                    own = std::make_unique<FileScanner>(table, ScanMethod{.text = text});
                scan_at_turn(*own, f, before_file);
            }
            forget_result(results[i], words_of(i), pool);
        };
    });
    return made && run_in_order(tasks);
}

}  // namespace

void scan_file_list(
    const WordTable& table, unsigned workers, TextMode text, before_file_fn before_file)
{
    // More threads than files, or than descriptors to spare, cannot help.
    if (workers >= file_table.size())
        workers = file_table.size() > 0 ? static_cast<unsigned>(file_table.size() - 1) : 0;
    workers = std::min(workers, workers_for_descriptors());
    if (workers == 0 || !scan_with_workers(table, workers, text, before_file))
        scan_on_this_thread(table, text, before_file);
}
