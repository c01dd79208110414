// Reads a resource's bytes, little-endian integers and length-prefixed texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace core {

// Reads a resource's bytes front to back and refuses every read past their
// end, so a damaged length can never reach beyond the resource.
class ByteReader {
  public:
    explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool ReadByte(uint8_t& value) {
        if (Remaining() < 1) {
            return false;
        }
        value = bytes_[position_++];
        return true;
    }

    bool ReadInt16(uint16_t& value) {
        if (Remaining() < 2) {
            return false;
        }
        value = static_cast<uint16_t>(bytes_[position_] | (bytes_[position_ + 1] << 8));
        position_ += 2;
        return true;
    }

    bool ReadBytes(size_t count, std::span<const uint8_t>& bytes) {
        if (Remaining() < count) {
            return false;
        }
        bytes = bytes_.subspan(position_, count);
        position_ += count;
        return true;
    }

  private:
    size_t Remaining() const { return bytes_.size() - position_; }

    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
};

// One length byte and that many bytes; fails, leaving text empty, when they
// run past the end.
inline bool ReadCountedText(ByteReader& reader, std::string& text) {
    text.clear();
    uint8_t length = 0;
    std::span<const uint8_t> bytes;
    if (!reader.ReadByte(length) || !reader.ReadBytes(length, bytes)) {
        return false;
    }
    text.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
}

}  // namespace core
