#include "scan/parallel_scan.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <unistd.h>
#include <vector>

#include "base/allocation.h"
#include "base/lasting_memory.h"
#include "files/descriptors.h"
#include "parallel/ordered_work.h"
#include "parallel/thread_count.h"
#include "scan/file_turn.h"
#include "scan/scanner.h"

namespace {

// A worker's read buffer: a line longer than this is handed back, and the
// merging thread, whose buffer grows, reads it at its turn.  Small, so
// that the occurrences of one piece of text stay small too.
constexpr size_t worker_buffer_size = 64 << 10;

// A worker's share of the budget for one file under a limit on the
// address space (see scan_with_workers).
constexpr size_t share_under_address_limit = 256 << 10;

// A file's occurrences on a worker: a list of chunks from a pool, which
// the merge gives back for the workers' next files.  A chunk is a few
// whole pages, so that it can be unmapped alone.
constexpr size_t chunk_bytes = 8 << 10;
constexpr size_t chunk_occurrences = (chunk_bytes - 2 * sizeof(size_t)) / sizeof(Occurrence);

struct OccurrenceChunk {
    OccurrenceChunk* next;
    size_t used;  // occurrences, or bytes of line copies
    Occurrence items[chunk_occurrences];

    // With -m a file's line copies are kept in chunks of their own.
    char* text_bytes() { return reinterpret_cast<char*>(items); }
    static constexpr size_t text_room = sizeof(items);
};
static_assert(sizeof(OccurrenceChunk) <= chunk_bytes);

// The pool maps its chunks in slabs of their own, outside the heap, and
// keeps them for the run: a chunk the merge gives back goes on a shared
// list without a lock (a push), which a worker whose own spare chunks ran
// out takes whole (an exchange), so that neither the merging thread nor a
// worker ever waits for another to hand a chunk over, and a worker maps a
// new slab only when no chunk at all is spare.  Once the workers were
// stopped for memory, every chunk that comes back, and every spare one, is
// unmapped at once, also while the merge still holds other chunks of the
// file it records: the merging thread gets their address space back, which
// chunks freed into the heap would have kept (between the blocks the merge
// took meanwhile).
constexpr size_t chunks_per_slab = 32;
constexpr size_t slab_bytes = chunks_per_slab * chunk_bytes;

class ChunkPool {
public:
    // A producing thread's own spare chunks, which it takes without a
    // lock; given back to the pool when its producer ends.
    struct Spares {
        OccurrenceChunk* first = nullptr;
    };

    ChunkPool() = default;
    ~ChunkPool()
    {
        // Once chunks were unmapped alone, a slab's place may hold other
        // mappings: then only the chunks still mapped, all spare, go.
        if (short_.load())
            unmap_spare_chunks();
        else
            for (void* slab : slabs_)
                unmap_pages(slab, slab_bytes);
    }
    ChunkPool(const ChunkPool&) = delete;
    ChunkPool& operator=(const ChunkPool&) = delete;

    OccurrenceChunk* take(Spares& own)
    {
        if (own.first == nullptr)
            own.first = take_returned();
        if (own.first == nullptr)
            own.first = map_slab();
        OccurrenceChunk* c = own.first;
        own.first = c->next;
        c->next = nullptr;
        c->used = 0;
        return c;
    }

    // Keeps the chunks for reuse, so the slabs hold no more than the most
    // chunks in use at once; once memory ran short, unmaps them.
    void give_back(OccurrenceChunk* list, bool memory_short = false)
    {
        if (memory_short || short_.load()) {
            std::lock_guard<std::mutex> hold(lock_);
            short_.store(true);
            // Also what was pushed while another thread found memory short.
            unmap_spare_chunks();
            unmap_chunks(list);
            return;
        }
        if (list != nullptr)
            push(list);
    }

    void give_back(Spares& own)
    {
        give_back(own.first);
        own.first = nullptr;
    }

private:
    // Up to a slab's worth of the chunks given back, as a list; the rest
    // stay for the other threads, which would map slabs of their own
    // while one of them held every spare chunk.
    OccurrenceChunk* take_returned()
    {
        OccurrenceChunk* list = returned_.exchange(nullptr);
        OccurrenceChunk* last = list;
        for (size_t k = 1; last != nullptr && k < chunks_per_slab; k++)
            last = last->next;
        if (last != nullptr && last->next != nullptr) {
            OccurrenceChunk* rest = last->next;
            last->next = nullptr;
            push(rest);
        }
        return list;
    }

