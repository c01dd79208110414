// The profile's preferences file, "prefs.js": one scanner that finds the
// profile's mail directory ("mail.directory", lookup mode) and writes the
// imported settings into a new copy of the file (update mode).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/text_file_reader.h"
#include "core/text_file_writer.h"

namespace settings {

// The six imported values in kind order (SMTP server, POP server, leave mail
// on server "true"/"false", POP user name, return address, real name);
// nothing for a setting that is not imported.
using PrefsValues = std::array<std::optional<std::string>, 6>;

class PrefsFile : public core::TextFileReader {
public:
    // The directory that holds "prefs.js"; set before any scan.
    void SetProfileDirectory(std::string_view directory) { profileDirectory = directory; }
    const std::string& ProfileDirectory() const { return profileDirectory; }

    // Settles the mail directory: the value of "mail.directory" in
    // "prefs.js", else the profile directory's "Mail\" subdirectory.
    void FindMailDirectory();
    // The mail directory, with a trailing backslash (empty before
    // FindMailDirectory).
    void GetMailDirectory(std::string& directory) const { directory = mailDirectory; }

    // Rewrites "prefs.js" with the given values, keeping the previous file as
    // "prefs.old". True when "prefs.js" was replaced; failures are shown.
    bool UpdatePrefs(const PrefsValues& values);

    // The preference-line scanner of both modes.
    bool ProcessBuffer(bool& done) override;

private:
    // The scanner's helpers and update-mode state; see the source file.
    std::string profileDirectory;
    std::string mailDirectory;
    bool lookupMode = false;
    bool pendingLine = false;  // the rest of the current line still passes through
};

// The program-wide preferences object.
PrefsFile& Prefs();

}  // namespace settings
