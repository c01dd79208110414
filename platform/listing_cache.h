// What the case-insensitive name lookup of the host's file system has
// listed during a run, with the names the run itself has created and
// removed since, so that each directory is listed at most once per run.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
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
    // A file or directory this run has made, or removed, by its host path.
    void NoteCreated(std::string_view hostPath);
    void NoteRemoved(std::string_view hostPath);
    void Clear() { listings_.clear(); }

  private:
    std::unordered_map<std::string, CachedListing> listings_;
};

// ASCII letters in lower case, every other byte as it is.
std::string FoldedName(std::string_view name);

}  // namespace platform
