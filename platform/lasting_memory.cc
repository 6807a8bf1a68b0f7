#include "platform/lasting_memory.h"

#include <cstring>
#include <mutex>

#include "platform/allocation.h"

namespace {

// A block of lasting memory.  Every block stays linked from all_blocks, so
// that everything in them is reachable until the end.
struct LastingBlock {
    LastingBlock* next;
    size_t used;
    size_t size;
    alignas(std::max_align_t) char bytes[];
};

constexpr size_t lasting_block_size = 256 * 1024;
std::mutex all_blocks_lock;
LastingBlock* all_blocks;
// The block this thread takes small pieces from.
thread_local LastingBlock* current_block;

LastingBlock* new_lasting_block(size_t size)
{
    auto* block = static_cast<LastingBlock*>(must_calloc(1, sizeof(LastingBlock) + size));
    block->size = size;
    std::lock_guard<std::mutex> hold(all_blocks_lock);
    block->next = all_blocks;
    all_blocks = block;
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

char* lasting_strdup(const char* text, size_t size)
{
    char* copy = static_cast<char*>(lasting_alloc(size + 1));
    memcpy(copy, text, size);
    return copy;
}
