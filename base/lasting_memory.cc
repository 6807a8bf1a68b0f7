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
// Every thread's chain, linked under the lock.
struct AllChains {
    std::mutex lock;
    LastingChain* first = nullptr;
} all_chains;
// This thread's chain, and the block it takes small allocations from.
struct OwnLasting {
    LastingChain* chain;
    LastingBlock* current_block;
};
thread_local OwnLasting own;

LastingBlock* new_lasting_block(size_t size)
{
    if (own.chain == nullptr) {
        auto* chain = static_cast<LastingChain*>(must_calloc(1, sizeof(LastingChain)));
        std::lock_guard<std::mutex> hold(all_chains.lock);
        chain->next = all_chains.first;
        all_chains.first = chain;
        own.chain = chain;
    }
    auto* block = static_cast<LastingBlock*>(must_calloc(1, sizeof(LastingBlock) + size));
    block->size = size;
    block->next = own.chain->blocks;
    own.chain->blocks = block;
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
    if (own.current_block == nullptr || own.current_block->size - own.current_block->used < size)
        own.current_block = new_lasting_block(lasting_block_size);
    void* p = own.current_block->bytes + own.current_block->used;
    own.current_block->used += size;
    return p;
}

LastingMark lasting_mark()
{
    return {own.chain == nullptr ? nullptr : own.chain->blocks, own.current_block,
        own.current_block == nullptr ? 0 : own.current_block->used};
}

void lasting_rewind(const LastingMark& mark)
{
    while (own.chain != nullptr && own.chain->blocks != mark.newest) {
        LastingBlock* block = own.chain->blocks;
        own.chain->blocks = block->next;
        free(block);
    }
    own.current_block = static_cast<LastingBlock*>(mark.current);
    if (own.current_block != nullptr) {
        // Zeroed again, as lasting_alloc hands it out.
        memset(own.current_block->bytes + mark.used, 0, own.current_block->used - mark.used);
        own.current_block->used = mark.used;
    }
}

char* lasting_strdup(const char* text, size_t size)
{
    char* copy = static_cast<char*>(lasting_alloc(size + 1));
    memcpy(copy, text, size);
    return copy;
}
