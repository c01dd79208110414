// Work buffers that shrink when memory is short, and two small helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/memory.h"

namespace core {

using platform::ByteBlock;

// Reads and writes of bulk data go in blocks of this size when there is
// memory for them: few enough system calls that a large file costs not much
// more than its copy.
inline constexpr uint32_t kLargeBlockSize = 1024 * 1024;

// Allocates size bytes into block; false when that fails.
bool AllocateBuffer(ByteBlock& block, size_t size);

// Two buffers of equal size: 16384 bytes each, else 8192, 4096, 2048, 1024 or
// 512, the first size for which both can be had. Returns that size, or 0
// with both blocks empty.
uint32_t AllocateBufferPair(ByteBlock& first, ByteBlock& second);
void FreeBufferPair(ByteBlock& first, ByteBlock& second);

}  // namespace core
