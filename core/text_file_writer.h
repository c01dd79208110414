// Collecting output bytes in an owner's buffer and writing them to an open
// file when the buffer fills or on Flush. A failed write keeps the bytes
// and reaches the owner as a false result.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/byte_sink.h"
#include "platform/file_system.h"

namespace core {

// The line end of every line the program writes.
inline constexpr std::string_view kCrLf = "\r\n";

class TextFileWriter {
  public:
    // Owner's handle and buffer; nothing pending.
    void Init(platform::FileHandle handle, char* buffer, uint32_t capacity);
    // From now on the collected bytes go to sink instead of the handle
    // (nullptr: back to the handle).
    void Redirect(ByteSink* target) { sink = target; }
    // Discards the collected bytes.
    void Reset() { pending = 0; }
    // Stores a NUL-terminated text, with one NUL after it when addTerminator
    // is set, flushing each time the buffer fills.
    bool Write(const char* text, bool addTerminator = false);
    // Stores a byte range, flushing each time the buffer fills.
    bool WriteBytes(const char* start, uint32_t count);
    bool WriteBytes(std::string_view text) {
        return WriteBytes(text.data(), static_cast<uint32_t>(text.size()));
    }
    // Writes the pending bytes; on failure they stay pending.
    bool Flush();

    uint32_t Pending() const { return pending; }

  private:
    platform::FileHandle handle = platform::kNoFile;
    char* buffer = nullptr;
    uint32_t capacity = 0;
    uint32_t pending = 0;  // bytes collected and not yet written
    ByteSink* sink = nullptr;
};

}  // namespace core
