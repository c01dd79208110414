// Work buffers from the heap, through a gate that can refuse them, so that
// running out of memory can be made to happen at a chosen size.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// An owned block of bytes; empty when the allocation failed.
class ByteBlock {
  public:
    ByteBlock() = default;
    ByteBlock(ByteBlock&& other) noexcept;
    ByteBlock& operator=(ByteBlock&& other) noexcept;
    ByteBlock(const ByteBlock&) = delete;
    ByteBlock& operator=(const ByteBlock&) = delete;
    ~ByteBlock();

    char* data() const { return data_; }
    size_t size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }
    // Frees the bytes; the block becomes empty.
    void Reset();

  private:
    friend ByteBlock AllocateBlock(size_t size);
    char* data_ = nullptr;
    size_t size_ = 0;
};

// Allocates size bytes (uninitialised); an empty block when the heap, or the
// gate, cannot give them. A size of 0 gives an empty block.
ByteBlock AllocateBlock(size_t size);

// Whether a block of size bytes may be had while live blocks hold held bytes.
using AllocationGate = bool (*)(size_t held, size_t size);
// Installs a gate (nullptr: the heap alone decides).
void SetAllocationGate(AllocationGate gate);

}  // namespace platform
