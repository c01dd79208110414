// The six account settings that the import carries over from Eudora's
// "eudora.ini" into the profile, each reported as its kind and value.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "core/sinks.h"

namespace eudora {

// The Eudora settings file of eudoraDir: "eudora.ini" when there is one, in
// whatever form (a directory or an unreadable one is still it), else the
// first "*.ini" file its listing gives. False when there is none.
bool FindEudoraIni(std::string_view eudoraDir, std::string& path);

// Where Eudora put the attachments it detached: the folder the settings file
// iniPath names, when it is a directory; else "attach" in the Eudora
// directory (also when iniPath is empty).
std::string AttachmentFolderOf(std::string_view eudoraDir, const std::string& iniPath);

// Reports the settings found in eudoraDir's settings file, in this order:
// POP user name, POP server, real name, return address, SMTP server, leave
// mail on server. Nothing when there is no settings file. A settings file
// that cannot be read (no plain file, not opened, a read error) is a
// failure: its path and the file system's cause. No memory for the work
// buffer is one too.
std::optional<core::Failure> ReadEudoraSettings(std::string_view eudoraDir,
                                                core::SettingSink& sink);

// The names of Eudora's labels 1 to 7, as eudora.ini holds them (bytes in
// Windows-1252).
using LabelNames = std::array<std::string, 7>;
// Eudora's own: "Label 1" ... "Label 7".
LabelNames DefaultLabelNames();
// Each label's name from eudoraDir's settings file: [Settings] LabelTextN,
// else the name after the colour in [Labels] LabelN ("r,g,b,Name"), else the
// default. A settings file that cannot be read is a failure (its path and
// cause); names then stay the default from there on.
std::optional<core::Failure> ReadLabelNames(std::string_view eudoraDir, LabelNames& names);

// The label a page shows before a value of this kind ("Your name: "), a
// TextId.
uint16_t SettingLabelOf(core::SettingKind kind);

}  // namespace eudora
