// Fatal exits and the allocation and open helpers that use them.  A
// failure prints one message on standard output and ends the process with
// status 1; callers never see a null pointer or a bad descriptor.
#pragma once

#include <cstddef>
#include <new>

class TextWriter;

// Standard output as a text-mode stream: every message and, without -o,
// the report.  Its first buffer is static, so it can be built and written
// to when memory has run out.
TextWriter& std_out();

// Flushes standard output and ends the process with status.
[[noreturn]] void fatal_exit(int status);

// Prints the out-of-memory message and ends with status 1.  Also installed
// as the C++ new handler, so library allocations end the same way.
//
// On a worker thread (see mark_worker_thread) it throws std::bad_alloc
// instead: only the main thread writes messages.  The worker's loop catches
// it, frees what the task held and hands the task back, and the main
// thread does it again at its turn, as one thread would.
[[noreturn]] void out_of_memory();
void install_memory_handler();

// Marks the calling thread as a worker, or no longer one; returns what it
// was before.
bool mark_worker_thread(bool worker = true);

// Runs f as a worker would, an allocation failure thrown as std::bad_alloc
// instead of ending the run: for what the main thread does only to run
// on several threads, and can do without.  False when one failed.
template <typename F> bool unless_out_of_memory(F f)
{
    bool was = mark_worker_thread(true);
    try {
        f();
    } catch (const std::bad_alloc&) {
        mark_worker_thread(was);
        return false;
    }
    mark_worker_thread(was);
    return true;
}

// Set while worker threads run: called on the main thread when an
// allocation there fails, before the run ends.  It stops the workers and
// frees what they hold, and returns true when memory was freed, so that
// the allocation is worth trying again.  Null for none.
void set_memory_release(bool (*release)());

void* must_malloc(size_t size);
void* must_calloc(size_t count, size_t size);
void* must_realloc(void* old, size_t size);

// Memory that lives until the process ends and is never freed: the file
// list, the search words' texts, the references and the line copies.  It
// comes from large blocks, so a reference costs no heap call of its own.
// Zeroed; aligned for pointers and integers.  Every thread takes from
// blocks of its own, so any thread may call these.
void* lasting_alloc(size_t size);
// A NUL-terminated copy of the size bytes at text (which may hold NULs).
char* lasting_strdup(const char* text, size_t size);

// A point in what the calling thread took from lasting memory, and giving
// back all it took since: for work that is given up (a worker's file
// handed back), none of whose pieces is used afterwards.
struct LastingMark {
    void* newest;
    void* current;
    size_t used;
};
LastingMark lasting_mark();
void lasting_rewind(const LastingMark& mark);

// Gives fd itself, or, when it is 0, 1 or 2 (a standard stream was closed
// at start), a copy of it above them, closing fd: what is written to a
// standard stream must never land in a file the tool opened.  -1 stays -1,
// and so does a copy that fails.
int keep_above_standard_streams(int fd);

// Opens name for reading ("r") or for writing, created or truncated
// ("wt"), and returns the descriptor, never 0, 1 or 2; prints the open
// message and ends with status 1 when that fails.
int must_fopen(const char* name, const char* mode);

// Called by a TextWriter whose write, flush or close failed: prints the
// write-error message naming the stream on standard output, and on
// standard error too when standard output is what failed; status 1.
[[noreturn]] void write_failed(const TextWriter& stream);
