// Writing the imported settings into the profile's "prefs.js": a new copy
// of the file through the preferences scanner, the previous file kept as
// "prefs.old".
#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "core/run_report.h"
#include "core/sinks.h"
#include "core/text_file_writer.h"
#include "quillpost/prefs_scanner.h"

namespace settings {

// The imported values, one per setting kind (at core::IndexOf; leave mail on
// server as "true" or "false"); nothing for a setting that is not imported.
using PrefsValues = std::array<std::optional<std::string>, core::kSettingKinds>;

// What one update is asked to do.
struct PrefsUpdateRequest {
    std::string profileDirectory;  // holds prefs.js, with a trailing backslash
    PrefsValues values;
    std::string eudoraDirectory;  // nothing is written inside it (empty: none)
    bool dryRun = false;          // read prefs.js, write nothing
};

// What one update did.
struct PrefsUpdateOutcome {
    // Where prefs.js and its backup are, the lines written and removed, and
    // whether prefs.js was (in a dry run: would be) replaced.
    core::SettingsReport report;
    std::optional<core::Failure> failure;  // why prefs.js was not replaced
};

// Rewrites "prefs.js" of the profile directory with the given values,
// keeping the previous file as "prefs.old": imported lines replaced in
// place, "mail.server_type" lines removed, missing ones appended, every other
// byte copied as it is. A dry run reads prefs.js and writes nothing. Every
// failure leaves "prefs.js" as it was (an older "prefs.old" is gone once the
// copy has begun).
PrefsUpdateOutcome UpdatePrefs(const PrefsUpdateRequest& request);

class PrefsUpdate : public quillpost::PrefsScanner {
  public:
    // See UpdatePrefs.
    PrefsUpdateOutcome Update(const PrefsUpdateRequest& request);

  protected:
    bool OnPreference(uint32_t key, LineOutcome& outcome) override;
    bool PassBytes(uint32_t from, uint32_t to) override;

  private:
    // The preference keys, in the order of their names in the resources.
    enum class PrefsKey {
        smtpServer,
        popServer,
        leaveOnServer,
        popName,
        replyTo,
        userName,
        userEmail,
        serverType,  // removed, never written
    };
    // A key written with the value of a setting.
    struct ImportedKey {
        PrefsKey key;
        core::SettingKind source;
    };
    static constexpr ImportedKey kImportedKeys[] = {
        {PrefsKey::smtpServer, core::SettingKind::smtpServer},
        {PrefsKey::popServer, core::SettingKind::popServer},
        {PrefsKey::leaveOnServer, core::SettingKind::leaveOnServer},
        {PrefsKey::popName, core::SettingKind::popUserName},
        {PrefsKey::replyTo, core::SettingKind::returnAddress},
        {PrefsKey::userName, core::SettingKind::realName},
        {PrefsKey::userEmail, core::SettingKind::returnAddress},
    };
    static constexpr size_t kImportedCount = std::size(kImportedKeys);
    // What a preference line's key is to the update.
    enum class KeyMatch { other, imported, serverType };

    static const char* NameOf(PrefsKey key);
    // Keeps the first failure.
    void Fail(uint16_t text, std::string_view argument,
              platform::FsResult cause = platform::FsResult::ok);
    KeyMatch MatchKey(uint32_t cur, size_t& imported) const;
    void PrepareUpdate(const PrefsValues& values);
    bool WritePreferenceLine(size_t imported, bool lineGoesOn);
    bool WriteMissingPreferences(const std::string& temporaryPath);
    bool EndLastLine();
    bool CopyWithReplacements(const std::string& path, platform::FileHandle file,
                              const std::string& temporaryPath);
    bool ScanForUpdate(const std::string& path, const std::string& temporaryPath);
    bool FinishTemporaryFile(platform::FileHandle file, const std::string& temporaryPath);
    bool DryRun(const std::string& path);

    // Per entry of kImportedKeys: its name, null when its value is not
    // imported; the value; whether its line has been written.
    std::array<const char*, kImportedCount> keyNames{};
    std::array<std::string, kImportedCount> values;
    std::array<bool, kImportedCount> written{};
    bool writeFailed = false;  // the scan failed writing, not reading
    bool dryRun = false;
    PrefsUpdateOutcome updateOutcome;
    core::DiscardingSink discard;  // a dry run's copy
    char lastCopied = '\n';        // the last byte written to the copy so far
    core::TextFileWriter output;
};

}  // namespace settings
