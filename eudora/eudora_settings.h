// The six account settings that the import carries over from Eudora's
// "eudora.ini" into the profile, each reported as a display line (a label
// and its value) tagged with its kind.
#pragma once

#include <string>
#include <string_view>

#include "core/sinks.h"

namespace eudora {

// The Eudora settings file of eudoraDir: "eudora.ini" there, else the first
// "*.ini" file its listing gives. False when there is none.
bool FindEudoraIni(std::string_view eudoraDir, std::string& path);

// Reports the settings found in eudoraDir's settings file, in this order:
// POP user name, POP server, real name, return address, SMTP server, leave
// mail on server. Nothing when there is no settings file.
void ReadEudoraSettings(std::string_view eudoraDir, core::SettingSink& sink);

// The value of a display line: the text after its first colon, trimmed of
// white space; empty without a colon.
std::string SettingValueOf(std::string_view displayLine);

}  // namespace eudora
