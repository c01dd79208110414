// Locating a profile the user or the control file chose: its directory in
// the profile catalogue, its "prefs.js" and its mail directory, each of which
// must exist.
#pragma once

#include <string>
#include <string_view>

namespace quillpost {

// The "unexamined" ones: the status could not be taken, so the entry may be
// there all the same.
enum class ProfileProblem {
    none,
    noDirectory,
    noPrefsFile,
    prefsFileUnexamined,
    noMailDirectory,
    mailDirectoryUnexamined,
};

struct ProfileLocation {
    std::string profileDirectory;  // with a trailing backslash
    std::string prefsPath;         // the profile's "prefs.js"
    std::string mailDirectory;     // with a trailing backslash
};

// Locates the profile named name (as the catalogue lists it); location holds
// what was found up to the problem.
[[nodiscard]] ProfileProblem LocateProfile(std::string_view name, ProfileLocation& location);

}  // namespace quillpost
