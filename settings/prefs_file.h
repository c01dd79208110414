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

    // Settles the mail directory: the value of the first "mail.directory"
    // line of "prefs.js" (a host path taken as its DOS path), else, also when
    // "prefs.js" is missing or unreadable, the profile directory's "Mail\"
    // subdirectory.
    void FindMailDirectory();
    // The mail directory, with a trailing backslash (empty before
    // FindMailDirectory).
    void GetMailDirectory(std::string& directory) const { directory = mailDirectory; }

    // Rewrites "prefs.js" with the given values, keeping the previous file as
    // "prefs.old": imported lines replaced in place, "mail.server_type" lines
    // removed, missing ones appended, every other byte copied as it is. True
    // when "prefs.js" was replaced. Every failure is shown and leaves
    // "prefs.js" as it was (an older "prefs.old" is gone once the copy has
    // begun).
    bool UpdatePrefs(const PrefsValues& values);

    // The preference-line scanner of both modes.
    bool ProcessBuffer(bool& done) override;

  protected:
    // Each file starts with no line pending.
    void ResetPositions() override;

  private:
    // What becomes of the rest of a line that went on past the scanned bytes.
    enum class PendingLine {
        none,
        passThrough,  // copied unchanged (update mode)
        drop,         // a replaced line: dropped, then its line breaks
        dropBreaks,   // the line breaks after a replaced line: dropped
    };
    // What the scan of one complete line came to.
    enum class LineOutcome { passThrough, replaced, mailDirectoryFound };

    static constexpr int kImportedKeys = 7;
    static constexpr int kServerTypeIndex = 8;

    // The scanner.
    bool ContinuePendingLine(uint32_t& cur);
    bool ScanLine(uint32_t lineStart, uint32_t& cur, LineOutcome& outcome);
    bool LineIsComplete(uint32_t cur) const;
    bool RecognisePreference(uint32_t& cur) const;
    bool MatchesKey(uint32_t cur, std::string_view key) const;
    int ImportedKeyAt(uint32_t cur) const;
    bool MatchMailDirectory(uint32_t cur);
    uint32_t SkipWhiteSpace(uint32_t pos) const;
    uint32_t SkipBlanks(uint32_t pos) const;
    uint32_t SkipLineBreaks(uint32_t pos) const;
    uint32_t FindLineEnd(uint32_t pos) const;
    bool PassThrough(uint32_t from, uint32_t to);

    // The update.
    void PrepareUpdate(const PrefsValues& values);
    bool WritePreferenceLine(int index);
    bool WriteMissingPreferences(const std::string& temporaryPath);
    bool EndLastLine();
    bool CopyWithReplacements(const std::string& path, const std::string& temporaryPath,
                              bool& copied);
    bool ScanForUpdate(const std::string& path, const std::string& temporaryPath);
    bool FinishTemporaryFile(platform::FileHandle file, const std::string& temporaryPath);

    std::string profileDirectory;
    std::string mailDirectory;
    bool lookupMode = false;
    PendingLine pendingLine = PendingLine::none;
    std::array<const char*, kImportedKeys> keyNames{};  // null: the value is not imported
    std::array<std::string, kImportedKeys> values;
    std::array<bool, kImportedKeys> written{};  // the line of the key has been written
    bool writeFailed = false;                   // the scan failed writing, not reading
    char lastCopied = '\n';                     // the last byte written to the copy so far
    core::TextFileWriter output;
};

// The program-wide preferences object.
PrefsFile& Prefs();

}  // namespace settings