    // Puts a list of chunks on the shared list.
    void push(OccurrenceChunk* list)
    {
        OccurrenceChunk* last = list;
        while (last->next != nullptr)
            last = last->next;
        OccurrenceChunk* head = returned_.load();
        do
            last->next = head;
        while (!returned_.compare_exchange_weak(head, list));
    }

    // A new slab's chunks, as a list.
    OccurrenceChunk* map_slab()
    {
        char* slab = static_cast<char*>(must_map_pages(slab_bytes));
        {
            std::lock_guard<std::mutex> hold(lock_);
            try {
                slabs_.push_back(slab);
            } catch (const std::bad_alloc&) {
                unmap_pages(slab, slab_bytes);
                throw;
            }
        }
        OccurrenceChunk* list = nullptr;
        for (size_t k = chunks_per_slab; k-- > 0;) {
            auto* c = reinterpret_cast<OccurrenceChunk*>(slab + k * chunk_bytes);
            c->next = list;
            list = c;
        }
        return list;
    }

    static void unmap_chunks(OccurrenceChunk* list)
    {
        while (list != nullptr) {
            OccurrenceChunk* next = list->next;
            unmap_pages(list, chunk_bytes);
            list = next;
        }
    }

    void unmap_spare_chunks() { unmap_chunks(returned_.exchange(nullptr)); }

    std::mutex lock_;  // over slabs_, and the unmapping once memory is short
    std::vector<void*> slabs_;
    std::atomic<OccurrenceChunk*> returned_{nullptr};  // spare chunks, pushed by any thread
    std::atomic<bool> short_{false};
};

// A line copy (-m) too long for a chunk, mapped on its own.
struct LongLineCopy {
    LongLineCopy* next;
    size_t mapped;
    LineText text;  // its bytes follow
};

// What a worker made of one file: one per file of the list, so kept small.
// With -a its words are apart, in a list of their own.
struct FileResult {
    OccurrenceChunk* first = nullptr;
    // With -m the line copies: the chunk being filled first, and the long ones.
    OccurrenceChunk* texts = nullptr;
    LongLineCopy* long_lines = nullptr;
    bool done = false;  // scanned to its end, or binary; else the merger scans it
    bool binary = false;  // a walked binary file: passed over
};

// Gives back everything r holds and empties it, and with -a its words.
void give_back(ChunkPool& pool, FileResult& r, std::unique_ptr<FileWords>* words,
    bool memory_short = false)
{
    if (words != nullptr)
        words->reset();
    pool.give_back(r.first, memory_short);
    pool.give_back(r.texts, memory_short);
    while (r.long_lines != nullptr) {
        LongLineCopy* next = r.long_lines->next;
        unmap_pages(r.long_lines, r.long_lines->mapped);
        r.long_lines = next;
    }
    r = {};
}

// A worker's read buffer and its batch of occurrences, mapped on their own
// like the chunks, so that stopping the workers gives their address space
// back.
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
    Occurrence* batch() const { return reinterpret_cast<Occurrence*>(bytes_ + batch_at); }

private:
    static constexpr size_t batch_at =
        (worker_buffer_size + TextReader::slack + alignof(Occurrence) - 1) / alignof(Occurrence) *
        alignof(Occurrence);
    static constexpr size_t size = batch_at + FileScanner::batch_room * sizeof(Occurrence);
    char* const bytes_;
};

// Thrown on a worker when its file outgrows the share: the file is
// handed back.
struct OutgrownShare { };

// A page-rounded size.
size_t in_pages(size_t size)
{
    constexpr size_t page = 4096;
    return (size + page - 1) / page * page;
}

