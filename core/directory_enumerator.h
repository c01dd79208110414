// Lists a directory's files, or its subdirectories, that match a simple
// wildcard pattern, one entry per call.
#pragma once

#include <string>
#include <string_view>

#include "core/owned_listing.h"
#include "platform/file_system.h"

namespace core {

class DirectoryEnumerator {
  public:
    // directory should end with a backslash; the pattern is "*.mbx", "*.*",
    // a name, or empty (everything). With directoriesOnly only
    // subdirectories are reported, otherwise only files.
    DirectoryEnumerator(std::string_view directory, std::string_view pattern, bool directoriesOnly);

    // The next entry: its full path (directory + name) and its name. False
    // when the listing is exhausted, or the directory cannot be listed; the
    // next call then starts a new listing.
    bool Next(std::string& fullPath, std::string& name);
    // After Next gave false: ok when the listing was exhausted, otherwise why
    // the directory could not be listed (notFound when it is not there).
    platform::FsResult failure() const { return failure_; }

  private:
    // Which fixed part of the pattern the names are checked against.
    enum class NameRule { notDots, suffix, prefix };

    bool PassesNameFilter(std::string_view name) const;

    std::string directory_;
    std::string pattern_;
    std::string prefix_;  // pattern without its last character, when it ends with '*'
    std::string suffix_;  // pattern without its first character, when it begins with '*'
    bool directoriesOnly_;
    NameRule nameRule_ = NameRule::notDots;
    platform::FsResult failure_ = platform::FsResult::ok;
    OwnedListing listing_;  // open while a listing is under way
};

}  // namespace core
