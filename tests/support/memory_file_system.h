// An in-memory platform::FileSystem for tests: a tree of DOS drives,
// directories and files that never touches the host. Names compare ignoring
// ASCII case and keep the spelling they were created with; listings follow
// the pattern and attribute rules of platform/file_system.h. A read-chunk
// limit makes every read return at most a few bytes, to sweep the readers'
// buffer boundaries, and a capacity makes writes fail with diskFull.
//
// Paths must carry a drive letter (C:\A\B); doubled backslashes are passed
// over, "." and ".." resolve on the text and stop at the drive root.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace testing_support {

class MemoryFileSystem : public platform::FileSystem {
  public:
    // Drive C, fixed and empty.
    MemoryFileSystem();
    ~MemoryFileSystem() override;

    // Adds a drive of a type, or changes its type; none removes the drive and
    // everything on it.
    void SetDriveType(char letter, platform::DriveType type);
    // Writes a file (and its missing directories); false for a bad path or
    // when a file stands where a directory should be.
    bool AddFile(std::string_view path, std::string_view bytes);
    bool AddDirectory(std::string_view path);
    // Extra DOS attribute bits reported in listings (hidden, system); the
    // read-only bit also makes opening for writing fail with accessDenied.
    bool SetAttributes(std::string_view path, uint8_t attributes);

    // The bytes of a file; nothing when there is no such file.
    std::optional<std::string> Contents(std::string_view path) const;
    bool Exists(std::string_view path) const;
    // Names in a directory, as spelled, sorted ignoring case.
    std::vector<std::string> List(std::string_view path) const;

    // Reads return at most this many bytes (0: no limit).
    void SetReadChunkLimit(size_t bytes) { readChunkLimit_ = bytes; }
    // Total bytes all files may hold; a write beyond it fails with diskFull
    // and transfers nothing (nothing: no limit).
    void SetCapacity(std::optional<size_t> bytes) { capacity_ = bytes; }

    // Handles and listings not yet closed, to check that code releases them.
    size_t OpenHandleCount() const { return handles_.size(); }
    size_t OpenListingCount() const { return listings_.size(); }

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
    platform::FsResult Truncate(platform::FileHandle handle, uint64_t length) override;
    platform::FsResult MatchPermissions(platform::FileHandle handle,
                                        std::string_view existing) override;
    platform::FsResult UsePlainPermissions(platform::FileHandle handle,
                                           const std::vector<std::string>& sources) override;
    platform::FsResult CopyTimes(platform::FileHandle handle, std::string_view source) override;
    platform::FsResult Close(platform::FileHandle handle) override;
    platform::FsResult Lock(platform::FileHandle handle) override;
    platform::FsResult Delete(std::string_view path) override;
    platform::FsResult DeleteUnlocked(std::string_view path) override;
    platform::FsResult Rename(std::string_view from, std::string_view to) override;
    platform::FsResult Link(std::string_view existing, std::string_view newName) override;
    platform::FsResult Status(std::string_view path, platform::EntryStatus& status) override;
    platform::FsResult Identify(std::string_view directory,
                                platform::EntryIdentity& identity) override;
    platform::FsResult StatusOpen(platform::FileHandle handle,
                                  platform::EntryStatus& status) override;
    platform::FsResult IdentifyOpen(platform::FileHandle handle,
                                    platform::EntryIdentity& identity) override;
    platform::FsResult Contains(std::string_view directory, std::string_view path,
                                bool& inside) override;
    platform::FsResult MakeDirectory(std::string_view path) override;
    platform::FsResult OpenListing(std::string_view directory, std::string_view pattern,
                                   uint8_t attributeMask,
                                   platform::ListingHandle& listing) override;
    platform::FsResult NextEntry(platform::ListingHandle listing,
                                 platform::DirEntry& entry) override;
    void CloseListing(platform::ListingHandle listing) override;
    platform::DriveType GetDriveType(int driveIndex) override;

    struct Node;  // a directory or a file of the tree

  private:
    // A parsed path: the drive letter (upper case) and its components.
    struct Path {
        char drive = 0;
        std::vector<std::string> components;
    };
    struct OpenFile {
        std::shared_ptr<std::string> data;  // shared, so a deleted open file stays readable
        uint64_t position = 0;
        bool writable = false;
        uint64_t nodeId = 0;  // the file's identity, as Identify gives it
        bool locked = false;  // holds the file's lock (Lock)
    };
    struct Listing {
        std::vector<platform::DirEntry> entries;  // matching entries, taken at the start
        size_t next = 0;
    };

    static platform::FsResult Parse(std::string_view text, Path& path);
    Node* Find(const Path& path) const;
    // Parses text and finds its node: the parse result, notFound, or ok.
    platform::FsResult Lookup(std::string_view text, Path& path, Node*& node) const;
    Node* FindParent(const Path& path) const;
    Node* MakeDirectories(const Path& path);
    platform::FsResult OpenFileAt(std::string_view path, bool writable, bool truncate,
                                  platform::FileHandle& handle);
    platform::FsResult CreateFile(std::string_view path, bool mustBeNew,
                                  platform::FileHandle& handle);
    platform::FileHandle AddHandle(const Node& node, bool writable);
    // Whether an open handle other than except holds the lock of a file.
    bool IsLocked(uint64_t nodeId, platform::FileHandle except) const;
    size_t StoredBytes() const;

    std::map<char, std::unique_ptr<Node>> drives_;  // drive letter to its root
    std::map<char, platform::DriveType> driveTypes_;
    std::map<platform::FileHandle, OpenFile> handles_;
    std::map<platform::ListingHandle, Listing> listings_;
    platform::FileHandle nextHandle_ = 3;
    platform::ListingHandle nextListing_ = 1;
    uint64_t nextNodeId_ = 1;
    size_t readChunkLimit_ = 0;
    std::optional<size_t> capacity_;
};

}  // namespace testing_support
