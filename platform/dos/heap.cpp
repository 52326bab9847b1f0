/*
 * Keeps a modelled heap in which blocks hold offsets within a fixed size, while their bytes are
 * allocated separately, so offsets only decide whether a request fits. GetMem enters a block in
 * two maps, by offset and by address, and FreeMem must remove it from both. Gaps are not stored
 * but worked out by walking the blocks.
 */
#include <map>
#include <memory>

#include "dos/dos.h"

namespace dos {

namespace {

constexpr int HeapOverflow = 203;
constexpr int InvalidPointerOperation = 204;

} // namespace

// The first gap (lowest offset) that holds size bytes, if any.
std::optional<int32_t> RunTime::FirstFit(int32_t size) const
{
    int32_t gap_start = 0;
    // With 1000 bytes and one block of 100 at offset 200, a request for 150 gets offset 0 and one
    // for 300 gets offset 300.
    for (const auto& [block_offset, block] : m_heap.blocks) {
        if (block_offset - gap_start >= size) {
            return gap_start;
        }
        gap_start = block_offset + block.size;
    }
    if (m_heap.size - gap_start >= size) {
        return gap_start;
    }
    return std::nullopt;
}

void RunTime::SetHeapSize(int32_t free_bytes)
{
    m_heap.blocks.clear();
    m_heap.offset_of.clear();
    m_heap.size = free_bytes > 0 ? free_bytes : 0;
}

int32_t RunTime::MaxAvail() const
{
    int32_t largest = 0;
    int32_t gap_start = 0;
    for (const auto& [offset, block] : m_heap.blocks) {
        if (offset - gap_start > largest) {
            largest = offset - gap_start;
        }
        gap_start = offset + block.size;
    }
    if (m_heap.size - gap_start > largest) {
        largest = m_heap.size - gap_start;
    }
    return largest;
}

void* RunTime::GetMem(uint16_t size_bytes)
{
    if (size_bytes == 0) {
        return nullptr;
    }
    const std::optional<int32_t> offset = FirstFit(size_bytes);
    if (!offset) {
        // RunError throws by way of Halt, so the offset is present below.
        RunError(HeapOverflow);
    }
    HeapBlock block;
    block.size = size_bytes;
    block.memory = std::make_unique<uint8_t[]>(size_bytes);
    void* address = block.memory.get();
    m_heap.offset_of[address] = *offset;
    m_heap.blocks[*offset] = std::move(block);
    return address;
}

void RunTime::FreeMem(void* block, uint16_t size_bytes)
{
    if (block == nullptr && size_bytes == 0) {
        return;
    }
    const auto found = m_heap.offset_of.find(block);
    if (found == m_heap.offset_of.end() || m_heap.blocks[found->second].size != size_bytes) {
        RunError(InvalidPointerOperation);
    }
    // The offset is read through found, so this erase must come first.
    m_heap.blocks.erase(found->second);
    m_heap.offset_of.erase(found);
}

} // namespace dos
