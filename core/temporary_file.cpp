#include "core/temporary_file.h"

#include <algorithm>

#include "core/owned_listing.h"
#include "core/path_utils.h"
#include "platform/system.h"

namespace core {
namespace {

constexpr size_t kRandomLetters = 10;
// Each try fails only on a name that exists already; so many in a row mean
// something else is wrong.
constexpr int kAttempts = 100;

bool IsLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Takes a new file's lock, then makes sure that it still has its name: a
// sweep of another run may have taken it for a dead writer's file and deleted
// it between the create and the lock. notFound then, like locked while such
// a sweep holds it: another name is tried. A sweep only deletes, so a file
// that has a name at all still has its own.
platform::FsResult LockNewFile(platform::FileHandle handle,
                               std::optional<platform::EntryIdentity>& identity) {
    platform::FileSystem& files = platform::Files();
    platform::FsResult result = files.Lock(handle);
    // Where no lock can be taken, no sweep can take one either: the file stays.
    if (result == platform::FsResult::notSupported)
        return platform::FsResult::ok;
    platform::EntryStatus opened;
    if (result == platform::FsResult::ok)
        result = files.StatusOpen(handle, opened);
    if (result == platform::FsResult::ok && opened.links == 0)
        result = platform::FsResult::notFound;
    if (result == platform::FsResult::ok)
        identity = opened.identity;
    return result;
}

}  // namespace

platform::FsResult CreateLockedFile(std::string_view path, OwnedFile& file,
                                    std::optional<platform::EntryIdentity>* identity) {
    const platform::FsResult created = platform::Files().CreateNew(path, file.Reset());
    if (created != platform::FsResult::ok)
        return created;
    std::optional<platform::EntryIdentity> seen;
    const platform::FsResult locked = LockNewFile(file.get(), seen);
    if (identity != nullptr)
        *identity = seen;
    if (locked == platform::FsResult::ok)
        return locked;
    const bool sweptAway =
        locked == platform::FsResult::locked || locked == platform::FsResult::notFound;
    if (!sweptAway)
        (void)platform::Files().Delete(path);
    file.Close();
    return sweptAway ? platform::FsResult::locked : locked;
}

OwnedFile CreateTemporaryFile(std::string_view directory, std::string_view stem,
                              std::string_view extension, std::string& path,
                              std::optional<platform::EntryIdentity>* identity) {
    const std::string prefix =
        std::string(stem) + "-" + std::to_string(platform::CurrentProcessId()) + "-";
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        path = directory;
        AppendPathComponent(path, prefix + platform::RandomName(kRandomLetters));
        path += extension;
        OwnedFile file;
        const platform::FsResult created = CreateLockedFile(path, file, identity);
        if (created == platform::FsResult::ok)
            return file;
        if (created != platform::FsResult::alreadyExists && created != platform::FsResult::locked)
            break;
    }
    return OwnedFile();
}

bool IsTemporaryFileName(std::string_view name, std::string_view stem, std::string_view extension) {
    if (name.size() < stem.size() + extension.size() || !name.starts_with(stem) ||
        !name.ends_with(extension)) {
        return false;
    }
    std::string_view middle =
        name.substr(stem.size(), name.size() - stem.size() - extension.size());
    if (!middle.starts_with('-'))
        return false;
    middle.remove_prefix(1);
    const size_t digits = middle.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string_view::npos || middle[digits] != '-')
        return false;
    const std::string_view letters = middle.substr(digits + 1);
    return letters.size() == kRandomLetters &&
           std::all_of(letters.begin(), letters.end(), IsLetterOrDigit);
}

void RemoveStaleTemporaryFiles(std::string_view directory, std::string_view stem,
                               std::string_view extension) {
    std::string folder(directory);
    AddTrailingBackslash(folder);
    if (folder.empty())
        folder = ".\\";
    platform::FileSystem& files = platform::Files();
    OwnedListing listing;
    const std::string pattern = std::string(stem) + "-*" + std::string(extension);
    if (OpenListing(folder, pattern, platform::kListNormalEntries | platform::kAttrHidden,
                    listing) != platform::FsResult::ok) {
        return;
    }
    platform::DirEntry entry;
    while (files.NextEntry(listing.get(), entry) == platform::FsResult::ok) {
        if (IsTemporaryFileName(entry.name, stem, extension))
            (void)files.DeleteUnlocked(folder + entry.name);
    }
}

}  // namespace core
