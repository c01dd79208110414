#include "core/text_file_writer.h"

#include <cstring>

#include "core/file_utils.h"

namespace core {

void TextFileWriter::Init(platform::FileHandle fileHandle, char* ownerBuffer, uint32_t bufferSize) {
    handle = fileHandle;
    buffer = ownerBuffer;
    capacity = bufferSize;
    pending = 0;
    sink = nullptr;
}

// The buffer is flushed only when a byte has to go into a full one, so a
// text that exactly fills the buffer stays pending until the next write or
// the owner's Flush.
bool TextFileWriter::WriteBytes(const char* start, uint32_t count) {
    if (count == 0)
        return true;
    if (buffer == nullptr || capacity == 0)
        return false;
    while (count > capacity - pending) {
        const uint32_t room = capacity - pending;
        std::memcpy(buffer + pending, start, room);
        pending += room;
        start += room;
        count -= room;
        if (!Flush())
            return false;
    }
    std::memcpy(buffer + pending, start, count);
    pending += count;
    return true;
}

bool TextFileWriter::Write(const char* text, bool addTerminator) {
    if (!WriteBytes(text, static_cast<uint32_t>(std::strlen(text))))
        return false;
    if (!addTerminator)
        return true;
    const char terminator = '\0';
    return WriteBytes(&terminator, 1);
}

bool TextFileWriter::Flush() {
    if (pending == 0)
        return true;
    const bool written = sink != nullptr
                             ? sink->Take(buffer, pending)
                             : FileWriteBlock(handle, buffer, pending) == platform::FsResult::ok;
    if (!written)
        return false;
    pending = 0;
    return true;
}

}  // namespace core
