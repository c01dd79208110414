// Writing the imported settings into the profile's "prefs.js": a new copy
// of the file through the preferences scanner, the previous file kept as
// "prefs.old".
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/text_file_writer.h"
#include "quillpost/prefs_scanner.h"

namespace settings {

// The six imported values in kind order (SMTP server, POP server, leave mail
// on server "true"/"false", POP user name, return address, real name);
// nothing for a setting that is not imported.
using PrefsValues = std::array<std::optional<std::string>, 6>;

// Rewrites "prefs.js" of profileDirectory with the given values, keeping the
// previous file as "prefs.old": imported lines replaced in place,
// "mail.server_type" lines removed, missing ones appended, every other byte
// copied as it is. True when "prefs.js" was replaced. Every failure is shown
// and leaves "prefs.js" as it was (an older "prefs.old" is gone once the copy
// has begun).
bool UpdatePrefs(std::string_view profileDirectory, const PrefsValues& values);

class PrefsUpdate : public quillpost::PrefsScanner {
  public:
    // See UpdatePrefs.
    bool Update(std::string_view profileDirectory, const PrefsValues& values);

  protected:
    bool OnPreference(uint32_t key, LineOutcome& outcome) override;
    bool PassBytes(uint32_t from, uint32_t to) override;

  private:
    static constexpr int kImportedKeys = 7;
    static constexpr int kServerTypeIndex = 8;

    int ImportedKeyAt(uint32_t cur) const;
    void PrepareUpdate(const PrefsValues& values);
    bool WritePreferenceLine(int index);
    bool WriteMissingPreferences(const std::string& temporaryPath);
    bool EndLastLine();
    bool CopyWithReplacements(const std::string& path, const std::string& temporaryPath,
                              bool& copied);
    bool ScanForUpdate(const std::string& path, const std::string& temporaryPath);
    bool FinishTemporaryFile(platform::FileHandle file, const std::string& temporaryPath);

    std::array<const char*, kImportedKeys> keyNames{};  // null: the value is not imported
    std::array<std::string, kImportedKeys> values;
    std::array<bool, kImportedKeys> written{};  // the line of the key has been written
    bool writeFailed = false;                   // the scan failed writing, not reading
    char lastCopied = '\n';                     // the last byte written to the copy so far
    core::TextFileWriter output;
};

}  // namespace settings
