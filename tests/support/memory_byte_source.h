// Program images in memory for the version parser: a byte source over bytes
// that must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "platform/version_info.h"

namespace testing_support {

class MemoryByteSource : public platform::ByteSource {
  public:
    explicit MemoryByteSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool ReadAt(uint64_t offset, void* buffer, size_t count) override {
        if (offset > bytes_.size() || count > bytes_.size() - offset)
            return false;
        if (count > 0)
            std::memcpy(buffer, bytes_.data() + offset, count);
        return true;
    }

  private:
    std::span<const uint8_t> bytes_;
};

}  // namespace testing_support
