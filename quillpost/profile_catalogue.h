// The suite's user profiles, as "lmvd.ini" in the Windows directory lists
// them: section "Users" maps each profile name to its directory, and
// "Users Additional Info" names the current profile. Every call reads the
// file again.
#pragma once

#include <string>
#include <string_view>

#include "core/sinks.h"

namespace quillpost {

// Why the catalogue cannot list profiles.
enum class CatalogueProblem {
    none,           // the file is there and can be read
    noMappedDrive,  // the drive map holds no drive but the host root
    noFile,         // the file is not in the Windows directory
    unreadable,     // the file is there but cannot be opened
};

struct CatalogueCheck {
    CatalogueProblem problem = CatalogueProblem::none;
    std::string file;  // the catalogue's path in the Windows directory
};

// Whether the catalogue can be read at all; a file that lists no profile
// is none.
CatalogueCheck CheckCatalogue();

// Reports each profile of "Users", in file order and trimmed, with
// isCurrentUser false; then the current profile, untrimmed, with true. A
// missing file or section reports nothing.
void EnumerateProfiles(core::ProfileSink& sink);

// The directory of the profile named exactly (ignoring case) as name, with a
// trailing backslash; false when the profile is not listed or its value is
// empty.
bool GetProfileDirectory(std::string_view name, std::string& directory);

}  // namespace quillpost
