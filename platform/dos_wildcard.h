// The wildcard rule of a DOS directory listing, as a modern Windows applies
// it to long names.
#pragma once

#include <string_view>

namespace platform {

// True when name matches pattern: '*' stands for any run of characters (dots
// included, also none), '?' for exactly one character (one UTF-8 sequence of
// a UTF-8 name), everything else for itself without regard to ASCII letter
// case. "*.*" and the empty pattern match every name, also one without a
// dot: "*.mbx" matches "In.MBX", "IN?.TOC" matches "in2.toc".
bool MatchesDosPattern(std::string_view pattern, std::string_view name);

}  // namespace platform
