/*
 * Compares files by device and inode, so a second name or a link still leads to the same source.
 * Sources must be added before the checks that are to know them.
 */
#include "core/write_guard.h"

#include "core/file_utils.h"

namespace core {

void WriteGuard::AddSource(std::string_view path) {
    platform::EntryIdentity identity;
    if (platform::Files().Identify(path, identity) == platform::FsResult::ok)
        sources_.insert({identity.device, identity.inode});
}

bool WriteGuard::Forbids(std::string_view path) const {
    if (!eudoraDirectory_.empty() && IsWithin(eudoraDirectory_, path))
        return true;
    platform::EntryIdentity identity;
    return platform::Files().Identify(path, identity) == platform::FsResult::ok &&
           IsSource(identity);
}

bool WriteGuard::ForbidsOpen(platform::FileHandle handle) const {
    platform::EntryIdentity identity;
    // A handle that cannot be identified is refused, whereas Forbids goes on without an identity,
    // because a file yet to be created has none.
    return platform::Files().IdentifyOpen(handle, identity) != platform::FsResult::ok ||
           IsSource(identity);
}

bool WriteGuard::IsSource(const platform::EntryIdentity& identity) const {
    return sources_.count({identity.device, identity.inode}) != 0;
}

}  // namespace core
