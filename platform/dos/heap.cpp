#include <map>
#include <memory>

#include "dos/dos.h"
#include "run_time_state.h"

namespace dos {

namespace {

constexpr int32_t DefaultHeapBytes = 400000;
constexpr int HeapOverflow = 203;
constexpr int InvalidPointerOperation = 204;

struct Block {
    int32_t size = 0;
    std::unique_ptr<uint8_t[]> memory;
};

// The heap is an arena of offsets 0 .. size - 1 that only does the book-keeping, so that
// MaxAvail and fragmentation behave as on DOS; each block's bytes are ordinary memory.
struct Heap {
    int32_t size = DefaultHeapBytes;
    std::map<int32_t, Block> blocks;          // by offset in the arena
    std::map<const void*, int32_t> offset_of; // real address to arena offset
};

Heap& TheHeap()
{
    static Heap heap;
    return heap;
}

// The first gap (lowest offset) that holds size bytes, if any.
bool FindFirstFit(const Heap& heap, int32_t size, int32_t& offset)
{
    int32_t gap_start = 0;
    for (const auto& [block_offset, block] : heap.blocks) {
        if (block_offset - gap_start >= size) {
            offset = gap_start;
            return true;
        }
        gap_start = block_offset + block.size;
    }
    if (heap.size - gap_start >= size) {
        offset = gap_start;
        return true;
    }
    return false;
}

} // namespace

namespace detail {

void ResetHeap()
{
    SetHeapSize(DefaultHeapBytes);
}

} // namespace detail

void SetHeapSize(int32_t free_bytes)
{
    Heap& heap = TheHeap();
    heap.blocks.clear();
    heap.offset_of.clear();
    heap.size = free_bytes > 0 ? free_bytes : 0;
}

int32_t MaxAvail()
{
    const Heap& heap = TheHeap();
    int32_t largest = 0;
    int32_t gap_start = 0;
    for (const auto& [offset, block] : heap.blocks) {
        if (offset - gap_start > largest) {
            largest = offset - gap_start;
        }
        gap_start = offset + block.size;
    }
    if (heap.size - gap_start > largest) {
        largest = heap.size - gap_start;
    }
    return largest;
}

void* GetMem(uint16_t size_bytes)
{
    if (size_bytes == 0) {
        return nullptr;
    }
    Heap& heap = TheHeap();
    int32_t offset = 0;
    if (!FindFirstFit(heap, size_bytes, offset)) {
        RunError(HeapOverflow);
    }
    Block block;
    block.size = size_bytes;
    block.memory = std::make_unique<uint8_t[]>(size_bytes);
    void* address = block.memory.get();
    heap.offset_of[address] = offset;
    heap.blocks[offset] = std::move(block);
    return address;
}

void FreeMem(void* block, uint16_t size_bytes)
{
    if (block == nullptr && size_bytes == 0) {
        return;
    }
    Heap& heap = TheHeap();
    const auto found = heap.offset_of.find(block);
    if (found == heap.offset_of.end() || heap.blocks[found->second].size != size_bytes) {
        RunError(InvalidPointerOperation);
    }
    heap.blocks.erase(found->second);
    heap.offset_of.erase(found);
}

} // namespace dos
