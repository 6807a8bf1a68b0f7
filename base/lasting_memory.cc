#include "base/lasting_memory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/allocation.h"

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
// The block this thread takes small allocations from.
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
        // A large allocation gets a block of its own.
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
