/*
 * Keeps a file handle with one owner: whatever is held gets closed before another handle takes its
 * place.
 */
#include "core/owned_file.h"

#include "core/file_utils.h"

namespace core {

OwnedFile& OwnedFile::operator=(OwnedFile&& other) noexcept {
    // Moving onto itself must do nothing, or Close would drop the very handle being moved.
    if (this != &other) {
        Close();
        handle_ = other.Release();
    }
    return *this;
}

platform::FileHandle& OwnedFile::Reset() {
    Close();
    return handle_;
}

platform::FileHandle OwnedFile::Release() {
    const platform::FileHandle handle = handle_;
    handle_ = platform::kNoFile;
    return handle;
}

void OwnedFile::Close() {
    FileClose(handle_);
    handle_ = platform::kNoFile;
}

}  // namespace core
