/*
 * Walks one directory listing across repeated calls of Next. The constructor splits the pattern
 * into a fixed suffix or prefix, Next opens the listing when none is open, and PassesNameFilter
 * drops names the system matched but the rule does not want. The open listing is the state kept
 * between calls; closing it at the end lets the same object list again.
 */
#include "core/directory_enumerator.h"

#include "core/char_tables.h"
#include "core/path_utils.h"

namespace core {
namespace {

constexpr std::string_view kEveryName = "*.*";

// name must be at least as long as tail, or the subtraction wraps and substr throws;
// PassesNameFilter compares the sizes first.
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
    : directory(listedDirectory), pattern(namePattern), directoriesOnly(onlyDirectories) {
    if (pattern.empty() || pattern == kEveryName)
        return;
    // "*.mbx" gives the suffix ".mbx" and "In*" the prefix "In". A name without a star at either
    // end keeps notDots, leaving the match to the system's listing.
    if (pattern.front() == '*') {
        suffix = pattern.substr(1);
        nameRule = NameRule::suffix;
    } else if (pattern.back() == '*') {
        prefix = pattern.substr(0, pattern.size() - 1);
        nameRule = NameRule::prefix;
    }
}

bool DirectoryEnumerator::PassesNameFilter(std::string_view name) const {
    switch (nameRule) {
        case NameRule::suffix:
            return name.size() > suffix.size() && EndsWithIgnoringCase(name, suffix);
        case NameRule::prefix:
            return name.size() > prefix.size() && CharTables::StartsWithIgnoringCase(name, prefix);
        case NameRule::notDots:
            return !IsDotEntry(name);
    }
    return false;
}

bool DirectoryEnumerator::Next(std::string& fullPath, std::string& name) {
    // Directory and pattern matter only when a new listing starts; otherwise the call goes on
    // after the entry reported last.
    if (!listing.isOpen()) {
        const std::string_view searched = pattern.empty() ? kEveryName : std::string_view(pattern);
        failure_ = OpenListing(directory, searched, platform::kListNormalEntries, listing);
        if (failure_ != platform::FsResult::ok)
            return false;
    }
    platform::DirEntry entry;
    while ((failure_ = platform::Files().NextEntry(listing.get(), entry)) ==
           platform::FsResult::ok) {
        const bool isDirectory = (entry.attributes & platform::kAttrDirectory) != 0;
        if (!PassesNameFilter(entry.name) || isDirectory != directoriesOnly)
            continue;
        fullPath = directory;
        AppendPathComponent(fullPath, entry.name);
        name = entry.name;
        return true;
    }
    // Running out of entries is the normal end, so failure() must say ok then; any other cause is
    // kept for the caller. Closing in both cases makes the next call start over.
    if (failure_ == platform::FsResult::noMoreEntries)
        failure_ = platform::FsResult::ok;
    listing.Close();
    return false;
}

}  // namespace core
