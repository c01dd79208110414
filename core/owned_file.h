// A file handle that closes itself: moved from owner to owner, never copied,
// so that no way out of a function leaks it or closes it twice.
#pragma once

#include "platform/file_system.h"

namespace core {

class OwnedFile {
  public:
    OwnedFile() = default;
    ~OwnedFile() { Close(); }
    OwnedFile(OwnedFile&& other) noexcept : handle_(other.Release()) {}
    OwnedFile& operator=(OwnedFile&& other) noexcept;
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;

    platform::FileHandle get() const { return handle_; }
    bool isOpen() const { return handle_ != platform::kNoFile; }
    // Closes what it holds and gives an open the place for the new handle:
    // FileOpenRead(path, file.Reset()).
    platform::FileHandle& Reset();
    // Hands the handle over to a caller that closes it.
    platform::FileHandle Release();
    void Close();

  private:
    platform::FileHandle handle_ = platform::kNoFile;
};

}  // namespace core
