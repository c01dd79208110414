/*
 * Hands out heap blocks and keeps one total of their bytes for the gate to judge by: AllocateBlock
 * adds a size once the bytes are had, Reset takes it off, and a move carries the bytes over
 * uncounted.
 */
#include "platform/memory.h"

#include <atomic>
#include <new>
#include <utility>

namespace platform {
namespace {

// Unlike the total this is not atomic, so install a gate only while no other thread allocates.
AllocationGate gate = nullptr;
std::atomic<size_t> outstanding{0};  // bytes held by live blocks, of every thread

}  // namespace

ByteBlock::ByteBlock(ByteBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

ByteBlock& ByteBlock::operator=(ByteBlock&& other) noexcept {
    if (this != &other) {
        Reset();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

ByteBlock::~ByteBlock() {
    Reset();
}

void ByteBlock::Reset() {
    if (data_ == nullptr)
        return;
    delete[] data_;
    outstanding -= size_;
    data_ = nullptr;
    size_ = 0;
}

ByteBlock AllocateBlock(size_t size) {
    ByteBlock block;
    if (size == 0)
        return block;
    if (gate != nullptr && !gate(outstanding, size))
        return block;
    block.data_ = new (std::nothrow) char[size];
    if (block.data_ == nullptr)
        return block;
    block.size_ = size;
    outstanding += size;
    return block;
}

void SetAllocationGate(AllocationGate replacement) {
    gate = replacement;
}

}  // namespace platform