// Scans files on one thread into FileResults, within a share of the
// budget for each.  Nothing of a file goes to lasting memory or to the
// heap (but with -a the file's words, which under a limit on the address
// space are pages of their own too): what the merge does not take is
// given back whole.
class FileWorker {
public:
    FileWorker(const WordSearch& search, TextMode text, ChunkPool& pool, size_t share)
        : scanner_(search,
              {.read_buffer = worker_buffer_size,
                  .buffer = buffer_.bytes(),
                  .text = text,
                  .copies = {take_line_room, this},
                  .batch = buffer_.batch()})
        , pool_(pool)
        , share_(share)
    {
    }
    ~FileWorker() { pool_.give_back(spares_); }
    FileWorker(const FileWorker&) = delete;
    FileWorker& operator=(const FileWorker&) = delete;

    // Scans f to its end into r; leaves r empty and not done when it
    // cannot (not a regular file, no descriptor, a failed read, a line or
    // occurrences beyond the share, the workers stopping).  A walked
    // binary file is done and binary.  With -a, the file's words go to
    // words.  Returns the bytes r holds.
    size_t scan(FileEntry* f, FileResult& r, std::unique_ptr<FileWords>* words)
    {
        // A named file is looked at before it is opened, so that no worker
        // opens a FIFO or a device ahead of its turn (an open for reading
        // lets a writer waiting at a FIFO go on, and the close that follows
        // leaves it writing to no reader).  The walk of -r read a found
        // file's type from its folder: it is opened as at its turn, without
        // waiting, and its first block read with pread (start_ahead) fails
        // for a FIFO that took its place, which then goes back to its turn.
        int fd = f->source == FileSource::walked ? open_to_read_without_waiting(f->name)
                                                 : open_regular_file(f->name);
        if (fd < 0)
            return 0;
        AheadStart start = start_ahead(f, fd);
        if (start != AheadStart::scan) {
            r.binary = r.done = start == AheadStart::binary;
            return 0;
        }
        scanner_.start(fd, f->index);
        result_ = &r;
        words_ = words;
        last_ = nullptr;
        bytes_ = 0;
        TextReader::Result result = TextReader::ERROR;
        try {
            const OccurrenceSink into{keep, this};
            while ((result = scanner_.scan_next(into)) == TextReader::LINE)
                if (producers_stopping())
                    break;
        } catch (const OutgrownShare&) {
            result = TextReader::TOO_LONG;
        } catch (const std::bad_alloc&) {
            release(r);
            throw;
        }
        // The file's own field: no other thread writes it before its turn.
        f->bytes_read = scanner_.bytes_read();
        r.done = result == TextReader::END;
        if (r.done && words != nullptr) {
            try {
                *words = std::make_unique<FileWords>(scanner_.words().take());
            } catch (const std::bad_alloc&) {
                release(r);
                throw;
            }
            bytes_ += (*words)->bytes();
            // Words that came after the last chunk may take it past the share.
            r.done = bytes_ <= share_;
        }
        // Closed before the next file is opened.
        scanner_.start(-1);
        if (!r.done)
            release(r);
        return r.done ? bytes_ : 0;
    }

private:
    void release(FileResult& r)
    {
        scanner_.start(-1);
        give_back(pool_, r, words_);
    }

    // Before the file's result takes adding bytes more: the result, its
    // words with it, never holds more than the share.
    void check_share(size_t adding)
    {
        if (bytes_ + scanner_.words().bytes() + adding > share_)
            throw OutgrownShare{};
    }

    // Moves a batch of occurrences into the file's chunks.
    static void keep(void* worker, const Occurrence* items, size_t count)
    {
        auto* self = static_cast<FileWorker*>(worker);
        FileResult& r = *self->result_;
        OccurrenceChunk*& last = self->last_;
        while (count > 0) {
            if (last == nullptr || last->used == chunk_occurrences) {
                self->check_share(chunk_bytes);
                OccurrenceChunk* c = self->pool_.take(self->spares_);
                (last == nullptr ? r.first : last->next) = c;
                last = c;
                self->bytes_ += chunk_bytes;
            }
            // As many as the chunk has room for, at once.
            const size_t n = std::min(count, chunk_occurrences - last->used);
            memcpy(last->items + last->used, items, n * sizeof(Occurrence));
            last->used += n;
            items += n;
            count -= n;
        }
    }

