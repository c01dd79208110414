/*
 * Makes chosen file system calls fail on purpose and passes the rest on to ForwardingFileSystem. A
 * fault is armed for the nth call of an operation, for the status of one path, or for access to
 * one path. Every override but Identify first asks Fails, which also counts the call; some that
 * take a path then look it up among the armed paths. When a fault applies, the real call is not
 * made, except in Close. All three kinds of fault add to the same total, fired_.
 */
#include "tests/support/fault_file_system.h"

namespace testing_support {

using platform::FileHandle;
using platform::FsResult;

// Here n counts from now, not from the start: after 5 opens, an n of 2 sets failAt to 7, so the
// second open from here fails. An n of 0 disarms the operation. Each operation has one slot, so
// arming it again replaces its earlier fault.
void FaultFileSystem::FailCall(FsOperation operation, size_t n, FsResult result, bool persistent) {
    Slot& armed = slot(operation);
    armed.failAt = n == 0 ? 0 : armed.calls + n;
    armed.persistent = persistent;
    armed.result = result;
}

// The path is kept exactly as given and must match the later Status call character for character,
// a trailing backslash included.
void FaultFileSystem::FailStatusOf(std::string_view path, FsResult result) {
    failingStatus_[std::string(path)] = result;
}

namespace {

// Removes one backslash at most, so "C:\MAIL\" and "C:\MAIL" give the same key. The result points
// into the caller's characters and owns nothing.
std::string_view WithoutTrailingBackslash(std::string_view path) {
    if (path.ends_with('\\'))
        path.remove_suffix(1);
    return path;
}

}  // namespace

// The key is shortened the same way here and in AccessFails; if only one of them did it, a
// directory named with a trailing backslash would not be found. Only OpenRead, Status, Identify
// and OpenListing consult these paths.
void FaultFileSystem::FailAccessTo(std::string_view path, FsResult result) {
    failingAccess_[std::string(WithoutTrailingBackslash(path))] = result;
}

// Matches the whole path, so entries below a failing directory do not fail with it. The result is
// written only when a fault is found.
bool FaultFileSystem::AccessFails(std::string_view path, FsResult& result) {
    const std::lock_guard lock(mutex_);
    const auto failing = failingAccess_.find(WithoutTrailingBackslash(path));
    if (failing == failingAccess_.end())
        return false;
    ++fired_;
    result = failing->second;
    return true;
}

// Disarms everything but keeps the call counts and fired_, so a test can still read how many
// faults fired.
void FaultFileSystem::ClearFaults() {
    for (Slot& armed : slots_)
        armed.failAt = 0;
    failingStatus_.clear();
    failingAccess_.clear();
}

void FaultFileSystem::Reset() {
    // Fresh slots also start the call counts over, unlike ClearFaults.
    slots_ = {};
    failingStatus_.clear();
    failingAccess_.clear();
    fired_ = 0;
}

bool FaultFileSystem::Fails(FsOperation operation, FsResult& result) {
    const std::lock_guard lock(mutex_);
    Slot& armed = slot(operation);
    // Counted before the check for an armed fault, so calls made while nothing is armed, and calls
    // that are made to fail, count too.
    ++armed.calls;
    if (armed.failAt == 0)
        return false;
    // With failAt at 7, a single fault hits call 7 alone, while a persistent one hits 7, 8 and all
    // later calls until it is disarmed.
    const bool fails =
        armed.calls == armed.failAt || (armed.persistent && armed.calls > armed.failAt);
    if (!fails)
        return false;
    ++fired_;
    result = armed.result;
    return true;
}

FsResult FaultFileSystem::OpenRead(std::string_view path, FileHandle& handle) {
    FsResult result = FsResult::ok;
    // The || stops at the first fault, so one failed call adds only one to fired_, and a counted
    // fault's result wins over the path's.
    if (Fails(FsOperation::open, result) || AccessFails(path, result)) {
        handle = platform::kNoFile;
        return result;
    }
    return ForwardingFileSystem::OpenRead(path, handle);
}

// Shares its call count with OpenRead. A fault returns before the real open, so the file is not
// truncated.
FsResult FaultFileSystem::OpenUpdate(std::string_view path, bool truncate, FileHandle& handle) {
    FsResult result = FsResult::ok;
    if (Fails(FsOperation::open, result)) {
        handle = platform::kNoFile;
        return result;
    }
    return ForwardingFileSystem::OpenUpdate(path, truncate, handle);
}

FsResult FaultFileSystem::Create(std::string_view path, FileHandle& handle) {
    FsResult result = FsResult::ok;
    if (Fails(FsOperation::create, result)) {
        handle = platform::kNoFile;
        return result;
    }
    return ForwardingFileSystem::Create(path, handle);
}

// Counts together with Create, so an armed create fault can hit either of them.
FsResult FaultFileSystem::CreateNew(std::string_view path, FileHandle& handle) {
    FsResult result = FsResult::ok;
    if (Fails(FsOperation::create, result)) {
        handle = platform::kNoFile;
        return result;
    }
    return ForwardingFileSystem::CreateNew(path, handle);
}

FsResult FaultFileSystem::Read(FileHandle handle, void* buffer, size_t count, size_t& transferred) {
    FsResult result = FsResult::ok;
    if (Fails(FsOperation::read, result)) {
        // No bytes are reported and the buffer is left as it was.
        transferred = 0;
        return result;
    }
    return ForwardingFileSystem::Read(handle, buffer, count, transferred);
}

// An injected failure writes nothing at all; it does not imitate a partial write.
FsResult FaultFileSystem::Write(FileHandle handle, const void* buffer, size_t count) {
    FsResult result = FsResult::ok;
    if (Fails(FsOperation::write, result))
        return result;
    return ForwardingFileSystem::Write(handle, buffer, count);
}

FsResult FaultFileSystem::Seek(FileHandle handle, uint64_t position) {
    FsResult result = FsResult::ok;
    if (Fails(FsOperation::seek, result))
        return result;
    return ForwardingFileSystem::Seek(handle, position);
}

FsResult FaultFileSystem::SeekToEnd(FileHandle handle) {
    FsResult result = FsResult::ok;
    if (Fails(FsOperation::seek, result))
        return result;
    return ForwardingFileSystem::SeekToEnd(handle);
}

// On an injected failure atEnd keeps the caller's value, so the result must be checked first.
FsResult FaultFileSystem::AtEnd(FileHandle handle, bool& atEnd) {
    FsResult result = FsResult::ok;
    if (Fails(FsOperation::atEnd, result))
        return result;
    return ForwardingFileSystem::AtEnd(handle, atEnd);
}

FsResult FaultFileSystem::Sync(FileHandle handle) {
    FsResult result = FsResult::ok;
    if (Fails(FsOperation::sync, result))
        return result;
    return ForwardingFileSystem::Sync(handle);
}

// Counts as a sync, together with Sync.
FsResult FaultFileSystem::SyncFileSystem(FileHandle handle) {
    FsResult result = FsResult::ok;
    if (Fails(FsOperation::sync, result))
        return result;
    return ForwardingFileSystem::SyncFileSystem(handle);
}

// The handle is closed even when the call is made to fail, so that a fault
// never leaves a real descriptor open.
FsResult FaultFileSystem::Close(FileHandle handle) {
    FsResult result = FsResult::ok;
    const bool fails = Fails(FsOperation::close, result);
    const FsResult closed = ForwardingFileSystem::Close(handle);
    // The injected result hides whatever the real close returned.
    return fails ? result : closed;
}

FsResult FaultFileSystem::Lock(FileHandle handle) {
    FsResult result = FsResult::ok;
    if (Fails(FsOperation::lock, result))
        return result;
    return ForwardingFileSystem::Lock(handle);
}

FsResult FaultFileSystem::Delete(std::string_view path) {
    FsResult result = FsResult::ok;
    if (Fails(FsOperation::deleteFile, result))
        return result;
    return ForwardingFileSystem::Delete(path);
}

FsResult FaultFileSystem::DeleteUnlocked(std::string_view path) {
    FsResult result = FsResult::ok;
    if (Fails(FsOperation::deleteFile, result))
        return result;
    return ForwardingFileSystem::DeleteUnlocked(path);
}

FsResult FaultFileSystem::Rename(std::string_view from, std::string_view to) {
    FsResult result = FsResult::ok;
    if (Fails(FsOperation::rename, result))
        return result;
    return ForwardingFileSystem::Rename(from, to);
}

// Counts as a rename, so a fault armed for the nth rename may fall on a Link.
FsResult FaultFileSystem::Link(std::string_view existing, std::string_view newName) {
    FsResult result = FsResult::ok;
    if (Fails(FsOperation::rename, result))
        return result;
    return ForwardingFileSystem::Link(existing, newName);
}

bool FaultFileSystem::StatusFails(std::string_view path, FsResult& result) {
    const std::lock_guard lock(mutex_);
    const auto failing = failingStatus_.find(std::string(path));
    if (failing == failingStatus_.end())
        return false;
    result = failing->second;
    ++fired_;
    return true;
}

FsResult FaultFileSystem::Status(std::string_view path, platform::EntryStatus& status) {
    FsResult result = FsResult::ok;
    bool fails = Fails(FsOperation::status, result);
    // The path is looked up only if the counted fault did not fire, which keeps the first result
    // and a single addition to fired_.
    if (!fails)
        fails = StatusFails(path, result);
    if (fails || AccessFails(path, result)) {
        status = {};
        return result;
    }
    return ForwardingFileSystem::Status(path, status);
}

FsResult FaultFileSystem::StatusOpen(platform::FileHandle handle, platform::EntryStatus& status) {
    FsResult result = FsResult::ok;
    if (Fails(FsOperation::status, result)) {
        status = {};
        return result;
    }
    return ForwardingFileSystem::StatusOpen(handle, status);
}

// Not counted under any operation, so only FailAccessTo can make it fail.
FsResult FaultFileSystem::Identify(std::string_view path, platform::EntryIdentity& identity) {
    FsResult result = FsResult::ok;
    if (AccessFails(path, result))
        return result;
    return ForwardingFileSystem::Identify(path, identity);
}

FsResult FaultFileSystem::MakeDirectory(std::string_view path) {
    FsResult result = FsResult::ok;
    if (Fails(FsOperation::makeDirectory, result))
        return result;
    return ForwardingFileSystem::MakeDirectory(path);
}

FsResult FaultFileSystem::OpenListing(std::string_view directory, std::string_view pattern,
                                      uint8_t attributeMask, platform::ListingHandle& listing) {
    FsResult result = FsResult::ok;
    // The access fault is looked up by the directory alone; the pattern plays no part.
    if (Fails(FsOperation::listing, result) || AccessFails(directory, result)) {
        listing = platform::kNoListing;
        return result;
    }
    return ForwardingFileSystem::OpenListing(directory, pattern, attributeMask, listing);
}

// An injected failure does not advance the real listing, so after a single fault the next call
// gets the entry that this one would have returned.
FsResult FaultFileSystem::NextEntry(platform::ListingHandle listing, platform::DirEntry& entry) {
    FsResult result = FsResult::ok;
    if (Fails(FsOperation::nextEntry, result))
        return result;
    return ForwardingFileSystem::NextEntry(listing, entry);
}

}  // namespace testing_support
