// The profile's preferences file, "prefs.js", in lookup mode: the profile's
// mail directory ("mail.directory").
#pragma once

#include <string>
#include <string_view>

#include "quillpost/prefs_scanner.h"

namespace quillpost {

// The path of "prefs.js" in profileDirectory.
std::string PrefsPathOf(std::string_view profileDirectory);

class PrefsFile : public PrefsScanner {
  public:
    // The directory that holds "prefs.js"; set before any scan.
    void SetProfileDirectory(std::string_view directory) { profileDirectory = directory; }

    // Settles the mail directory: the value of the first "mail.directory"
    // line of "prefs.js" (a host path taken as its DOS path), else, also when
    // "prefs.js" is missing or unreadable, the profile directory's "Mail\"
    // subdirectory.
    void FindMailDirectory();
    // The mail directory, with a trailing backslash (empty before
    // FindMailDirectory).
    void GetMailDirectory(std::string& directory) const { directory = mailDirectory; }

  protected:
    bool OnPreference(uint32_t key, LineOutcome& outcome) override;
    bool PassBytes(uint32_t, uint32_t) override { return true; }

  private:
    bool MatchMailDirectory(uint32_t cur);

    std::string profileDirectory;
    std::string mailDirectory;
};

}  // namespace quillpost
