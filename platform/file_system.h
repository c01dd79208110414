// The host file system as the rest of the program sees it: DOS paths in
// (C:\EUDORA\IN.MBX, resolved through the drive map), small integer handles out,
// and a short list of results in place of errno.
//
// Every file, listing and status call of the program goes through the one
// current FileSystem. Tests replace it (SetFileSystem) with a wrapper that fails
// a chosen call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

using ListingHandle = int;
inline constexpr ListingHandle kNoListing = -1;

// What a file-system call came to.
enum class [[nodiscard]] FsResult{
    ok,
    notFound,       // no such file, directory or drive
    accessDenied,   // the host refused: permissions, read-only medium
    alreadyExists,  // CreateNew on an existing entry; MakeDirectory over a file
    invalidName,    // '/', NUL or ':' inside a component, or an unusable path
    isDirectory,    // a file operation aimed at a directory
    diskFull,       // no space left (or quota exceeded)
    endOfFile,      // Read at the end of the file: nothing transferred
    noMoreEntries,  // NextEntry after the last entry of a listing
    badHandle,      // a handle that is not open
    notSupported,   // the host cannot do this here (hard links on some file systems)
    locked,         // another open file holds the file's lock
    ioError,        // any other host failure
    notDirectory,   // a file holds the name where a directory is needed
};

// A short English phrase for a result ("disk full"), for diagnostics.
const char* Describe(FsResult result);

enum class DriveType { none, removable, fixed, network, cdrom };

// DOS attribute bits of a listed entry.
inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;

// The attribute mask of a DOS find-first that asks for normal, read-only,
// archive and directory entries (hidden and system entries stay out).
inline constexpr uint8_t kListNormalEntries = 0x31;

// The identity of a file or directory on the host (device and inode): a walk
// refuses to enter the same directory twice on one path, and a copy refuses to
// write onto its own source.
struct EntryIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const EntryIdentity&) const = default;
};

struct EntryStatus {
    bool isDirectory = false;  // a directory (or a drive root)
    bool isRegular = false;    // a plain file: not a directory, device, pipe or socket
    // Not writable by this process; for a directory, no entries can be made
    // in it (it may not be written to or searched).
    bool readOnly = false;
    uint64_t size = 0;       // bytes, for a plain file; 0 otherwise
    uint64_t links = 1;      // names of the file (hard links)
    int64_t modified = 0;    // last change of the contents, in ns since 1970
    EntryIdentity identity;  // as Identify tells it
};

struct DirEntry {
    std::string name;        // the entry's name as the host stores it
    uint8_t attributes = 0;  // kAttr* bits
    uint64_t size = 0;       // bytes, for a file
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Opens an existing plain file for reading.
    virtual FsResult OpenRead(std::string_view path, FileHandle& handle) = 0;
    // OpenRead, and the status of what was opened (StatusOpen's): for a
    // host whose open examines the file anyway, one look instead of two.
    // A failed open leaves handle kNoFile; a file opened that could not be
    // examined stays open, and the result says why it could not.
    virtual FsResult OpenReadStatus(std::string_view path, FileHandle& handle, EntryStatus& status);
    // Opens an existing file for reading and writing at its start; with
    // truncate the file is emptied first.
    virtual FsResult OpenUpdate(std::string_view path, bool truncate, FileHandle& handle) = 0;
    // Creates a file, or empties an existing one, for reading and writing.
    // The directory must exist.
    virtual FsResult Create(std::string_view path, FileHandle& handle) = 0;
    // Creates a file that must not exist yet (alreadyExists otherwise),
    // readable and writable by this user only: for temporary files, which
    // may hold a whole mailbox.
    virtual FsResult CreateNew(std::string_view path, FileHandle& handle) = 0;

    // Reads up to count bytes. ok with transferred > 0, or endOfFile with
    // transferred 0 at the end of the file; never a short read before the end.
    virtual FsResult Read(FileHandle handle, void* buffer, size_t count, size_t& transferred) = 0;
    // Read from position onwards, where the file's own position is left to
    // the host (it may move, or stay): one call where Seek and Read take two.
    virtual FsResult ReadAt(FileHandle handle, uint64_t position, void* buffer, size_t count,
                            size_t& transferred);
    // Writes all count bytes or fails (diskFull when the disk has no room).
    virtual FsResult Write(FileHandle handle, const void* buffer, size_t count) = 0;
    // Positions from the start of the file.
    virtual FsResult Seek(FileHandle handle, uint64_t position) = 0;
    // Positions at the end of the file.
    virtual FsResult SeekToEnd(FileHandle handle) = 0;
    // Sets atEnd when the position is at (or past) the end of the file.
    virtual FsResult AtEnd(FileHandle handle, bool& atEnd) = 0;
    // Forces written data to the disk.
    virtual FsResult Sync(FileHandle handle) = 0;
    // Forces everything written to the file system that holds handle's file
    // to the disk: one pass, and one cache flush of the drive, for all the
    // files written since.
    virtual FsResult SyncFileSystem(FileHandle handle) = 0;
    // Starts the bytes written to handle's file on their way to the disk and
    // returns without waiting for them: a hint, which may do nothing.
    virtual void StartWriteBack(FileHandle) {}
    // Cuts an open file back to length bytes (a failed append is undone so).
    virtual FsResult Truncate(FileHandle handle, uint64_t length) = 0;
    // Gives an open file the permission bits of an existing entry (and, when
    // this process may, its owner and group), before it replaces that entry.
    virtual FsResult MatchPermissions(FileHandle handle, std::string_view existing) = 0;
    // Gives an open file the permission bits a plain Create gives (0666 less
    // the umask), less the group's or others' access when one of the files it
    // is made from (sources) is not readable by them or cannot be examined.
    virtual FsResult UsePlainPermissions(FileHandle handle,
                                         const std::vector<std::string>& sources) = 0;
    // Gives an open file the access and modification times of source, as
    // cp -p keeps them.
    virtual FsResult CopyTimes(FileHandle handle, std::string_view source) = 0;
    virtual FsResult Close(FileHandle handle) = 0;
    // Takes an open file's lock without waiting; it is held until the handle
    // is closed, so that anyone can tell the file is still being written:
    // locked when another open file holds it, notSupported where the file
    // system has no locks.
    virtual FsResult Lock(FileHandle handle) = 0;

