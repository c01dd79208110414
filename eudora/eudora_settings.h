// The six account settings that the import carries over from Eudora's
// "eudora.ini" into the profile, each reported as a display line (a label
// and its value) tagged with its kind.
#pragma once

#include <string>
#include <string_view>

#include "core/sinks.h"

namespace eudora {

enum class SettingKind {
    smtpServer = 1,
    popServer = 2,
    leaveOnServer = 3,
    popUserName = 4,
    returnAddress = 5,
    realName = 6,
};

// The Eudora settings file of eudoraDir: "eudora.ini" there, else the first
// "*.ini" file its listing gives. False when there is none.
bool FindEudoraIni(std::string_view eudoraDir, std::string& path);

// Reports the settings found in eudoraDir's settings file, in the order of
// kinds 4, 2, 6, 5, 1, 3. Nothing when there is no settings file.
void ReadEudoraSettings(std::string_view eudoraDir, core::SettingSink& sink);

// The value of a display line: the text after its first colon, trimmed of
// white space; empty without a colon.
std::string SettingValueOf(std::string_view displayLine);

}  // namespace eudora