    // Room for a line's copy of size bytes in the file's text chunks, or
    // mapped alone when it is longer than a chunk holds.
    static LineText* take_line_room(void* worker, size_t size)
    {
        auto* self = static_cast<FileWorker*>(worker);
        FileResult& r = *self->result_;
        const size_t need = (sizeof(LineText) + size + alignof(LineText) - 1) /
            alignof(LineText) * alignof(LineText);
        if (need > OccurrenceChunk::text_room) {
            const size_t mapped = in_pages(sizeof(LongLineCopy) + size);
            self->check_share(mapped);
            auto* copy = static_cast<LongLineCopy*>(must_map_pages(mapped));
            copy->mapped = mapped;
            copy->next = r.long_lines;
            r.long_lines = copy;
            self->bytes_ += mapped;
            return &copy->text;
        }
        if (r.texts == nullptr || OccurrenceChunk::text_room - r.texts->used < need) {
            self->check_share(chunk_bytes);
            OccurrenceChunk* c = self->pool_.take(self->spares_);
            c->next = r.texts;
            r.texts = c;
            self->bytes_ += chunk_bytes;
        }
        auto* text = reinterpret_cast<LineText*>(r.texts->text_bytes() + r.texts->used);
        r.texts->used += need;
        return text;
    }

    WorkerBuffer buffer_;  // before the scanner, which reads into it
    FileScanner scanner_;
    ChunkPool& pool_;
    ChunkPool::Spares spares_;  // this thread's spare chunks
    const size_t share_;
    FileResult* result_ = nullptr;  // the file being scanned
    std::unique_ptr<FileWords>* words_ = nullptr;  // its words, with -a
    OccurrenceChunk* last_ = nullptr;  // its last chunk of occurrences
    size_t bytes_ = 0;  // what it holds: chunks and long line copies
};

// The most bytes a file's result may reach: its share, and past it a
// chunk or a long line's copy at the most.
size_t result_bytes_at_most(size_t share)
{
    return share + std::max(chunk_bytes, in_pages(sizeof(LongLineCopy) + worker_buffer_size));
}

// A line copy of a worker's, made lasting as the one-thread scan makes it.
const LineText* lasting_line_copy(const LineText* text)
{
    auto* copy = static_cast<LineText*>(lasting_alloc(sizeof(LineText) + text->size));
    copy->size = text->size;
    memcpy(copy->bytes, text->bytes, text->size);
    return copy;
}

// The lasting copy of a worker's line copy text, made once per line: the
// latest is copy, made from copied_from.  Null without -m.
const LineText* lasting_copy(
    bool keep_lines, const LineText* text, const LineText*& copied_from, const LineText*& copy)
{
    if (keep_lines && text != copied_from) {
        copied_from = text;
        copy = lasting_line_copy(text);
    }
    return copy;
}

// The merge is the one part of the scan on one thread: the entries and
// their last blocks, spread over the index, are fetched ahead of their
// turn.  Every chunk goes back to the pool once it is recorded, and the
// line copies once the file is.
void record_chunks(WordIndex& index, ChunkPool& pool, FileResult& r,
    std::unique_ptr<FileWords>* words, uint32_t file, bool keep_lines)
{
    if (words != nullptr)
        (*words)->resolve(index);  // the file's words first, in the order the file has them
    constexpr size_t entry_ahead = 16, block_ahead = 8;
    const LineText* copied_from = nullptr;
    const LineText* copy = nullptr;
    while (OccurrenceChunk* c = r.first) {
        const Occurrence* items = c->items;
        for (size_t k = 0; k < c->used; k++) {
            if (words != nullptr) {
                index.append_reference((*words)->entry(items[k].word), file, items[k].line,
                    lasting_copy(keep_lines, items[k].text, copied_from, copy), items[k].column);
                continue;
            }
            if (k + entry_ahead < c->used)
                __builtin_prefetch(items[k + entry_ahead].entry);
            if (k + block_ahead < c->used) {
                const RefBlock* b = items[k + block_ahead].entry->last_block;
                if (b != nullptr)
                    __builtin_prefetch(&b->cells[b->used], 1);
            }
            index.append_reference(items[k].entry, file, items[k].line,
                lasting_copy(keep_lines, items[k].text, copied_from, copy), items[k].column);
        }
        r.first = c->next;
        c->next = nullptr;
        pool.give_back(c);
    }
    give_back(pool, r, words);
}

