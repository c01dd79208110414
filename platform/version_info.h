// The product version of a Windows program file, read from its version
// resource without any help from Windows.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// dwProductVersionMS of the VS_FIXEDFILEINFO in the version resource of a
// 16-bit (NE) or 32/64-bit (PE) program file: major version in the high
// 16 bits, minor in the low 16. 0 for any other file, a file without a
// version resource, or one that is truncated or damaged anywhere on the way.
uint32_t ReadProductVersion(std::string_view dosPath);

}  // namespace platform
