// PrefsFile in three sections:
//
//   the scanner   ProcessBuffer and its helpers, shared by both modes: it walks
//                 the buffered bytes line by line, passes through what it does
//                 not replace, and recognises user_pref("key", ...) lines
//   lookup mode   FindMailDirectory and the "mail.directory" value
//   update mode   UpdatePrefs: a temporary copy with the imported lines, then
//                 prefs.js -> prefs.old and the copy -> prefs.js
#include "settings/prefs_file.h"

#include "core/buffers.h"
#include "core/char_tables.h"
#include "core/file_utils.h"
#include "core/messages.h"
#include "core/path_utils.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/dos_path.h"

namespace settings {
namespace {

constexpr uint32_t kReaderBufferSize = 1024;
constexpr uint32_t kOutputBufferSize = 2048;
// Putting prefs.old back as prefs.js by copying it.
constexpr uint32_t kRestoreBufferSize = 1024;
// "user_pref(" and a quote with at least a key byte: shorter rests are no
// preference line.
constexpr uint32_t kShortestPreference = 10;
constexpr std::string_view kMailDirectoryKey = "mail.directory";
constexpr std::string_view kOldExtension = "old";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kTemporarySuffixes = "0123456789abcdefghijklmnopqrstuvwxyz";
// The one imported preference written as a bare word ("true" or "false").
constexpr int kLeaveOnServerIndex = 3;
constexpr int kReturnAddressSlot = 4;

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

bool IsBlank(char c) {
    return core::CharTables::IsWhiteSpace(c) && !IsLineBreak(c);
}

bool IsKeyEnd(char c) {
    return c == ' ' || c == '\t' || c == '"';
}

// Backslashes and double quotes escaped, so that the value reads back as it is.
void AppendEscaped(std::string& line, std::string_view value) {
    for (char c : value) {
        if (c == '\\' || c == '"')
            line += '\\';
        line += c;
    }
}

// The first of prefs.js0 ... prefs.jsz that does not exist.
bool FindTemporaryName(const std::string& path, std::string& temporaryPath) {
    for (char suffix : kTemporarySuffixes) {
        temporaryPath = path + suffix;
        if (!core::FileExists(temporaryPath))
            return true;
    }
    return false;
}

std::string PrefsPathOf(const std::string& profileDirectory) {
    std::string path = profileDirectory;
    core::AppendPathComponent(path, core::Texts().prefsFileName);
    return path;
}

// Copies prefs.old to a new prefs.js, for when it cannot be renamed back. A
// copy that cannot be finished is deleted again: prefs.old still holds the
// old contents, and no half file passes for the preferences.
void RestoreByCopy(const std::string& oldPath, const std::string& path) {
    const platform::FileHandle input = core::FileOpenRead(oldPath);
    if (input == platform::kNoFile)
        return;
    const platform::FileHandle output = core::FileCreateNew(path);
    if (output == platform::kNoFile) {
        core::FileClose(input);
        return;
    }
    char buffer[kRestoreBufferSize];
    bool copied = true;
    while (copied && !core::FileAtEnd(input)) {
        uint32_t count = kRestoreBufferSize;
        copied = core::FileReadBlock(input, buffer, count) &&
                 core::FileWriteBlock(output, buffer, count);
    }
    copied = copied && core::FileSync(output);
    core::FileClose(input);
    core::FileClose(output);
    if (!copied)
        core::FileDelete(path);
}

// Puts the new file in place of prefs.js, keeping the old one as prefs.old.
// When the second rename fails, prefs.old goes back to being prefs.js (by a
// copy when it cannot be renamed back), so the profile is never left without
// its preferences.
bool SwapInNewFile(const std::string& path, const std::string& temporaryPath,
                   const std::string& oldPath) {
    if (!core::FileRename(path, oldPath)) {
        core::ShowMessage(core::TextId::kPrefsSaveError, path);
        return false;
    }
    if (core::FileRename(temporaryPath, path))
        return true;
    core::ShowMessage(core::TextId::kPrefsSaveError, path);
    if (!core::FileRename(oldPath, path))
        RestoreByCopy(oldPath, path);
    return false;
}

}  // namespace

PrefsFile& Prefs() {
    static PrefsFile prefs;
    return prefs;
}

void PrefsFile::ResetPositions() {
    TextFileReader::ResetPositions();
    pendingLine = PendingLine::none;
}

// ---------------------------------------------------------------------------
// The scanner

bool PrefsFile::ProcessBuffer(bool& done) {
    uint32_t cur = consumed;
    while (cur < filled) {
        if (pendingLine != PendingLine::none) {
            if (!ContinuePendingLine(cur))
                return false;
            continue;
        }
        const uint32_t lineStart = SkipLineBreaks(cur);
        if (!PassThrough(cur, lineStart))
            return false;
        cur = consumed = lineStart;
        if (cur == filled)
            return true;
        if (!LineIsComplete(cur))
            return true;
        LineOutcome outcome = LineOutcome::passThrough;
        if (!ScanLine(lineStart, cur, outcome))
            return false;
        if (outcome == LineOutcome::mailDirectoryFound) {
            done = true;
            return true;
        }
    }
    return true;
}

// Goes on with a line begun in an earlier pass of the loop or an earlier
// buffer, up to its end or the end of the buffered bytes.
bool PrefsFile::ContinuePendingLine(uint32_t& cur) {
    switch (pendingLine) {
        case PendingLine::none:
            return true;
        case PendingLine::passThrough: {
            const uint32_t end = FindLineEnd(cur);
            if (!PassThrough(cur, end))
                return false;
            cur = consumed = end;
            if (end < filled)
                pendingLine = PendingLine::none;
            return true;
        }
        case PendingLine::drop: {
            const uint32_t end = FindLineEnd(cur);
            cur = consumed = end;
            if (end < filled)
                pendingLine = PendingLine::dropBreaks;
            return true;
        }
        case PendingLine::dropBreaks: {
            const uint32_t end = SkipLineBreaks(cur);
            cur = consumed = end;
            if (end < filled)
                pendingLine = PendingLine::none;
            return true;
        }
    }
    return true;
}

// A line is scanned once its end is buffered, or at the end of the file, or
// when it fills the whole buffer and can never be completed.
bool PrefsFile::LineIsComplete(uint32_t cur) const {
    const bool fillsWholeBuffer = consumed == 0 && filled == capacity;
    return endOfFile || fillsWholeBuffer || FindLineEnd(cur) < filled;
}

// Scans the line at lineStart (its leading blanks included). A line that is
// replaced is written anew and dropped; any other line is passed through by
// the pending-line step. False when a write fails.
bool PrefsFile::ScanLine(uint32_t lineStart, uint32_t& cur, LineOutcome& outcome) {
    uint32_t key = SkipBlanks(lineStart);
    outcome = LineOutcome::passThrough;
    if (RecognisePreference(key)) {
        if (lookupMode) {
            if (MatchMailDirectory(key))
                outcome = LineOutcome::mailDirectoryFound;
        } else if (const int index = ImportedKeyAt(key); index != 0) {
            if (index != kServerTypeIndex) {
                if (!WritePreferenceLine(index)) {
                    writeFailed = true;
                    return false;
                }
                written[index - 1] = true;
            }
            outcome = LineOutcome::replaced;
        }
    }
    switch (outcome) {
        case LineOutcome::passThrough:
            pendingLine = PendingLine::passThrough;
            cur = lineStart;
            return true;
        case LineOutcome::replaced:
            pendingLine = PendingLine::drop;
            cur = consumed = key;
            return true;
        case LineOutcome::mailDirectoryFound:
            return true;
    }
    return true;
}

// user_pref ( " with any white space between, ignoring case; on success cur
// is at the key.
bool PrefsFile::RecognisePreference(uint32_t& cur) const {
    if (filled - cur <= kShortestPreference)
        return false;
    const std::string& userPref = core::Texts().userPref;
    if (!core::CharTables::StartsWithIgnoringCase(buffer + cur, filled - cur, userPref)) {
        return false;
    }
    uint32_t pos = SkipWhiteSpace(cur + static_cast<uint32_t>(userPref.size()));
    if (pos == filled || buffer[pos] != '(')
        return false;
    pos = SkipWhiteSpace(pos + 1);
    if (pos == filled || buffer[pos] != '"')
        return false;
    cur = SkipWhiteSpace(pos + 1);
    return true;
}

// The key at cur, ignoring case, ended by a blank or its closing quote.
bool PrefsFile::MatchesKey(uint32_t cur, std::string_view key) const {
    const uint32_t length = static_cast<uint32_t>(key.size());
    if (filled - cur <= length)
        return false;
    if (!core::CharTables::StartsWithIgnoringCase(buffer + cur, filled - cur, key))
        return false;
    if (!IsKeyEnd(buffer[cur + length]))
        return false;
    const uint32_t pos = SkipWhiteSpace(cur + length);
    return pos < filled && buffer[pos] == '"';
}

// 1 to 7 for an imported key, kServerTypeIndex for "mail.server_type", 0 for
// any other key.
int PrefsFile::ImportedKeyAt(uint32_t cur) const {
    for (int i = 0; i < kImportedKeys; ++i) {
        if (keyNames[i] != nullptr && MatchesKey(cur, keyNames[i]))
            return i + 1;
    }
    const char* serverType = core::Texts().preferenceNames[kServerTypeIndex - 1];
    return MatchesKey(cur, serverType) ? kServerTypeIndex : 0;
}

bool PrefsFile::PassThrough(uint32_t from, uint32_t to) {
    if (lookupMode || from == to)
        return true;
    if (!output.WriteBytes(buffer + from, to - from)) {
        writeFailed = true;
        return false;
    }
    lastCopied = buffer[to - 1];
    return true;
}

uint32_t PrefsFile::SkipWhiteSpace(uint32_t pos) const {
    while (pos < filled && core::CharTables::IsWhiteSpace(buffer[pos]))
        ++pos;
    return pos;
}

// Blanks only: a line of nothing but blanks keeps its own line break.
uint32_t PrefsFile::SkipBlanks(uint32_t pos) const {
    while (pos < filled && IsBlank(buffer[pos]))
        ++pos;
    return pos;
}

uint32_t PrefsFile::SkipLineBreaks(uint32_t pos) const {
    while (pos < filled && IsLineBreak(buffer[pos]))
        ++pos;
    return pos;
}

uint32_t PrefsFile::FindLineEnd(uint32_t pos) const {
    while (pos < filled && !IsLineBreak(buffer[pos]))
        ++pos;
    return pos;
}

// ---------------------------------------------------------------------------
// Lookup mode

void PrefsFile::FindMailDirectory() {
    lookupMode = true;
    mailDirectory = profileDirectory;
    const std::string mailSubdirectory = core::LoadText(core::TextId::kMailSubdirectory);
    if (!mailSubdirectory.empty()) {
        core::AppendPathComponent(mailDirectory, mailSubdirectory);
        core::AddTrailingBackslash(mailDirectory);
    }
    const std::string path = PrefsPathOf(profileDirectory);
    if (!core::FileExists(path) || !Open(path, kReaderBufferSize))
        return;
    bool done = false;
    while (!done && ReadStep(done)) {
    }
    Close();
}

// After the key: its closing quote, a comma, then the value between a
// delimiter that is no letter or digit (normally a quote) and its next
// occurrence. A value without its closing delimiter runs to the end of its
// line, or of the file; one cut by the end of the buffer does not match.
bool PrefsFile::MatchMailDirectory(uint32_t cur) {
    if (!MatchesKey(cur, kMailDirectoryKey))
        return false;
    uint32_t pos = SkipWhiteSpace(cur + static_cast<uint32_t>(kMailDirectoryKey.size()));
    pos = SkipWhiteSpace(pos + 1);
    if (pos == filled || buffer[pos] != ',')
        return false;
    pos = SkipWhiteSpace(pos + 1);
    if (pos == filled || core::CharTables::IsAlphanumeric(buffer[pos]))
        return false;
    const char delimiter = buffer[pos];
    const uint32_t valueStart = pos + 1;
    uint32_t valueEnd = valueStart;
    while (valueEnd < filled && buffer[valueEnd] != delimiter && !IsLineBreak(buffer[valueEnd])) {
        ++valueEnd;
    }
    if (valueEnd == filled && !endOfFile)
        return false;
    // The file doubles the backslashes of a path.
    mailDirectory =
        platform::AcceptPath(std::string_view(buffer + valueStart, valueEnd - valueStart));
    core::CollapseDoubleBackslashes(mailDirectory);
    core::AddTrailingBackslash(mailDirectory);
    return true;
}

// ---------------------------------------------------------------------------
// Update mode

bool PrefsFile::UpdatePrefs(const PrefsValues& newValues) {
    PrepareUpdate(newValues);
    const std::string path = PrefsPathOf(profileDirectory);
    if (!core::FileExists(path)) {
        core::ShowMessage(core::TextId::kPrefsFileNotFound, path);
        return false;
    }
    std::string temporaryPath;
    if (!FindTemporaryName(path, temporaryPath)) {
        core::ShowMessageId(core::TextId::kPrefsTemporaryError);
        return false;
    }
    bool scanned = false;
    bool result = CopyWithReplacements(path, temporaryPath, scanned);
    if (!scanned)
        return false;

    std::string oldPath = path;
    core::ReplaceExtension(oldPath, kOldExtension);
    if (core::FileExists(oldPath))
        core::FileDelete(oldPath);
    if (result)
        result = SwapInNewFile(path, temporaryPath, oldPath);
    if (!result)
        core::FileDelete(temporaryPath);
    return result;
}

// Values 1 to 6 from the arguments, value 7 the return address again; a key
// takes part only when its value is given.
void PrefsFile::PrepareUpdate(const PrefsValues& newValues) {
    written.fill(false);
    const auto& names = core::Texts().preferenceNames;
    for (int i = 0; i < kImportedKeys; ++i) {
        const auto& given = newValues[i < 6 ? i : kReturnAddressSlot];
        values[i] = given.value_or(std::string());
        keyNames[i] = given.has_value() ? names[i] : nullptr;
    }
    lookupMode = false;
}

// Writes the temporary copy: everything of prefs.js but the replaced and
// removed lines, then the imported lines it lacked. scanned tells whether
// the copy got as far as reading prefs.js; before that nothing on disk has
// changed (a temporary file already created is deleted again).
bool PrefsFile::CopyWithReplacements(const std::string& path, const std::string& temporaryPath,
                                     bool& scanned) {
    scanned = false;
    platform::ByteBlock outputBuffer;
    if (!core::AllocateBuffer(outputBuffer, kOutputBufferSize)) {
        core::ShowMessageId(core::TextId::kNoMemory);
        return false;
    }
    const platform::FileHandle file = core::FileCreateNew(temporaryPath);
    if (file == platform::kNoFile) {
        core::ShowMessage(core::TextId::kUnableToCreateFile, temporaryPath);
        return false;
    }
    output.Init(file, outputBuffer.data(), kOutputBufferSize);
    if (!Open(path, kReaderBufferSize) || handle == platform::kNoFile) {
        Close();
        core::ShowMessage(core::TextId::kPrefsReadError, path);
        core::FileClose(file);
        core::FileDelete(temporaryPath);
        return false;
    }
    scanned = true;
    bool result = ScanForUpdate(path, temporaryPath);
    if (result)
        result = WriteMissingPreferences(temporaryPath);
    if (result)
        result = FinishTemporaryFile(file, temporaryPath);
    core::FileClose(file);
    output.Init(platform::kNoFile, nullptr, 0);
    return result;
}

// A failed scan is reported like the other failures, so that no caller is
// left with a false result and no word of why.
bool PrefsFile::ScanForUpdate(const std::string& path, const std::string& temporaryPath) {
    writeFailed = false;
    lastCopied = '\n';
    bool done = false;
    bool ok = true;
    while (ok && !done)
        ok = ReadStep(done);
    Close();
    if (ok)
        return true;
    if (writeFailed) {
        core::ShowMessage(core::TextId::kDiskErrorWritingFile, temporaryPath);
    } else {
        core::ShowMessage(core::TextId::kPrefsReadError, path);
    }
    return false;
}

// Every imported line that the file lacked, in index order; each failed
// write is reported and the rest are still tried. A last line without a line
// break is ended first, so that an appended line never joins it (and never
// ends up inside a comment).
bool PrefsFile::WriteMissingPreferences(const std::string& temporaryPath) {
    bool result = true;
    for (int index = 1; index <= kImportedKeys; ++index) {
        if (keyNames[index - 1] == nullptr || written[index - 1])
            continue;
        if (EndLastLine() && WritePreferenceLine(index))
            continue;
        core::ShowMessage(core::TextId::kDiskErrorWritingFile, temporaryPath);
        result = false;
    }
    return result;
}

bool PrefsFile::EndLastLine() {
    if (IsLineBreak(lastCopied))
        return true;
    if (!output.WriteBytes(kLineEnd))
        return false;
    lastCopied = '\n';
    return true;
}

// The copy goes to the disk before it replaces prefs.js, so that a crash
// cannot leave an empty or partial prefs.js behind.
bool PrefsFile::FinishTemporaryFile(platform::FileHandle file, const std::string& temporaryPath) {
    if (output.Flush() && core::FileSync(file))
        return true;
    core::ShowMessage(core::TextId::kDiskErrorWritingFile, temporaryPath);
    return false;
}

// user_pref("key", "value");  with CR LF; the leave-on-server value bare.
bool PrefsFile::WritePreferenceLine(int index) {
    std::string line = core::Texts().userPref;
    line += "(\"";
    line += core::Texts().preferenceNames[index - 1];
    line += "\", ";
    const std::string& value = values[index - 1];
    if (index == kLeaveOnServerIndex) {
        line += value;
    } else {
        line += '"';
        AppendEscaped(line, value);
        line += '"';
    }
    line += ");";
    line += kLineEnd;
    if (!output.WriteBytes(line))
        return false;
    lastCopied = '\n';
    return true;
}

}  // namespace settings
