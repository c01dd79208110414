// Drawing and window helpers shared by every window of the wizard.
#pragma once

#include <string>

namespace wizard {

// Drops one trailing backslash; a path without one, or an empty path, stays.
void RemoveTrailingBackslash(std::string& path);

}  // namespace wizard
