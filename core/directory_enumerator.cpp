/*
 * Turns a wildcard pattern into one rule for names when the object is made, then hands out the
 * matching entries one per call. The first Next opens the listing, which stays open between calls
 * so that each call goes on where the last one stopped. What the system returns is checked again,
 * by name rule and by kind, before the caller sees it.
 */
#include "core/directory_enumerator.h"

#include "core/char_tables.h"
#include "core/path_utils.h"

namespace core {
namespace {

constexpr std::string_view kEveryName = "*.*";

// name must be at least as long as tail, or the subtraction wraps round; PassesNameFilter tests
// the lengths first.
bool EndsWithIgnoringCase(std::string_view name, std::string_view tail) {
    return CharTables::EqualsIgnoringCase(name.substr(name.size() - tail.size()), tail);
}

bool IsDotEntry(std::string_view name) {
    return name == "." || name == "..";
}

}  // namespace

// The system's listing matches the pattern itself; the prefix or suffix kept
// here only adds the rule that a name must be longer than the fixed part
// (so "*.mbx" does not report a file named ".mbx").
DirectoryEnumerator::DirectoryEnumerator(std::string_view listedDirectory,
                                         std::string_view namePattern, bool onlyDirectories)
    : directory_(listedDirectory), pattern_(namePattern), directoriesOnly_(onlyDirectories) {
    // This must come before the star test: "*.*" begins with a star and would otherwise keep only
    // names that end in ".*".
    if (pattern_.empty() || pattern_ == kEveryName)
        return;
    // "*.mbx" gives the suffix ".mbx" and "In*" the prefix "In"; a pattern with no star at either
    // end keeps the notDots rule.
    if (pattern_.front() == '*') {
        suffix_ = pattern_.substr(1);
        nameRule_ = NameRule::suffix;
    } else if (pattern_.back() == '*') {
        prefix_ = pattern_.substr(0, pattern_.size() - 1);
        nameRule_ = NameRule::prefix;
    }
}

bool DirectoryEnumerator::PassesNameFilter(std::string_view name) const {
    switch (nameRule_) {
        case NameRule::suffix:
            return name.size() > suffix_.size() && EndsWithIgnoringCase(name, suffix_);
        case NameRule::prefix:
            return name.size() > prefix_.size() &&
                   CharTables::StartsWithIgnoringCase(name, prefix_);
        case NameRule::notDots:
            return !IsDotEntry(name);
    }
    return false;
}

bool DirectoryEnumerator::Next(std::string& fullPath, std::string& name) {
    if (!listing_.isOpen()) {
        const std::string_view searched =
            pattern_.empty() ? kEveryName : std::string_view(pattern_);
        failure_ = OpenListing(directory_, searched, platform::kListNormalEntries, listing_);
        if (failure_ != platform::FsResult::ok)
            return false;
    }
    platform::DirEntry entry;
    while ((failure_ = platform::Files().NextEntry(listing_.get(), entry)) ==
           platform::FsResult::ok) {
        const bool isDirectory = (entry.attributes & platform::kAttrDirectory) != 0;
        if (!PassesNameFilter(entry.name) || isDirectory != directoriesOnly_)
            continue;
        fullPath = directory_;
        AppendPathComponent(fullPath, entry.name);
        name = entry.name;
        return true;
    }
    // Reaching the end is a success to failure(), while a listing that broke off keeps its cause.
    if (failure_ == platform::FsResult::noMoreEntries)
        failure_ = platform::FsResult::ok;
    listing_.Close();
    return false;
}

}  // namespace core
