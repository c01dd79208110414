#include "core/buffers.h"

namespace core {
namespace {

constexpr size_t kFirstPairSize = 16384;
constexpr size_t kSmallestPairSize = 512;

}  // namespace

bool AllocateBuffer(ByteBlock& block, size_t size) {
    block = platform::AllocateBlock(size);
    return static_cast<bool>(block);
}

// Blocks held from before are freed first, so that they do not count
// against the memory the new pair is taken from.
uint32_t AllocateBufferPair(ByteBlock& first, ByteBlock& second) {
    FreeBufferPair(first, second);
    for (size_t size = kFirstPairSize; size >= kSmallestPairSize; size /= 2) {
        first = platform::AllocateBlock(size);
        second = platform::AllocateBlock(size);
        if (first && second)
            return static_cast<uint32_t>(size);
        FreeBufferPair(first, second);
    }
    return 0;
}

void FreeBufferPair(ByteBlock& first, ByteBlock& second) {
    first.Reset();
    second.Reset();
}

}  // namespace core
