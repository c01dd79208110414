// What the case-insensitive name lookup of the host's file system has
// listed during a run, with the names the run itself has created and
// removed since, so that each directory is listed at most once per run; and
// the directories a path went through, so that they are not looked at again
// on every path below them; and the directories' paths with their links
// followed, so that each is resolved once; and the owners of the directories
// files are made in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace platform {

// The names of one directory: by their spelling with ASCII letters in lower
// case, and those with other bytes as well (for the lookups across
// encodings).
struct CachedListing {
    std::unordered_multimap<std::string, std::string> byFoldedName;
    std::vector<std::string> nonAscii;

    void Add(std::string_view name);
    void Remove(std::string_view name);
};

class ListingCache {
  public:
    // The listing of a host directory; nullptr when it was not listed.
    CachedListing* Find(std::string_view directory);
    CachedListing& Store(std::string_view directory, CachedListing listing);
    // A file or directory this run has made, or removed (or renamed away),
    // by its host path.
    void NoteCreated(std::string_view hostPath);
    void NoteRemoved(std::string_view hostPath);
    // A host path found to be a directory (not a link to one).
    void NoteDirectory(std::string_view hostPath) { directories_.emplace(hostPath); }
    bool IsKnownDirectory(const std::string& hostPath) const {
        return directories_.count(hostPath) != 0;
    }
    // A host directory's path with every link on it followed, as worked out
    // once (a tail that did not exist then kept as written); nullptr when it
    // was not.
    const std::string* FindResolved(const std::string& hostPath) const;
    void StoreResolved(const std::string& hostPath, std::string resolved) {
        resolved_[hostPath] = std::move(resolved);
    }
    // A host directory's owner and group, as found once; nullptr when not.
    const std::pair<uint32_t, uint32_t>* FindOwner(const std::string& hostPath) const;
    void StoreOwner(const std::string& hostPath, std::pair<uint32_t, uint32_t> owner) {
        owners_[hostPath] = owner;
    }
    void Clear();

  private:
    std::unordered_map<std::string, CachedListing> listings_;
    std::unordered_set<std::string> directories_;
    std::unordered_map<std::string, std::string> resolved_;
    std::unordered_map<std::string, std::pair<uint32_t, uint32_t>> owners_;
};

// ASCII letters in lower case, every other byte as it is.
std::string FoldedName(std::string_view name);

}  // namespace platform
