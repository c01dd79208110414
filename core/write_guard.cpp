/*
 * Records each source file's device and inode, then matches write targets against that set, so a
 * second name for a source is still recognised once AddSource has run.
 */
#include "core/write_guard.h"

#include "core/file_utils.h"

namespace core {

uint64_t WriteGuard::AddSource(std::string_view path) {
    platform::EntryStatus status;
    if (platform::Files().Examine(path, status) != platform::FsResult::ok)
        return 0;
    sources_.insert({status.identity.device, status.identity.inode});
    // An empty file also gives 0, though it was remembered.
    return status.size;
}

bool WriteGuard::Forbids(std::string_view path) const {
    if (!eudoraDirectory_.empty() && IsWithin(eudoraDirectory_, path))
        return true;
    platform::EntryIdentity identity;
    // A path that cannot be identified, such as a file not yet created, is allowed here.
    return platform::Files().Identify(path, identity) == platform::FsResult::ok &&
           IsSource(identity);
}

bool WriteGuard::ForbidsOpen(platform::FileHandle handle) const {
    platform::EntryIdentity identity;
    // Unlike in Forbids, failing to identify the handle forbids the write.
    return platform::Files().IdentifyOpen(handle, identity) != platform::FsResult::ok ||
           IsSource(identity);
}

bool WriteGuard::IsSource(const platform::EntryIdentity& identity) const {
    return sources_.count({identity.device, identity.inode}) != 0;
}

}  // namespace core
