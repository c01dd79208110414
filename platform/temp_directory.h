// Where temporary files go: the host's temporary directory ($TMPDIR when it
// names an absolute directory, else /tmp) as a DOS path.
#pragma once

#include <string>

namespace platform {

// The temporary directory as a DOS path with a trailing backslash.
std::string TemporaryDirectory();

}  // namespace platform
