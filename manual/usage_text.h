// The text of --help, generated during the build from manual/usage.txt, the
// same text the manual page and the bash completion are made from.
#pragma once

#include <string_view>

namespace manual {

std::string_view UsageText();

}  // namespace manual
