// Fault injection beneath the code under test: a file system that passes
// every call on to another one (the host's, or a MemoryFileSystem) but fails
// the nth call of a chosen operation with a chosen result, once or from then
// on, and counts the calls of each operation. A fault sweep arms call 1, 2,
// 3, ... in turn until a run ends with no fault fired.
//
//     FaultFileSystem faults(platform::HostFiles());
//     ScopedFileSystem installed(faults);
//     faults.FailCall(FsOperation::write, 2, platform::FsResult::diskFull);
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "tests/support/forwarding_file_system.h"

namespace testing_support {

// The operations a fault can be aimed at. open covers OpenRead and
// OpenUpdate, create covers Create and CreateNew, sync covers Sync and
// SyncFileSystem, status covers Status and StatusOpen, rename covers Rename and
// Link, seek covers Seek and SeekToEnd, deleteFile covers Delete and
// DeleteUnlocked; listing is OpenListing, nextEntry a step of an open listing.
enum class FsOperation {
    open,
    create,
    read,
    write,
    seek,
    atEnd,
    sync,
    close,
    rename,
    deleteFile,
    makeDirectory,
    listing,
    nextEntry,
    status,
    lock,
};
inline constexpr size_t kFsOperationCount = static_cast<size_t>(FsOperation::lock) + 1;

class FaultFileSystem : public ForwardingFileSystem {
  public:
    explicit FaultFileSystem(platform::FileSystem& target) : ForwardingFileSystem(target) {}

    // Makes the nth call of operation from now on (1: the next one) fail with
    // result, and with persistent every call after it as well. A failing call
    // transfers nothing and hands out no handle; a failing close still closes.
    // Arming an operation again replaces its fault.
    void FailCall(FsOperation operation, size_t n, platform::FsResult result,
                  bool persistent = false);
    // Makes every status call for path (spelt as the code under test passes
    // it) fail with result, counted as a status call and as a fault fired.
    void FailStatusOf(std::string_view path, platform::FsResult result);
    // Makes every status, identify, read open and listing call for path (one
    // trailing backslash ignored) fail with result, as for an entry behind a
    // directory that may not be searched; each counted as a fault fired.
    void FailAccessTo(std::string_view path, platform::FsResult result);
    // Disarms every fault; the counts stay.
    void ClearFaults();
    // Disarms every fault and zeroes the counts.
    void Reset();
    // Calls of an operation since construction (or Reset), failed ones
    // included.
    size_t Calls(FsOperation operation) const { return slot(operation).calls; }
    // Faults that have fired since construction (or Reset).
    size_t FaultsFired() const { return fired_; }

    platform::FsResult OpenRead(std::string_view path, platform::FileHandle& handle) override;
    platform::FsResult OpenUpdate(std::string_view path, bool truncate,
                                  platform::FileHandle& handle) override;
    platform::FsResult Create(std::string_view path, platform::FileHandle& handle) override;
    platform::FsResult CreateNew(std::string_view path, platform::FileHandle& handle) override;
    platform::FsResult Read(platform::FileHandle handle, void* buffer, size_t count,
                            size_t& transferred) override;
    platform::FsResult Write(platform::FileHandle handle, const void* buffer,
                             size_t count) override;
    platform::FsResult Seek(platform::FileHandle handle, uint64_t position) override;
    platform::FsResult SeekToEnd(platform::FileHandle handle) override;
    platform::FsResult AtEnd(platform::FileHandle handle, bool& atEnd) override;
    platform::FsResult Sync(platform::FileHandle handle) override;
    platform::FsResult SyncFileSystem(platform::FileHandle handle) override;
    platform::FsResult Close(platform::FileHandle handle) override;
    platform::FsResult Lock(platform::FileHandle handle) override;
    platform::FsResult Delete(std::string_view path) override;
    platform::FsResult DeleteUnlocked(std::string_view path) override;
    platform::FsResult Rename(std::string_view from, std::string_view to) override;
    platform::FsResult Link(std::string_view existing, std::string_view newName) override;
    platform::FsResult Status(std::string_view path, platform::EntryStatus& status) override;
    platform::FsResult StatusOpen(platform::FileHandle handle,
                                  platform::EntryStatus& status) override;
    platform::FsResult Identify(std::string_view path, platform::EntryIdentity& identity) override;
    platform::FsResult MakeDirectory(std::string_view path) override;
    platform::FsResult OpenListing(std::string_view directory, std::string_view pattern,
                                   uint8_t attributeMask,
                                   platform::ListingHandle& listing) override;
    platform::FsResult NextEntry(platform::ListingHandle listing,
                                 platform::DirEntry& entry) override;

  private:
    struct Slot {
        size_t calls = 0;
        size_t failAt = 0;  // the call number that fails; 0: no fault armed
        bool persistent = false;
        platform::FsResult result = platform::FsResult::ok;
    };

    // Counts a call of operation; true (with the result to give) when it fails.
    bool Fails(FsOperation operation, platform::FsResult& result);
    // True (with the result to give) for a path armed by FailAccessTo.
    bool AccessFails(std::string_view path, platform::FsResult& result);
    // True (with the result to give) for a path armed by FailStatusOf.
    bool StatusFails(std::string_view path, platform::FsResult& result);
    Slot& slot(FsOperation operation) { return slots_[static_cast<size_t>(operation)]; }
    const Slot& slot(FsOperation operation) const { return slots_[static_cast<size_t>(operation)]; }

    std::array<Slot, kFsOperationCount> slots_{};
    std::map<std::string, platform::FsResult> failingStatus_;
    std::map<std::string, platform::FsResult, std::less<>> failingAccess_;
    size_t fired_ = 0;
    // The import's workers call at once.
    std::mutex mutex_;
};

// Installs a file system for the life of the object and puts the previous
// one back at the end.
class ScopedFileSystem {
  public:
    explicit ScopedFileSystem(platform::FileSystem& files)
        : previous_(platform::SetFileSystem(&files)) {}
    ~ScopedFileSystem() { platform::SetFileSystem(previous_); }
    ScopedFileSystem(const ScopedFileSystem&) = delete;
    ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

  private:
    platform::FileSystem* previous_;
};

}  // namespace testing_support
