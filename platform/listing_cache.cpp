/*
 * Keeps what a run has learnt about host directories in step as entries come and go. Find and
 * Store both trim trailing slashes from the directory path, so either spelling reaches the same
 * listing. NoteCreated and NoteRemoved split a host path into directory and name and edit that
 * directory's listing if one is held; NoteRemoved also drops the known directories and resolved
 * paths at or below the path.
 */
#include "platform/listing_cache.h"

#include <algorithm>

namespace platform {
namespace {

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The directory part of a host path, without a trailing slash (but "/"),
// as the lookup names the directories it lists.
std::string_view DirectoryKey(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

// The slash test keeps siblings apart: for directory "/a/b", "/a/b/c" matches but "/a/bc" does
// not, as its next character is 'c'.
bool IsAtOrBelow(std::string_view path, std::string_view directory) {
    return path.starts_with(directory) &&
           (path.size() == directory.size() || path[directory.size()] == '/');
}

void SplitHostPath(std::string_view hostPath, std::string_view& directory, std::string_view& name) {
    hostPath = DirectoryKey(hostPath);
    const size_t slash = hostPath.rfind('/');
    // Taking the slash along lets "/a" give the directory "/" instead of an empty one; "/a/b/"
    // gives "/a" and "b".
    directory = slash == std::string_view::npos ? std::string_view()
                                                : DirectoryKey(hostPath.substr(0, slash + 1));
    name = slash == std::string_view::npos ? hostPath : hostPath.substr(slash + 1);
}

}  // namespace

std::string FoldedName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

void CachedListing::Add(std::string_view name) {
    const std::string folded = FoldedName(name);
    const auto [first, last] = byFoldedName.equal_range(folded);
    // "Mail" and "MAIL" share the key "mail" and are both kept; only an exact repeat is dropped.
    if (std::any_of(first, last, [name](const auto& entry) { return entry.second == name; }))
        return;
    byFoldedName.emplace(folded, std::string(name));
    if (!IsAscii(name))
        nonAscii.emplace_back(name);
}

void CachedListing::Remove(std::string_view name) {
    const auto [first, last] = byFoldedName.equal_range(FoldedName(name));
    for (auto it = first; it != last; ++it) {
        if (it->second == name) {
            // Erasing invalidates the iterator, so the loop must end here; Add keeps each spelling
            // once, so one erase is enough.
            byFoldedName.erase(it);
            break;
        }
    }
    std::erase(nonAscii, std::string(name));
}

CachedListing* ListingCache::Find(std::string_view directory) {
    const auto found = listings_.find(std::string(DirectoryKey(directory)));
    return found == listings_.end() ? nullptr : &found->second;
}

CachedListing& ListingCache::Store(std::string_view directory, CachedListing listing) {
    return listings_[std::string(DirectoryKey(directory))] = std::move(listing);
}

void ListingCache::NoteCreated(std::string_view hostPath) {
    std::string_view directory, name;
    SplitHostPath(hostPath, directory, name);
    // A directory without a listing gets none here, since one holding just this name would pass
    // for the full contents.
    if (CachedListing* listing = Find(directory))
        listing->Add(name);
}

const std::string* ListingCache::FindResolved(const std::string& hostPath) const {
    const auto found = resolved_.find(hostPath);
    return found == resolved_.end() ? nullptr : &found->second;
}

const std::pair<uint32_t, uint32_t>* ListingCache::FindOwner(const std::string& hostPath) const {
    const auto found = owners_.find(hostPath);
    return found == owners_.end() ? nullptr : &found->second;
}

// A directory renamed away takes the directories below it along.
void ListingCache::NoteRemoved(std::string_view hostPath) {
    std::string_view directory, name;
    SplitHostPath(hostPath, directory, name);
    if (CachedListing* listing = Find(directory))
        listing->Remove(name);
    const std::string_view removed = DirectoryKey(hostPath);
    std::erase_if(directories_,
                  [removed](const std::string& known) { return IsAtOrBelow(known, removed); });
    std::erase_if(resolved_,
                  [removed](const auto& known) { return IsAtOrBelow(known.first, removed); });
}

void ListingCache::Clear() {
    listings_.clear();
    directories_.clear();
    resolved_.clear();
    owners_.clear();
}

}  // namespace platform
