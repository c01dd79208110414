// A FileSystem that passes every call on to another one, so that a test
// double overrides only the calls it wants to fail or observe.
#pragma once

#include "platform/file_system.h"

namespace testing_support {

// Hands each call unchanged to one target file system and returns the target's answer, so a
// derived double overrides just the calls it cares about and the rest keep working. File and
// listing handles are the target's own values: nothing is translated or recorded here, so a handle
// obtained through this object and one obtained from the target directly are interchangeable. The
// object keeps no state but a reference to the target. A derived class such as FaultFileSystem
// decides in its override whether to fail a call or let it reach the target.
class ForwardingFileSystem : public platform::FileSystem {
  public:
    using DirEntry = platform::DirEntry;
    using DriveType = platform::DriveType;
    using EntryIdentity = platform::EntryIdentity;
    using EntryStatus = platform::EntryStatus;
    using FileHandle = platform::FileHandle;
    using FileSystem = platform::FileSystem;
    using FsResult = platform::FsResult;
    using ListingHandle = platform::ListingHandle;

    // Keeps a reference and takes no ownership: the target must outlive this object.
    explicit ForwardingFileSystem(FileSystem& target) : target_(target) {}

    FsResult OpenRead(std::string_view path, FileHandle& handle) override {
        return target_.OpenRead(path, handle);
    }
    FsResult OpenUpdate(std::string_view path, bool truncate, FileHandle& handle) override {
        return target_.OpenUpdate(path, truncate, handle);
    }
    FsResult Create(std::string_view path, FileHandle& handle) override {
        return target_.Create(path, handle);
    }
    FsResult CreateNew(std::string_view path, FileHandle& handle) override {
        return target_.CreateNew(path, handle);
    }
    // Passes the target's result and transferred count through together, so a short read by the
    // target reaches the caller as a short read.
    FsResult Read(FileHandle handle, void* buffer, size_t count, size_t& transferred) override {
        return target_.Read(handle, buffer, count, transferred);
    }
    FsResult Write(FileHandle handle, const void* buffer, size_t count) override {
        return target_.Write(handle, buffer, count);
    }
    FsResult Seek(FileHandle handle, uint64_t position) override {
        return target_.Seek(handle, position);
    }
    FsResult SeekToEnd(FileHandle handle) override { return target_.SeekToEnd(handle); }
    FsResult AtEnd(FileHandle handle, bool& atEnd) override { return target_.AtEnd(handle, atEnd); }
    FsResult Sync(FileHandle handle) override { return target_.Sync(handle); }
    FsResult SyncFileSystem(FileHandle handle) override { return target_.SyncFileSystem(handle); }
    // Has no result to return, so an override can observe this call but has no failure to report
    // through it.
    void StartWriteBack(FileHandle handle) override { target_.StartWriteBack(handle); }
    FsResult Truncate(FileHandle handle, uint64_t length) override {
        return target_.Truncate(handle, length);
    }
    FsResult MatchPermissions(FileHandle handle, std::string_view existing) override {
        return target_.MatchPermissions(handle, existing);
    }
    FsResult UsePlainPermissions(FileHandle handle,
                                 const std::vector<std::string>& sources) override {
        return target_.UsePlainPermissions(handle, sources);
    }
    FsResult CopyTimes(FileHandle handle, std::string_view source) override {
        return target_.CopyTimes(handle, source);
    }
    FsResult Close(FileHandle handle) override { return target_.Close(handle); }
    FsResult Lock(FileHandle handle) override { return target_.Lock(handle); }
    FsResult Delete(std::string_view path) override { return target_.Delete(path); }
    // Goes straight to the target's DeleteUnlocked. If the target then calls its own Delete, as
    // MemoryFileSystem does, that inner call does not come back through this object, so a double
    // that overrides Delete alone does not see it. Override both to catch both.
    FsResult DeleteUnlocked(std::string_view path) override { return target_.DeleteUnlocked(path); }
    FsResult Rename(std::string_view from, std::string_view to) override {
        return target_.Rename(from, to);
    }
    FsResult Link(std::string_view existing, std::string_view newName) override {
        return target_.Link(existing, newName);
    }
    FsResult Status(std::string_view path, EntryStatus& status) override {
        return target_.Status(path, status);
    }
    FsResult Identify(std::string_view path, EntryIdentity& identity) override {
        return target_.Identify(path, identity);
    }
    FsResult IdentifyOpen(FileHandle handle, EntryIdentity& identity) override {
        return target_.IdentifyOpen(handle, identity);
    }
    FsResult StatusOpen(FileHandle handle, EntryStatus& status) override {
        return target_.StatusOpen(handle, status);
    }
    FsResult Contains(std::string_view directory, std::string_view path, bool& inside) override {
        return target_.Contains(directory, path, inside);
    }
    FsResult MakeDirectory(std::string_view path) override { return target_.MakeDirectory(path); }
    FsResult OpenListing(std::string_view directory, std::string_view pattern,
                         uint8_t attributeMask, ListingHandle& listing) override {
        return target_.OpenListing(directory, pattern, attributeMask, listing);
    }
    FsResult NextEntry(ListingHandle listing, DirEntry& entry) override {
        return target_.NextEntry(listing, entry);
    }
    // FaultFileSystem does not override this, so a listing whose NextEntry was made to fail can
    // still be closed in the target.
    void CloseListing(ListingHandle listing) override { target_.CloseListing(listing); }
    DriveType GetDriveType(int driveIndex) override { return target_.GetDriveType(driveIndex); }

  protected:
    // For derived doubles that need the target itself: a call made through it skips the overrides,
    // while a call on this object runs them.
    FileSystem& target() { return target_; }

  private:
    FileSystem& target_;
};

}  // namespace testing_support
