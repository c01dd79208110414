// Locating a profile the user or the control file chose: its directory in
// the profile catalogue, its "prefs.js" and its mail directory, each of which
// must exist.
#pragma once

#include <string>
#include <string_view>

#include "quillpost/prefs_file.h"

namespace quillpost {

enum class ProfileProblem { none, noDirectory, noPrefsFile, noMailDirectory };

struct ProfileLocation {
    std::string prefsPath;      // the profile's "prefs.js"
    std::string mailDirectory;  // with a trailing backslash
};

// Locates the profile named name (as the catalogue lists it). From the
// "prefs.js" check on, prefs holds the profile directory, and from the mail
// directory check on its mail directory; location holds what was found up to
// the problem.
[[nodiscard]] ProfileProblem LocateProfile(std::string_view name, PrefsFile& prefs,
                                           ProfileLocation& location);

}  // namespace quillpost