    // Deletes a file (not a directory).
    virtual FsResult Delete(std::string_view path) = 0;
    // Deletes a plain file only when nobody holds its lock (Lock), found out
    // without waiting: locked when someone does, notSupported where no lock
    // can be taken; the file then stays. A symbolic link, a directory or
    // anything else but a plain file is neither opened nor deleted.
    virtual FsResult DeleteUnlocked(std::string_view path) = 0;
    // Renames or moves a file; an existing target is replaced.
    virtual FsResult Rename(std::string_view from, std::string_view to) = 0;
    // Gives an existing file a second name (a hard link) that must not exist
    // yet; notSupported where the file system has no such links.
    virtual FsResult Link(std::string_view existing, std::string_view newName) = 0;
    // Status of a file, a directory or a drive root (C:\ or C:).
    virtual FsResult Status(std::string_view path, EntryStatus& status) = 0;
    // Status without readOnly (left false): one look at the entry, where
    // Status also asks the host whether it may be written.
    virtual FsResult Examine(std::string_view path, EntryStatus& status);
    virtual FsResult Identify(std::string_view path, EntryIdentity& identity) = 0;
    // The identity of what an open handle reads or writes.
    virtual FsResult IdentifyOpen(FileHandle handle, EntryIdentity& identity) = 0;
    // The status of what an open handle reads or writes (readOnly is not told).
    virtual FsResult StatusOpen(FileHandle handle, EntryStatus& status) = 0;
    // Sets inside when path, with every symbolic link on it followed, is
    // directory (its links followed too) or lies below it. Neither needs to
    // exist: what does not exist yet is taken as written.
    virtual FsResult Contains(std::string_view directory, std::string_view path, bool& inside) = 0;
    // Creates one directory; its parent must exist.
    virtual FsResult MakeDirectory(std::string_view path) = 0;

    // Starts a DOS-style listing of directory + pattern (the pattern is the
    // last component: "*.mbx", "*.*", "IN.MBX"), wildcards compared without
    // regard to case. Entries whose attributes are not allowed by the mask
    // are left out (as find-first does: hidden, system and directory entries
    // need their bit; plain files always qualify). "." and ".." are never
    // listed. A name that starts with "." is hidden.
    virtual FsResult OpenListing(std::string_view directory, std::string_view pattern,
                                 uint8_t attributeMask, ListingHandle& listing) = 0;
    // The next entry, or noMoreEntries.
    virtual FsResult NextEntry(ListingHandle listing, DirEntry& entry) = 0;
    virtual void CloseListing(ListingHandle listing) = 0;

    // The type of drive A + index (0 for A); none when the map has no such drive.
    virtual DriveType GetDriveType(int driveIndex) = 0;
};

// The file system in use: the host's, unless a test has installed another.
FileSystem& Files();

// Installs a replacement (nullptr puts the host's back); returns the one before.
FileSystem* SetFileSystem(FileSystem* replacement);

// The host's own file system, for wrappers that forward to it.
FileSystem& HostFiles();

// While one exists, the host's file system lists a directory for a lookup
// of a name in other letter case at most once, and keeps in that listing
// the names it creates, renames and deletes itself, so that a run over
// thousands of mailboxes in one folder costs linear time. Entries that
// others add or remove meanwhile are not seen. The process's umask and
// effective ids are asked once, when the outermost scope begins, and stand
// until it ends, as do the owners of the directories files are made in. Scopes may nest; the
// listings are dropped when the outermost ends. One per run.
class ListingCacheScope {
  public:
    ListingCacheScope();
    ~ListingCacheScope();
    ListingCacheScope(const ListingCacheScope&) = delete;
    ListingCacheScope& operator=(const ListingCacheScope&) = delete;
};

class ListingCache;

// While one exists on a thread (a worker of the mailbox import), that
// thread's lookups keep listings of their own instead of the run's, so that
// no thread waits for another's lookups; a directory may then be listed
// once by each thread. Only for threads that look up what the run itself
// does not create or remove (Eudora's files): their listings never see the
// run's own changes.
class ThreadListingScope {
  public:
    ThreadListingScope();
    ~ThreadListingScope();
    ThreadListingScope(const ThreadListingScope&) = delete;
    ThreadListingScope& operator=(const ThreadListingScope&) = delete;

  private:
    std::unique_ptr<ListingCache> cache_;
};

}  // namespace platform