// At f's turn, once it was scanned: the problems of the tags in it.
void tell_tag_problems(const WordSearch& search, const FileEntry* f, FileOutcome& outcome)
{
    if (search.definitions != nullptr && !outcome.skipped &&
        search.definitions->report_problems(f->index, f->name))
        outcome.failed = true;
}

void scan_on_this_thread(
    const WordSearch& search, const ScanPlan& plan, std::vector<FileOutcome>& outcomes)
{
    FileScanner scanner(search, {.text = plan.text});
    for (size_t i = 0; i < plan.files.size(); i++) {
        outcomes[i] = scan_at_turn(scanner, plan.files[i], plan.before_file);
        tell_tag_problems(search, plan.files[i], outcomes[i]);
    }
}

// Scans the list with workers; false, having scanned nothing, when none
// could be started.
bool scan_with_workers(const WordSearch& search, unsigned workers, const ScanPlan& plan,
    std::vector<FileOutcome>& outcomes)
{
    const std::vector<FileEntry*>& files = plan.files;
    const TextMode text = plan.text;
    const bool keep_lines = search.cells.line_texts;
    // Half the budget for the files in progress, a share each; a file that
    // needs more is handed back.  Under a limit on the address space a
    // share is small: the file being merged when memory runs out holds it
    // beyond what one thread would, until it is recorded.
    size_t share = waiting_bytes_budget / 2 / (workers + 1);
    if (address_space_limited())
        share = std::min(share, share_under_address_limit);
    ChunkPool pool;
    std::vector<FileResult> results;
    std::vector<std::unique_ptr<FileWords>> words;  // with -a, by file
    auto words_of = [&words](size_t i) { return words.empty() ? nullptr : &words[i]; };
    std::unique_ptr<FileScanner> own;
    OrderedTasks tasks;
    // What one thread would not allocate must not end the run.
    bool made = unless_out_of_memory([&] {
        results.resize(files.size());
        if (search.all_words)
            words.resize(files.size());
        tasks.count = files.size();
        tasks.workers = workers;
        // A window of files ahead of the merge: a worker seldom waits for room.
        tasks.window = 64 * static_cast<size_t>(workers) + 256;
        const size_t most = result_bytes_at_most(share);
        tasks.bytes_at_most = [most](size_t) { return most; };
        tasks.make_producer = [&]() -> produce_fn {
            auto worker = std::make_shared<FileWorker>(search, text, pool, share);
            return [&files, &results, worker, words_of](size_t i) {
                return worker->scan(files[i], results[i], words_of(i));
            };
        };
        tasks.release = [&](size_t i) { give_back(pool, results[i], words_of(i), true); };
        // The slabs go even when no task was left to release (the merge
        // was at the last file), as soon as their chunks are back.
        tasks.stopped = [&] { pool.give_back(nullptr, true); };
        // What a worker could not finish, the merger scans at the file's turn,
        // as one thread would.
        tasks.consume = [&](size_t i) {
            FileEntry* f = files[i];
            if (results[i].binary) {
                outcomes[i] = passed_over_binary;
            } else if (results[i].done) {
                plan.before_file(f);
                record_chunks(search.index, pool, results[i], words_of(i), f->index, keep_lines);
            } else {
                if (!own)
                    own = std::make_unique<FileScanner>(search, ScanMethod{.text = text});
                outcomes[i] = scan_at_turn(*own, f, plan.before_file);
            }
            tell_tag_problems(search, f, outcomes[i]);
            give_back(pool, results[i], words_of(i));
        };
    });
    return made && run_in_order(tasks);
}

}  // namespace

std::vector<FileOutcome> scan_file_list(const WordSearch& search, const ScanPlan& plan)
{
    std::vector<FileOutcome> outcomes(plan.files.size());
    // More threads than files, or than descriptors to spare, cannot help.
    unsigned workers = plan.workers;
    if (workers >= plan.files.size())
        workers = plan.files.size() > 0 ? static_cast<unsigned>(plan.files.size() - 1) : 0;
    workers = std::min(workers, workers_for_descriptors());
    if (workers == 0 || !scan_with_workers(search, workers, plan, outcomes))
        scan_on_this_thread(search, plan, outcomes);
    return outcomes;
}
