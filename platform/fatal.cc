#include "platform/fatal.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <unistd.h>

#include "platform/format.h"
#include "platform/messages.h"
#include "platform/textio.h"

TextWriter& std_out()
{
    // Built without allocating, because running out of memory prints
    // through it, also while the first call is still building it.
    static char buffer[8192];
    static TextWriter stream(
        STDOUT_FILENO, text_bytes(name_standard_output), buffer, sizeof buffer);
    return stream;
}

void fatal_exit(int status)
{
    std_out().flush();
    _exit(status);
}

namespace {

thread_local bool on_worker_thread = false;
// Read and written on the main thread only.
bool (*memory_release)() = nullptr;

// After a failed allocation: returns when memory was freed and the
// allocation is worth another try; else the run ends (or, on a worker,
// the task is given up).
void release_memory_or_give_up()
{
    if (!on_worker_thread && memory_release != nullptr && memory_release())
        return;
    out_of_memory();
}

}  // namespace

bool mark_worker_thread(bool worker)
{
    bool was = on_worker_thread;
    on_worker_thread = worker;
    return was;
}

void set_memory_release(bool (*release)())
{
    memory_release = release;
}

void out_of_memory()
{
    if (on_worker_thread)
        throw std::bad_alloc();
    message(msg_no_memory);
    fatal_exit(1);
}

void install_memory_handler()
{
    std::set_new_handler([] { release_memory_or_give_up(); });
}

void* must_malloc(size_t size)
{
    for (;;) {
        if (void* p = malloc(size == 0 ? 1 : size))
            return p;
        release_memory_or_give_up();
    }
}

void* must_calloc(size_t count, size_t size)
{
    for (;;) {
        if (void* p = calloc(count == 0 ? 1 : count, size == 0 ? 1 : size))
            return p;
        release_memory_or_give_up();
    }
}

void* must_realloc(void* old, size_t size)
{
    for (;;) {
        if (void* p = realloc(old, size == 0 ? 1 : size))
            return p;
        release_memory_or_give_up();
    }
}

namespace {

// A block of lasting memory.  Each thread keeps the blocks it took in a
// chain of its own, newest first, and every chain stays linked from
// all_chains, so that everything in them is reachable until the end.
struct LastingBlock {
    LastingBlock* next;
    size_t used;
    size_t size;
    alignas(std::max_align_t) char bytes[];
};

struct LastingChain {
    LastingChain* next;
    LastingBlock* blocks;  // only its own thread reads or changes them
};

constexpr size_t lasting_block_size = 256 * 1024;
std::mutex all_chains_lock;
LastingChain* all_chains;
thread_local LastingChain* own_chain;
// The block this thread takes small pieces from.
thread_local LastingBlock* current_block;

LastingBlock* new_lasting_block(size_t size)
{
    if (own_chain == nullptr) {
        auto* chain = static_cast<LastingChain*>(must_calloc(1, sizeof(LastingChain)));
        std::lock_guard<std::mutex> hold(all_chains_lock);
        chain->next = all_chains;
        all_chains = chain;
        own_chain = chain;
    }
    auto* block = static_cast<LastingBlock*>(must_calloc(1, sizeof(LastingBlock) + size));
    block->size = size;
    block->next = own_chain->blocks;
    own_chain->blocks = block;
    return block;
}

}  // namespace

void* lasting_alloc(size_t size)
{
    // The records kept here hold pointers and sizes at the most.
    constexpr size_t align = alignof(void*);
    size = (size + align - 1) / align * align;
    if (size > lasting_block_size / 4) {
        // A large piece gets a block of its own.
        LastingBlock* block = new_lasting_block(size);
        block->used = size;
        return block->bytes;
    }
    if (current_block == nullptr || current_block->size - current_block->used < size)
        current_block = new_lasting_block(lasting_block_size);
    void* p = current_block->bytes + current_block->used;
    current_block->used += size;
    return p;
}

LastingMark lasting_mark()
{
    return {own_chain == nullptr ? nullptr : own_chain->blocks, current_block,
        current_block == nullptr ? 0 : current_block->used};
}

void lasting_rewind(const LastingMark& mark)
{
    while (own_chain != nullptr && own_chain->blocks != mark.newest) {
        LastingBlock* block = own_chain->blocks;
        own_chain->blocks = block->next;
        free(block);
    }
    current_block = static_cast<LastingBlock*>(mark.current);
    if (current_block != nullptr) {
        // Zeroed again, as lasting_alloc hands it out.
        memset(current_block->bytes + mark.used, 0, current_block->used - mark.used);
        current_block->used = mark.used;
    }
}

char* lasting_strdup(const char* text, size_t size)
{
    char* copy = static_cast<char*>(lasting_alloc(size + 1));
    memcpy(copy, text, size);
    return copy;
}

int keep_above_standard_streams(int fd)
{
    if (fd < 0 || fd > STDERR_FILENO)
        return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    return moved;
}

int must_fopen(const char* name, const char* mode)
{
    int flags = mode[0] == 'r' ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
    int fd = keep_above_standard_streams(open(name, flags | O_CLOEXEC, 0666));
    if (fd < 0) {
        message(msg_cannot_open, {name});
        fatal_exit(1);
    }
    return fd;
}

void write_failed(const TextWriter& stream)
{
    // A second failure while reporting the first (standard error gone as
    // well) must not loop.
    static bool reporting = false;
    if (reporting)
        _exit(1);
    reporting = true;
    message(msg_write_error, {stream.name()});
    if (&stream == &std_out()) {
        TextWriter err(STDERR_FILENO, stream.name(), 512);
        print(err, msg_write_error, {stream.name()});
        err.flush();
    }
    fatal_exit(1);
}
