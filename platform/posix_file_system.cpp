// The host FileSystem on POSIX.
//
//   results      errno turned into FsResult
//   handles      the tables that map file and listing handles to host state
//   files        opening only plain files, without blocking
//   locks        open file description locks on temporary files
//   listings     attributes and the find-first mask rule
//   host         the FileSystem itself: files, entries, listings over an open DIR*
//   selection    Files, SetFileSystem, HostFiles, Describe
//
// Every DOS path is resolved through the current drive map; callers never
// see errno. Interrupted calls are retried and partial transfers looped here.
#include "platform/file_system.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "platform/dos_path.h"
#include "platform/dos_wildcard.h"
#include "platform/listing_cache.h"
#include "platform/posix_calls.h"

namespace platform {
namespace {

// ---- results ----

FsResult FromErrno(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return FsResult::diskFull;
        case EACCES:
        case EPERM:
        case EROFS:
            return FsResult::accessDenied;
        case ENOENT:
        case ENOTDIR:
            return FsResult::notFound;
        case EISDIR:
            return FsResult::isDirectory;
        case EEXIST:
            return FsResult::alreadyExists;
        case ENAMETOOLONG:
            return FsResult::invalidName;
        default:
            return FsResult::ioError;
    }
}

// The listings of the run in hand, and how many scopes keep them; threads
// share them one at a time. The process's umask and effective ids, asked
// once when the outermost scope begins, stand for the whole run: reading
// the umask means setting it, which no thread may do while others create
// files.
struct RunListings {
    std::recursive_mutex mutex;
    ListingCache cache;
    int scopes = 0;
    std::atomic<bool> factsKnown{false};
    mode_t umask = 0;
    uid_t effectiveUser = 0;
    gid_t effectiveGroup = 0;
};

RunListings& Listings() {
    static RunListings listings;
    return listings;
}

mode_t AskUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

mode_t CurrentUmask() {
    const RunListings& run = Listings();
    return run.factsKnown.load(std::memory_order_acquire) ? run.umask : AskUmask();
}

uid_t EffectiveUser() {
    const RunListings& run = Listings();
    return run.factsKnown.load(std::memory_order_acquire) ? run.effectiveUser : geteuid();
}

gid_t EffectiveGroup() {
    const RunListings& run = Listings();
    return run.factsKnown.load(std::memory_order_acquire) ? run.effectiveGroup : getegid();
}

// A worker thread's own listings (ThreadListingScope), used without a lock.
thread_local ListingCache* threadListings = nullptr;

// The listings a lookup uses while it lasts: the thread's own, else the
// run's under their lock; none outside a run.
class ListingsInUse {
  public:
    ListingsInUse() {
        if (threadListings == nullptr)
            lock_ = std::unique_lock(Listings().mutex);
    }
    ListingCache* cache() const {
        if (threadListings != nullptr)
            return threadListings;
        return Listings().scopes > 0 ? &Listings().cache : nullptr;
    }

  private:
    std::unique_lock<std::recursive_mutex> lock_;
};

void NoteCreated(const std::string& hostPath) {
    const ListingsInUse listings;
    if (ListingCache* cache = listings.cache())
        cache->NoteCreated(hostPath);
}

void NoteRemoved(const std::string& hostPath) {
    const ListingsInUse listings;
    if (ListingCache* cache = listings.cache())
        cache->NoteRemoved(hostPath);
}

FsResult Resolve(std::string_view dosPath, std::string& hostPath) {
    const ListingsInUse listings;
    return ResolveDosPath(CurrentDriveMap(), dosPath, hostPath, listings.cache());
}

FsResult ResolveForCreate(std::string_view dosPath, std::string& hostPath) {
    const ListingsInUse listings;
    return ResolveDosPathForCreate(CurrentDriveMap(), dosPath, hostPath, listings.cache());
}

// Makes call (FsResult from a host path) on the entry dosPath names, its
// last component tried as written first, so that the call itself tells
// whether it is there; only when it is not, once more on the entry that
// matches it in other letter case or encoding, if one does.
template <typename Call>
FsResult WithEntry(std::string_view dosPath, Call&& call) {
    std::string hostPath;
    DeferredComponent deferred;
    FsResult resolved = FsResult::ok;
    {
        const ListingsInUse listings;
        resolved = ResolveDosPathDeferred(CurrentDriveMap(), dosPath, hostPath, deferred,
                                          listings.cache());
    }
    if (resolved != FsResult::ok)
        return resolved;
    const FsResult result = call(hostPath);
    if (result != FsResult::notFound || deferred.directory.empty())
        return result;
    std::string matched;
    {
        const ListingsInUse listings;
        matched = ResolveDeferred(deferred, listings.cache());
    }
    return matched == hostPath ? result : call(matched);
}

// The status of the entry dosPath names, links followed, and its host path.
FsResult StatEntry(std::string_view dosPath, struct stat& status, std::string& hostPath) {
    return WithEntry(dosPath, [&](const std::string& path) {
        if (stat(path.c_str(), &status) != 0)
            return FromErrno(errno);
        hostPath = path;
        return FsResult::ok;
    });
}

// ---- handles ----

struct Listing {
    DIR* directory;       // open host directory; the position of the listing
    std::string pattern;  // DOS wildcard pattern for the names
    uint8_t mask;         // find-first attribute mask
};

// The listings' table is used under its lock: the import's worker threads
// open and close at once.
std::shared_mutex& HandleTablesMutex() {
    static std::shared_mutex mutex;
    return mutex;
}

// The descriptors, in chunks that never move once made, so that a read or a
// write finds its descriptor without a lock while other threads open and
// close files. Beside each, its file position as this side moved it (every
// open starts at 0): the end test needs no seek to ask it. -1 where a
// failed call left it unknown.
class FileTable {
  public:
    FileTable() = default;
    ~FileTable() {
        for (std::atomic<Chunk*>& chunk : chunks_)
            delete chunk.load(std::memory_order_relaxed);
    }
    FileTable(const FileTable&) = delete;
    FileTable& operator=(const FileTable&) = delete;

