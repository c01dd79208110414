// The suite's user profiles, as "lmvd.ini" in the Windows directory lists
// them: section "Users" maps each profile name to its directory, and
// "Users Additional Info" names the current profile. Every call reads the
// file again.
#pragma once

#include <string>
#include <string_view>

#include "core/sinks.h"

namespace quillpost {

// Reports each profile of "Users", in file order and trimmed, with
// isCurrentUser false; then the current profile, untrimmed, with true. A
// missing file or section reports nothing.
void EnumerateProfiles(core::ProfileSink& sink);

// The directory of the profile named exactly (ignoring case) as name, with a
// trailing backslash; false when the profile is not listed or its value is
// empty.
bool GetProfileDirectory(std::string_view name, std::string& directory);

}  // namespace quillpost
