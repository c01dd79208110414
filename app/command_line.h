// The program's command line as Windows would have passed it, and the
// conventions a Linux user expects beside the program's own keys.
#pragma once

#include <string>
#include <string_view>

namespace app {

// The arguments after the program name joined by single blanks; an argument
// that holds a blank or a tab is written between double quotes.
std::string JoinArguments(int argc, const char* const* argv);

// What a lone first argument asks for.
enum class Convention { none, help, version };
Convention ConventionOf(int argc, const char* const* argv);

// The text of --help: the keys, the control file and the environment.
std::string_view UsageText();
// The text of --version.
std::string VersionText();

}  // namespace app