    // -1 when the handle is not open.
    int DescriptorOf(FileHandle handle) const {
        const Slot* slot = SlotOf(handle);
        return slot == nullptr ? -1 : slot->descriptor.load(std::memory_order_acquire);
    }

    // Only the thread that uses an open handle moves its position.
    std::atomic<int64_t>* PositionOf(FileHandle handle) {
        Slot* slot = SlotOf(handle);
        return slot == nullptr ? nullptr : &slot->position;
    }

    // The lowest free handle; kNoFile when every one is taken.
    FileHandle Add(int descriptor) {
        const std::lock_guard lock(mutex_);
        for (size_t c = 0; c < kChunks; ++c) {
            Chunk* chunk = chunks_[c].load(std::memory_order_relaxed);
            if (chunk == nullptr) {
                chunk = new Chunk;
                for (Slot& slot : *chunk)
                    slot.descriptor.store(-1, std::memory_order_relaxed);
                chunks_[c].store(chunk, std::memory_order_release);
            }
            for (size_t i = 0; i < kChunkSize; ++i) {
                Slot& slot = (*chunk)[i];
                if (slot.descriptor.load(std::memory_order_relaxed) >= 0)
                    continue;
                slot.position.store(0, std::memory_order_relaxed);
                slot.descriptor.store(descriptor, std::memory_order_release);
                return static_cast<FileHandle>(c * kChunkSize + i);
            }
        }
        return kNoFile;
    }

    void Release(FileHandle handle) {
        const std::lock_guard lock(mutex_);
        Chunk* chunk =
            chunks_[static_cast<size_t>(handle) / kChunkSize].load(std::memory_order_relaxed);
        (*chunk)[static_cast<size_t>(handle) % kChunkSize].descriptor.store(
            -1, std::memory_order_release);
    }

  private:
    static constexpr size_t kChunkSize = 1024;
    static constexpr size_t kChunks = 1024;
    struct Slot {
        std::atomic<int> descriptor;
        std::atomic<int64_t> position{0};
    };
    using Chunk = std::array<Slot, kChunkSize>;

    Slot* SlotOf(FileHandle handle) const {
        if (handle < 0 || static_cast<size_t>(handle) >= kChunks * kChunkSize)
            return nullptr;
        Chunk* chunk =
            chunks_[static_cast<size_t>(handle) / kChunkSize].load(std::memory_order_acquire);
        if (chunk == nullptr)
            return nullptr;
        return &(*chunk)[static_cast<size_t>(handle) % kChunkSize];
    }

