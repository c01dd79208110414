// A handle that closes itself: moved from owner to owner, never copied, so
// that no way out of a function leaks it or closes it twice.
#pragma once

#include <utility>

namespace core {

template <typename Handle, Handle kNone, void (*CloseHandle)(Handle)>
class OwnedHandle {
  public:
    OwnedHandle() = default;
    ~OwnedHandle() { Close(); }
    OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.Release()) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        if (this != &other) {
            Close();
            handle_ = other.Release();
        }
        return *this;
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    Handle get() const { return handle_; }
    bool isOpen() const { return handle_ != kNone; }
    // Closes what it holds and gives an open the place for the new handle:
    // FileOpenRead(path, file.Reset()).
    Handle& Reset() {
        Close();
        return handle_;
    }
    // Hands the handle over to a caller that closes it.
    Handle Release() { return std::exchange(handle_, kNone); }
    void Close() {
        if (handle_ != kNone)
            CloseHandle(Release());
    }

  private:
    Handle handle_ = kNone;
};

}  // namespace core