    std::mutex mutex_;  // of Add and Release
    std::array<std::atomic<Chunk*>, kChunks> chunks_{};
};

// Handles are indexes into the tables; a slot is reused once freed.
FileTable& OpenFiles() {
    static FileTable files;
    return files;
}

std::vector<std::unique_ptr<Listing>>& OpenListings() {
    static std::vector<std::unique_ptr<Listing>> listings;  // nullptr for a free slot
    return listings;
}

// The host descriptor of a handle; -1 when the handle is not open.
int DescriptorOf(FileHandle handle) {
    return OpenFiles().DescriptorOf(handle);
}

FileHandle AddFile(int descriptor) {
    return OpenFiles().Add(descriptor);
}

void ReleaseFile(FileHandle handle) {
    OpenFiles().Release(handle);
}

// The position a handle's last call left, -1 when unknown.
void NotePosition(FileHandle handle, int64_t position) {
    if (std::atomic<int64_t>* kept = OpenFiles().PositionOf(handle))
        kept->store(position, std::memory_order_relaxed);
}

void AdvancePosition(FileHandle handle, size_t count) {
    std::atomic<int64_t>* kept = OpenFiles().PositionOf(handle);
    if (kept == nullptr)
        return;
    const int64_t position = kept->load(std::memory_order_relaxed);
    if (position >= 0)
        kept->store(position + static_cast<int64_t>(count), std::memory_order_relaxed);
}

int64_t KnownPosition(FileHandle handle) {
    const std::atomic<int64_t>* kept = OpenFiles().PositionOf(handle);
    return kept == nullptr ? -1 : kept->load(std::memory_order_relaxed);
}

Listing* ListingOf(ListingHandle handle) {
    const std::shared_lock lock(HandleTablesMutex());
    std::vector<std::unique_ptr<Listing>>& listings = OpenListings();
    if (handle < 0 || static_cast<size_t>(handle) >= listings.size())
        return nullptr;
    return listings[static_cast<size_t>(handle)].get();
}

ListingHandle AddListing(std::unique_ptr<Listing> listing) {
    const std::lock_guard lock(HandleTablesMutex());
    std::vector<std::unique_ptr<Listing>>& listings = OpenListings();
    for (size_t i = 0; i < listings.size(); ++i) {
        if (listings[i])
            continue;
        listings[i] = std::move(listing);
        return static_cast<ListingHandle>(i);
    }
    listings.push_back(std::move(listing));
    return static_cast<ListingHandle>(listings.size() - 1);
}

// ---- files ----

// Plain files get what any program's files get; temporary ones stay private.
constexpr mode_t kPlainMode = 0666;
constexpr mode_t kPrivateMode = 0600;
// A write of a block this large starts the block's way to the disk at once:
// a target is synced before it is renamed in, and the disk then works while
// the next block is made, so that the sync has little left to wait for.
constexpr size_t kEarlyWriteBack = 256 * 1024;

// Only the bytes just written: a range of the whole file would have the
// kernel look through every page written before, again at each block.
void WriteBackRange(int descriptor, size_t written) {
    const off_t end = lseek(descriptor, 0, SEEK_CUR);
    if (end >= static_cast<off_t>(written))
        (void)sync_file_range(descriptor, end - static_cast<off_t>(written),
                              static_cast<off_t>(written), SYNC_FILE_RANGE_WRITE);
}

int OpenRetrying(const std::string& hostPath, int flags, mode_t mode) {
    int descriptor;
    do {
        descriptor = open(hostPath.c_str(), flags, mode);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// What an open descriptor is, as a reason to refuse it: only plain files are
// handed out. A pipe or device could block or never end. The descriptor
// keeps O_NONBLOCK, which a plain file's reads and writes never heed.
FsResult CheckPlainFile(int descriptor, struct stat& status) {
    if (fstat(descriptor, &status) != 0)
        return FromErrno(errno);
    if (S_ISDIR(status.st_mode))
        return FsResult::isDirectory;
    if (!S_ISREG(status.st_mode))
        return FsResult::accessDenied;
    return FsResult::ok;
}

// The directory a host path lies in.
std::string HostParentOf(const std::string& hostPath) {
    const size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// The owner and group of a host directory, asked once per run.
FsResult DirectoryOwnerOf(const std::string& directory, std::pair<uint32_t, uint32_t>& owner) {
    {
        const ListingsInUse listings;
        if (ListingCache* cache = listings.cache()) {
            if (const std::pair<uint32_t, uint32_t>* known = cache->FindOwner(directory)) {
                owner = *known;
                return FsResult::ok;
            }
        }
    }
    struct stat status;
    if (stat(directory.c_str(), &status) != 0)
        return FromErrno(errno);
    owner = {status.st_uid, status.st_gid};
    const ListingsInUse listings;
    if (ListingCache* cache = listings.cache())
        cache->StoreOwner(directory, owner);
    return FsResult::ok;
}

// A run as root writes into another user's profile as that user: what it
// creates gets the owner and group of the directory it is created in, set
// on the open descriptor before the entry is put to use. Others change
// nothing.
FsResult GiveToDirectoryOwner(int descriptor, const std::string& hostPath) {
    if (EffectiveUser() != 0)
        return FsResult::ok;
    std::pair<uint32_t, uint32_t> owner;
    if (FsResult found = DirectoryOwnerOf(HostParentOf(hostPath), owner); found != FsResult::ok)
        return found;
    // What root makes in its own directory is its own already.
    if (owner.first == EffectiveUser() && owner.second == EffectiveGroup())
        return FsResult::ok;
    if (fchown(descriptor, owner.first, owner.second) != 0)
        return FromErrno(errno);
    return FsResult::ok;
}

// Opens without blocking (a FIFO would wait for a writer) and checks that
// the entry is a plain file, its status left in examined; a file made new
// (O_EXCL) is one already, is not examined, and goes to the directory's
// owner, or is removed again.
FsResult OpenPlainFile(std::string_view dosPath, int flags, FileHandle& handle,
                       mode_t mode = kPlainMode, struct stat* examined = nullptr) {
    handle = kNoFile;
    std::string hostPath;
    int descriptor = -1;
    const auto open = [&](const std::string& path) {
        descriptor = OpenRetrying(path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
        if (descriptor < 0)
            return FromErrno(errno);
        hostPath = path;
        return FsResult::ok;
    };
    const bool creating = (flags & O_CREAT) != 0;
    FsResult opened = FsResult::ok;
    if (!creating)
        opened = WithEntry(dosPath, open);
    else if (opened = ResolveForCreate(dosPath, hostPath); opened == FsResult::ok)
        opened = open(hostPath);
    if (opened != FsResult::ok)
        return opened;
    if (creating)
        NoteCreated(hostPath);
    const bool madeNew = (flags & O_EXCL) != 0;
    struct stat status;
    FsResult checked = madeNew ? FsResult::ok : CheckPlainFile(descriptor, status);
    if (checked == FsResult::ok && examined != nullptr)
        *examined = status;
    if (checked == FsResult::ok && madeNew) {
        checked = GiveToDirectoryOwner(descriptor, hostPath);
        if (checked != FsResult::ok && unlink(hostPath.c_str()) == 0)
            NoteRemoved(hostPath);
    }
    if (checked != FsResult::ok) {
        close(descriptor);
        return checked;
    }
    handle = AddFile(descriptor);
    return FsResult::ok;
}

// The new directory is opened without following a link, so that only it
// changes hands.
FsResult GiveDirectoryToItsParentsOwner(const std::string& hostPath) {
    if (EffectiveUser() != 0)
        return FsResult::ok;
    const int descriptor =
        OpenRetrying(hostPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (descriptor < 0)
        return FromErrno(errno);
    const FsResult given = GiveToDirectoryOwner(descriptor, hostPath);
    close(descriptor);
    return given;
}

// ---- locks ----

// Open file description locks belong to the open file, not to the process:
// another open of the file conflicts with it in this process too, closing
// some other descriptor of the file keeps it, and only the last close of
// the description (by this process or a forked child) ends it. The kernel
// ends it when the holder dies, and NFS and SMB pass it on to the server,
// so runs on other machines or in other pid namespaces see it as well.
// Writers hold a write lock; a read lock can be taken only when nobody does.
FsResult TakeLock(int descriptor, short type) {
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;  // l_start and l_len 0: the whole file
    int result;
    do {
        result = fcntl(descriptor, F_OFD_SETLK, &lock);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return FsResult::ok;
    switch (errno) {
        case EAGAIN:
        case EACCES:
            return FsResult::locked;
        case ENOLCK:      // NFS without a lock service
        case EOPNOTSUPP:  // file systems without locks
        case ENOSYS:
        case EINVAL:  // a kernel without open file description locks
            return FsResult::notSupported;
        default:
            return FromErrno(errno);
    }
}

bool SameEntry(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Deletes hostPath when it is still the plain file open as descriptor, whose
// lock this process has just taken: the name may have gone to another file
// since it was opened.
FsResult DeleteIfStillNamed(const std::string& hostPath, int descriptor) {
    struct stat opened;
    struct stat named;
    if (fstat(descriptor, &opened) != 0 || lstat(hostPath.c_str(), &named) != 0)
        return FromErrno(errno);
    if (!S_ISREG(opened.st_mode) || !SameEntry(opened, named))
        return FsResult::notFound;
    if (unlink(hostPath.c_str()) != 0)
        return FromErrno(errno);
    NoteRemoved(hostPath);
    return FsResult::ok;
}

// ---- entries ----

// The host path with every symbolic link followed; a tail that does not
// exist yet is kept as written.
FsResult Canonical(std::string hostPath, std::string& canonical) {
    while (hostPath.size() > 1 && hostPath.back() == '/')
        hostPath.pop_back();
    std::string tail;
    for (;;) {
        if (char* real = realpath(hostPath.c_str(), nullptr); real != nullptr) {
            canonical = real;
            free(real);
            if (!tail.empty())
                canonical += (canonical == "/" ? "" : "/") + tail;
            return FsResult::ok;
        }
        if (errno != ENOENT)
            return FromErrno(errno);
        const size_t slash = hostPath.rfind('/');
        if (slash == std::string::npos || hostPath == "/")
            return FsResult::notFound;
        const std::string last = hostPath.substr(slash + 1);
        tail = tail.empty() ? last : last + "/" + tail;
        hostPath.resize(slash == 0 ? 1 : slash);
    }
}

// Canonical, with the directory part worked out once per run: within a run
// only the last component is looked at each time, and a directory worked
// out before (as the directory part of another path, or found to be one)
// not even that.
FsResult CanonicalInRun(std::string hostPath, std::string& canonical) {
    const ListingsInUse listings;
    while (hostPath.size() > 1 && hostPath.back() == '/')
        hostPath.pop_back();
    ListingCache* cache = listings.cache();
    const size_t slash = hostPath.rfind('/');
    if (cache == nullptr || slash == std::string::npos || slash == 0)
        return Canonical(hostPath, canonical);
    if (const std::string* known = cache->FindResolved(hostPath)) {
        canonical = *known;
        return FsResult::ok;
    }
    struct stat status;
    const bool missing = lstat(hostPath.c_str(), &status) != 0;
    if ((missing && errno != ENOENT) || (!missing && S_ISLNK(status.st_mode)))
        return Canonical(hostPath, canonical);
    const std::string parent = hostPath.substr(0, slash);
    const std::string* resolvedParent = cache->FindResolved(parent);
    if (resolvedParent == nullptr) {
        std::string resolved;
        if (FsResult found = Canonical(parent, resolved); found != FsResult::ok)
            return found;
        cache->StoreResolved(parent, std::move(resolved));
        resolvedParent = cache->FindResolved(parent);
    }
    canonical = *resolvedParent;
    canonical += (canonical == "/" ? "" : "/") + hostPath.substr(slash + 1);
    if (!missing && S_ISDIR(status.st_mode))
        cache->StoreResolved(hostPath, canonical);
    return FsResult::ok;
}

FsResult StatOpen(FileHandle handle, struct stat& host) {
    const int descriptor = DescriptorOf(handle);
    if (descriptor < 0)
        return FsResult::badHandle;
    if (fstat(descriptor, &host) != 0)
        return FromErrno(errno);
    return FsResult::ok;
}

void FillStatus(const struct stat& host, EntryStatus& status) {
    status.isDirectory = S_ISDIR(host.st_mode);
    status.isRegular = S_ISREG(host.st_mode);
    status.size = status.isRegular ? static_cast<uint64_t>(host.st_size) : 0;
    status.links = static_cast<uint64_t>(host.st_nlink);
    status.modified = static_cast<int64_t>(host.st_mtim.tv_sec) * 1000000000 + host.st_mtim.tv_nsec;
    status.identity = {static_cast<uint64_t>(host.st_dev), static_cast<uint64_t>(host.st_ino)};
}

// The status of the entry at a DOS path, but for the write question.
FsResult ExamineEntry(std::string_view path, EntryStatus& status, struct stat& host,
                      std::string& hostPath) {
    status = {};
    if (FsResult found = StatEntry(path, host, hostPath); found != FsResult::ok)
        return found;
    FillStatus(host, status);
    return FsResult::ok;
}

bool IsAtOrBelow(const std::string& path, const std::string& directory) {
    if (directory == "/" || path == directory)
        return true;
    return path.size() > directory.size() && path.starts_with(directory) &&
           path[directory.size()] == '/';
}

// fsync or syncfs of a handle's descriptor.
FsResult SyncRetrying(FileHandle handle, int (*sync)(int)) {
    const int descriptor = DescriptorOf(handle);
    if (descriptor < 0)
        return FsResult::badHandle;
    int result;
    do {
        result = sync(descriptor);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? FsResult::ok : FromErrno(errno);
}

// ---- listings ----

bool IsDotOrDotDot(std::string_view name) {
    return name == "." || name == "..";
}

bool IsWritable(int directory, const char* name) {
    return faccessat(directory, name, W_OK, AT_EACCESS) == 0;
}

// Entries are made in a directory by those who may write to it and search it.
bool CanMakeEntriesIn(const char* directory) {
    return faccessat(AT_FDCWD, directory, W_OK | X_OK, AT_EACCESS) == 0;
}

uint8_t AttributesOf(int directory, const char* name, const struct stat& status) {
    uint8_t attributes = 0;
    if (S_ISDIR(status.st_mode))
        attributes |= kAttrDirectory;
    if (!IsWritable(directory, name))
        attributes |= kAttrReadOnly;
    if (name[0] == '.')
        attributes |= kAttrHidden;
    return attributes;
}

// Find-first's rule: hidden, system and directory entries need their bit in
// the mask; plain files always qualify.
bool AllowedByMask(uint8_t attributes, uint8_t mask) {
    constexpr uint8_t kSpecial = kAttrHidden | kAttrSystem | kAttrDirectory;
    return (attributes & kSpecial & ~mask) == 0;
}

bool IsInvalidPattern(std::string_view pattern) {
    return pattern.find_first_of(std::string_view("\\/:\0", 4)) != std::string_view::npos;
}

// ---- host ----

class PosixFileSystem final : public FileSystem {
  public:
    FsResult OpenRead(std::string_view path, FileHandle& handle) override {
        return OpenPlainFile(path, O_RDONLY, handle);
    }

    // The status the open's own check took.
    FsResult OpenReadStatus(std::string_view path, FileHandle& handle,
                            EntryStatus& status) override {
        status = {};
        struct stat host;
        const FsResult opened = OpenPlainFile(path, O_RDONLY, handle, kPlainMode, &host);
        if (opened == FsResult::ok)
            FillStatus(host, status);
        return opened;
    }

    FsResult OpenUpdate(std::string_view path, bool truncate, FileHandle& handle) override {
        return OpenPlainFile(path, O_RDWR | (truncate ? O_TRUNC : 0), handle);
    }

    // Made new where it can be, so that a new file gets the directory's owner.
    FsResult Create(std::string_view path, FileHandle& handle) override {
        const FsResult created = OpenPlainFile(path, O_RDWR | O_CREAT | O_EXCL, handle);
        if (created != FsResult::alreadyExists)
            return created;
        return OpenPlainFile(path, O_RDWR | O_CREAT | O_TRUNC, handle);
    }

    FsResult CreateNew(std::string_view path, FileHandle& handle) override {
        return OpenPlainFile(path, O_RDWR | O_CREAT | O_EXCL, handle, kPrivateMode);
    }

    // Fills the buffer unless the end of the file comes first.
    FsResult Read(FileHandle handle, void* buffer, size_t count, size_t& transferred) override {
        transferred = 0;
        const int descriptor = DescriptorOf(handle);
        if (descriptor < 0)
            return FsResult::badHandle;
        char* bytes = static_cast<char*>(buffer);
        size_t done = 0;
        while (done < count) {
            const ssize_t got = HostCalls().read(descriptor, bytes + done, count - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                NotePosition(handle, -1);
                return FromErrno(errno);
            }
            if (got == 0)
                break;
            done += static_cast<size_t>(got);
        }
        AdvancePosition(handle, done);
        if (done == 0 && count > 0)
            return FsResult::endOfFile;
        transferred = done;
        return FsResult::ok;
    }

    // Read's rules, through pread: the file's own position stays.
    FsResult ReadAt(FileHandle handle, uint64_t position, void* buffer, size_t count,
                    size_t& transferred) override {
        transferred = 0;
        const int descriptor = DescriptorOf(handle);
        if (descriptor < 0)
            return FsResult::badHandle;
        if (position > static_cast<uint64_t>(std::numeric_limits<off_t>::max()) - count)
            return FsResult::ioError;
        char* bytes = static_cast<char*>(buffer);
        size_t done = 0;
        while (done < count) {
            const ssize_t got =
                pread(descriptor, bytes + done, count - done, static_cast<off_t>(position + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return FromErrno(errno);
            if (got == 0)
                break;
            done += static_cast<size_t>(got);
        }
        if (done == 0 && count > 0)
            return FsResult::endOfFile;
        transferred = done;
        return FsResult::ok;
    }

    FsResult Write(FileHandle handle, const void* buffer, size_t count) override {
        const int descriptor = DescriptorOf(handle);
        if (descriptor < 0)
            return FsResult::badHandle;
        const char* bytes = static_cast<const char*>(buffer);
        size_t done = 0;
        while (done < count) {
            const ssize_t put = HostCalls().write(descriptor, bytes + done, count - done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                NotePosition(handle, -1);
                return put < 0 ? FromErrno(errno) : FsResult::ioError;
            }
            done += static_cast<size_t>(put);
        }
        AdvancePosition(handle, done);
        if (count >= kEarlyWriteBack)
            WriteBackRange(descriptor, count);
        return FsResult::ok;
    }

    FsResult Seek(FileHandle handle, uint64_t position) override {
        const int descriptor = DescriptorOf(handle);
        if (descriptor < 0)
            return FsResult::badHandle;
        if (position > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
            return FsResult::ioError;
        }
        const off_t moved = lseek(descriptor, static_cast<off_t>(position), SEEK_SET);
        NotePosition(handle, moved);
        return moved < 0 ? FromErrno(errno) : FsResult::ok;
    }

    FsResult SeekToEnd(FileHandle handle) override {
        const int descriptor = DescriptorOf(handle);
        if (descriptor < 0)
            return FsResult::badHandle;
        const off_t moved = lseek(descriptor, 0, SEEK_END);
        NotePosition(handle, moved);
        return moved < 0 ? FromErrno(errno) : FsResult::ok;
    }

    // The position as the handle's own calls left it; the host is asked
    // only where a failed call left it unknown.
    FsResult AtEnd(FileHandle handle, bool& atEnd) override {
        atEnd = false;
        const int descriptor = DescriptorOf(handle);
        if (descriptor < 0)
            return FsResult::badHandle;
        struct stat status;
        if (fstat(descriptor, &status) != 0)
            return FromErrno(errno);
        int64_t position = KnownPosition(handle);
        if (position < 0) {
            position = lseek(descriptor, 0, SEEK_CUR);
            if (position < 0)
                return FromErrno(errno);
            NotePosition(handle, position);
        }
        atEnd = position >= status.st_size;
        return FsResult::ok;
    }

    FsResult Sync(FileHandle handle) override { return SyncRetrying(handle, fsync); }

    FsResult SyncFileSystem(FileHandle handle) override { return SyncRetrying(handle, syncfs); }

    void StartWriteBack(FileHandle handle) override {
        const int descriptor = DescriptorOf(handle);
        if (descriptor >= 0)
            (void)sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
    }

    FsResult Truncate(FileHandle handle, uint64_t length) override {
        const int descriptor = DescriptorOf(handle);
        if (descriptor < 0)
            return FsResult::badHandle;
        if (length > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
            return FsResult::ioError;
        int result;
        do {
            result = ftruncate(descriptor, static_cast<off_t>(length));
        } while (result != 0 && errno == EINTR);
        return result == 0 ? FsResult::ok : FromErrno(errno);
    }

    // Only root may hand a file to another owner; everyone else keeps the
    // bits alone. The bits are set again after chown, which clears set-id bits.
    FsResult MatchPermissions(FileHandle handle, std::string_view existing) override {
        const int descriptor = DescriptorOf(handle);
        if (descriptor < 0)
            return FsResult::badHandle;
        std::string hostPath;
        struct stat status;
        if (FsResult found = StatEntry(existing, status, hostPath); found != FsResult::ok)
            return found;
        if (EffectiveUser() == 0 && fchown(descriptor, status.st_uid, status.st_gid) != 0)
            return FromErrno(errno);
        if (fchmod(descriptor, status.st_mode & 07777) != 0)
            return FromErrno(errno);
        return FsResult::ok;
    }

    FsResult CopyTimes(FileHandle handle, std::string_view source) override {
        const int descriptor = DescriptorOf(handle);
        if (descriptor < 0)
            return FsResult::badHandle;
        std::string hostPath;
        struct stat status;
        if (FsResult found = StatEntry(source, status, hostPath); found != FsResult::ok)
            return found;
        const struct timespec times[2] = {status.st_atim, status.st_mtim};
        return futimens(descriptor, times) == 0 ? FsResult::ok : FromErrno(errno);
    }

    FsResult UsePlainPermissions(FileHandle handle,
                                 const std::vector<std::string>& sources) override {
        const int descriptor = DescriptorOf(handle);
        if (descriptor < 0)
            return FsResult::badHandle;
        mode_t mode = kPlainMode & ~CurrentUmask();
        for (const std::string& source : sources) {
            // A private source stays private in what is made from it.
            std::string hostPath;
            struct stat status;
            const bool examined = StatEntry(source, status, hostPath) == FsResult::ok;
            if (!examined || (status.st_mode & S_IRGRP) == 0)
                mode &= ~static_cast<mode_t>(S_IRWXG);
            if (!examined || (status.st_mode & S_IROTH) == 0)
                mode &= ~static_cast<mode_t>(S_IRWXO);
        }
        if (fchmod(descriptor, mode) != 0)
            return FromErrno(errno);
        return FsResult::ok;
    }

    // The handle is free afterwards even when the host reports an error;
    // Linux has released the descriptor by then, so close is never retried.
    FsResult Close(FileHandle handle) override {
        const int descriptor = DescriptorOf(handle);
        if (descriptor < 0)
            return FsResult::badHandle;
        ReleaseFile(handle);
        if (close(descriptor) != 0 && errno != EINTR)
            return FromErrno(errno);
        return FsResult::ok;
    }

    FsResult Lock(FileHandle handle) override {
        const int descriptor = DescriptorOf(handle);
        if (descriptor < 0)
            return FsResult::badHandle;
        return TakeLock(descriptor, F_WRLCK);
    }

    FsResult Delete(std::string_view path) override {
        return WithEntry(path, [](const std::string& hostPath) {
            if (unlink(hostPath.c_str()) != 0)
                return FromErrno(errno);
            NoteRemoved(hostPath);
            return FsResult::ok;
        });
    }

    // Opened for reading only, so that a leftover whose bits no longer let
    // its owner write it can go too; a pipe put in its place is never waited
    // for, a link never followed.
    FsResult DeleteUnlocked(std::string_view path) override {
        std::string hostPath;
        struct stat status;
        const FsResult found = WithEntry(path, [&](const std::string& named) {
            if (lstat(named.c_str(), &status) != 0)
                return FromErrno(errno);
            hostPath = named;
            return FsResult::ok;
        });
        if (found != FsResult::ok)
            return found;
        if (!S_ISREG(status.st_mode))
            return S_ISDIR(status.st_mode) ? FsResult::isDirectory : FsResult::accessDenied;
        const int descriptor =
            OpenRetrying(hostPath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
        if (descriptor < 0)
            return errno == ELOOP ? FsResult::accessDenied : FromErrno(errno);
        FsResult result = TakeLock(descriptor, F_RDLCK);
        if (result == FsResult::ok)
            result = DeleteIfStillNamed(hostPath, descriptor);
        close(descriptor);
        return result;
    }

    // Both paths are resolved first, so a target that exists in other letter
    // case is the one replaced. Moving to another host file system fails
    // (ioError), as a rename across drives does on Windows.
    FsResult Rename(std::string_view from, std::string_view to) override {
        std::string hostTo;
        if (FsResult resolved = ResolveForCreate(to, hostTo); resolved != FsResult::ok)
            return resolved;
        return WithEntry(from, [&](const std::string& hostFrom) {
            if (rename(hostFrom.c_str(), hostTo.c_str()) != 0)
                return FromErrno(errno);
            NoteRemoved(hostFrom);
            NoteCreated(hostTo);
            return FsResult::ok;
        });
    }

    FsResult Link(std::string_view existing, std::string_view newName) override {
        std::string hostExisting;
        std::string hostNew;
        if (FsResult resolved = Resolve(existing, hostExisting); resolved != FsResult::ok)
            return resolved;
        if (FsResult resolved = Resolve(newName, hostNew); resolved != FsResult::ok)
            return resolved;
        if (link(hostExisting.c_str(), hostNew.c_str()) == 0)
            return FsResult::ok;
        switch (errno) {
            case EPERM:  // file systems without links (FAT, some network shares)
            case EXDEV:
            case EOPNOTSUPP:
            case EMLINK:
                return FsResult::notSupported;
            default:
                return FromErrno(errno);
        }
    }

    // Follows symbolic links. A drive root (C: or C:\) resolves to the
    // drive's host directory and so reports a directory.
    FsResult Status(std::string_view path, EntryStatus& status) override {
        std::string hostPath;
        struct stat host;
        if (FsResult found = ExamineEntry(path, status, host, hostPath); found != FsResult::ok)
            return found;
        status.readOnly = S_ISDIR(host.st_mode) ? !CanMakeEntriesIn(hostPath.c_str())
                                                : !IsWritable(AT_FDCWD, hostPath.c_str());
        return FsResult::ok;
    }

    FsResult Examine(std::string_view path, EntryStatus& status) override {
        std::string hostPath;
        struct stat host;
        return ExamineEntry(path, status, host, hostPath);
    }

    FsResult StatusOpen(FileHandle handle, EntryStatus& status) override {
        status = {};
        struct stat host;
        if (FsResult examined = StatOpen(handle, host); examined != FsResult::ok)
            return examined;
        FillStatus(host, status);
        return FsResult::ok;
    }

    // notFound for an entry that is not a directory.
    FsResult Identify(std::string_view path, EntryIdentity& identity) override {
        identity = {};
        std::string hostPath;
        struct stat host;
        if (FsResult found = StatEntry(path, host, hostPath); found != FsResult::ok)
            return found;
        identity = {static_cast<uint64_t>(host.st_dev), static_cast<uint64_t>(host.st_ino)};
        return FsResult::ok;
    }

    FsResult IdentifyOpen(FileHandle handle, EntryIdentity& identity) override {
        identity = {};
        struct stat host;
        if (FsResult examined = StatOpen(handle, host); examined != FsResult::ok)
            return examined;
        identity = {static_cast<uint64_t>(host.st_dev), static_cast<uint64_t>(host.st_ino)};
        return FsResult::ok;
    }

    FsResult Contains(std::string_view directory, std::string_view path, bool& inside) override {
        inside = false;
        std::string hostDirectory;
        std::string hostPath;
        if (FsResult resolved = Resolve(directory, hostDirectory); resolved != FsResult::ok)
            return resolved;
        if (FsResult resolved = Resolve(path, hostPath); resolved != FsResult::ok)
            return resolved;
        std::string realDirectory;
        std::string realPath;
        if (FsResult found = CanonicalInRun(hostDirectory, realDirectory); found != FsResult::ok)
            return found;
        if (FsResult found = CanonicalInRun(hostPath, realPath); found != FsResult::ok)
            return found;
        inside = IsAtOrBelow(realPath, realDirectory);
        return FsResult::ok;
    }

    // alreadyExists for any existing entry of that name, a directory included.
    FsResult MakeDirectory(std::string_view path) override {
        std::string hostPath;
        if (FsResult resolved = ResolveForCreate(path, hostPath); resolved != FsResult::ok)
            return resolved;
        if (mkdir(hostPath.c_str(), 0777) != 0)
            return FromErrno(errno);
        NoteCreated(hostPath);
        return GiveDirectoryToItsParentsOwner(hostPath);
    }

    // An empty pattern lists everything; a pattern holding '\', '/' or ':'
    // is invalidName.
    FsResult OpenListing(std::string_view directory, std::string_view pattern,
                         uint8_t attributeMask, ListingHandle& listing) override {
        listing = kNoListing;
        if (IsInvalidPattern(pattern))
            return FsResult::invalidName;
        DIR* host = nullptr;
        const FsResult opened = WithEntry(directory, [&](const std::string& hostPath) {
            host = opendir(hostPath.c_str());
            return host == nullptr ? FromErrno(errno) : FsResult::ok;
        });
        if (opened != FsResult::ok)
            return opened;
        listing = AddListing(
            std::make_unique<Listing>(Listing{host, std::string(pattern), attributeMask}));
        return FsResult::ok;
    }

    // Symbolic links are listed as what they point to; a dangling link, or an
    // entry gone since the directory was read, is left out.
    FsResult NextEntry(ListingHandle listing, DirEntry& entry) override {
        Listing* state = ListingOf(listing);
        if (state == nullptr)
            return FsResult::badHandle;
        const int directory = dirfd(state->directory);
        for (;;) {
            errno = 0;
            const dirent* host = readdir(state->directory);
            if (host == nullptr)
                return errno != 0 ? FromErrno(errno) : FsResult::noMoreEntries;
            if (IsDotOrDotDot(host->d_name))
                continue;
            if (!MatchesDosPattern(state->pattern, host->d_name))
                continue;
            struct stat status;
            if (fstatat(directory, host->d_name, &status, 0) != 0)
                continue;
            const uint8_t attributes = AttributesOf(directory, host->d_name, status);
            if (!AllowedByMask(attributes, state->mask))
                continue;
            entry.name = host->d_name;
            entry.attributes = attributes;
            entry.size = S_ISREG(status.st_mode) ? static_cast<uint64_t>(status.st_size) : 0;
            return FsResult::ok;
        }
    }

    void CloseListing(ListingHandle listing) override {
        Listing* state = ListingOf(listing);
        if (state == nullptr)
            return;
        closedir(state->directory);
        const std::lock_guard lock(HandleTablesMutex());
        OpenListings()[static_cast<size_t>(listing)].reset();
    }

    DriveType GetDriveType(int driveIndex) override {
        if (driveIndex < 0 || driveIndex >= 26)
            return DriveType::none;
        const Drive* drive = CurrentDriveMap().Find(static_cast<char>('A' + driveIndex));
        return drive == nullptr ? DriveType::none : drive->type;
    }
};

// ---- selection ----

PosixFileSystem& HostFileSystem() {
    static PosixFileSystem host;
    return host;
}

FileSystem*& CurrentFileSystem() {
    static FileSystem* current = &HostFileSystem();
    return current;
}

}  // namespace

FsResult FileSystem::OpenReadStatus(std::string_view path, FileHandle& handle,
                                    EntryStatus& status) {
    status = {};
    const FsResult opened = OpenRead(path, handle);
    if (opened == FsResult::ok)
        return StatusOpen(handle, status);
    handle = kNoFile;
    return opened;
}

FsResult FileSystem::ReadAt(FileHandle handle, uint64_t position, void* buffer, size_t count,
                            size_t& transferred) {
    transferred = 0;
    const FsResult sought = Seek(handle, position);
    return sought == FsResult::ok ? Read(handle, buffer, count, transferred) : sought;
}

FsResult FileSystem::Examine(std::string_view path, EntryStatus& status) {
    const FsResult found = Status(path, status);
    status.readOnly = false;
    return found;
}

const char* Describe(FsResult result) {
    switch (result) {
        case FsResult::ok:
            return "success";
        case FsResult::notFound:
            return "not found";
        case FsResult::accessDenied:
            return "access denied";
        case FsResult::alreadyExists:
            return "already exists";
        case FsResult::invalidName:
            return "invalid name";
        case FsResult::isDirectory:
            return "is a directory";
        case FsResult::diskFull:
            return "disk full";
        case FsResult::endOfFile:
            return "end of file";
        case FsResult::noMoreEntries:
            return "no more entries";
        case FsResult::badHandle:
            return "bad handle";
        case FsResult::notSupported:
            return "not supported";
        case FsResult::locked:
            return "locked";
        case FsResult::ioError:
            return "input/output error";
        case FsResult::notDirectory:
            return "a file holds the folder's name";
    }
    return "unknown result";
}

FileSystem& Files() {
    return *CurrentFileSystem();
}

FileSystem* SetFileSystem(FileSystem* replacement) {
    FileSystem* previous = CurrentFileSystem();
    CurrentFileSystem() = replacement != nullptr ? replacement : &HostFileSystem();
    return previous;
}

FileSystem& HostFiles() {
    return HostFileSystem();
}

ListingCacheScope::ListingCacheScope() {
    RunListings& run = Listings();
    const std::lock_guard lock(run.mutex);
    if (run.scopes++ > 0)
        return;
    run.umask = AskUmask();
    run.effectiveUser = geteuid();
    run.effectiveGroup = getegid();
    run.factsKnown.store(true, std::memory_order_release);
}

ListingCacheScope::~ListingCacheScope() {
    RunListings& run = Listings();
    const std::lock_guard lock(run.mutex);
    if (--run.scopes > 0)
        return;
    run.cache.Clear();
    run.factsKnown.store(false, std::memory_order_release);
}

ThreadListingScope::ThreadListingScope() : cache_(std::make_unique<ListingCache>()) {
    threadListings = cache_.get();
}

ThreadListingScope::~ThreadListingScope() {
    threadListings = nullptr;
}

}  // namespace platform
