// UpdatePrefs: a temporary copy with the imported lines; an earlier
// prefs.old moves to prefs.old.N, prefs.js is linked as prefs.old, and the
// copy is renamed over prefs.js.
#include "settings/prefs_update.h"

#include <optional>

#include "core/buffers.h"
#include "core/char_tables.h"
#include "core/file_utils.h"
#include "core/owned_file.h"
#include "core/path_utils.h"
#include "core/resources.h"
#include "core/temporary_file.h"
#include "core/text_file_writer.h"
#include "core/text_ids.h"
#include "platform/system.h"
#include "quillpost/prefs_file.h"

namespace settings {
namespace {

constexpr uint32_t kReaderBufferSize = 1024;
constexpr uint32_t kOutputBufferSize = 2048;
// Putting prefs.old back as prefs.js by copying it.
constexpr uint32_t kRestoreBufferSize = 1024;
constexpr std::string_view kOldExtension = "old";
constexpr std::string_view kTemporarySuffixes = "0123456789abcdefghijklmnopqrstuvwxyz";

// A value as the text of a JavaScript string in double quotes, so that it
// reads back as it is: backslashes, double quotes and control bytes (NUL
// included) escaped; other bytes, 8-bit ones too, as they are.
void AppendEscaped(std::string& line, std::string_view value) {
    static constexpr char kHexDigits[] = "0123456789abcdef";
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            line += '\\';
            line += c;
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (c == '\t') {
            line += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            line += "\\x";
            line += kHexDigits[byte >> 4];
            line += kHexDigits[byte & 0xf];
        } else {
            line += c;
        }
    }
}

// The copy is made as the first free one of prefs.js0 ... prefs.jsz, locked
// for as long as it is open. Those that earlier runs left go first, but only
// those that nobody holds: a run at work keeps its own. Where nothing can be
// locked, leftovers stay, and when they take every name they are named.
std::optional<core::Failure> CreateTemporaryCopy(const std::string& path, core::OwnedFile& file,
                                                 std::string& temporaryPath) {
    for (char suffix : kTemporarySuffixes)
        (void)platform::Files().DeleteUnlocked(path + suffix);
    std::string taken;
    for (char suffix : kTemporarySuffixes) {
        temporaryPath = path + suffix;
        const platform::FsResult created = core::CreateLockedFile(temporaryPath, file);
        if (created == platform::FsResult::ok)
            return std::nullopt;
        if (created != platform::FsResult::alreadyExists && created != platform::FsResult::locked)
            return core::Failure{core::TextId::kUnableToCreateFile, temporaryPath, created};
        taken += (taken.empty() ? "" : ", ") + temporaryPath;
    }
    return core::Failure{core::TextId::kPrefsTemporaryNamesTaken, taken};
}

// Copies prefs.old to a new prefs.js, for when it cannot be renamed back. A
// copy that cannot be finished is deleted again: prefs.old still holds the
// old contents, and no half file passes for the preferences.
void RestoreByCopy(const std::string& oldPath, const std::string& path) {
    core::OwnedFile input;
    core::OwnedFile output;
    if (core::FileOpenRead(oldPath, input.Reset()) != platform::FsResult::ok ||
        core::FileCreateNew(path, output.Reset()) != platform::FsResult::ok)
        return;
    // Where the bits cannot be given, the file stays private: safe, if strict.
    (void)core::FileMatchPermissions(output.get(), oldPath);
    char buffer[kRestoreBufferSize];
    bool copied = true;
    while (copied && !core::FileAtEnd(input.get())) {
        uint32_t count = kRestoreBufferSize;
        copied = core::FileReadBlock(input.get(), buffer, count) == platform::FsResult::ok &&
                 core::FileWriteBlock(output.get(), buffer, count) == platform::FsResult::ok;
    }
    copied = copied && core::FileSync(output.get()) == platform::FsResult::ok;
    input.Close();
    output.Close();
    if (!copied)
        core::FileDelete(path);
}

// Where the file system has no links: prefs.js becomes prefs.old, then the
// copy becomes prefs.js. When the second rename fails, prefs.old goes back to
// being prefs.js (by a copy when it cannot be renamed back), so the profile
// is left without its preferences only if the program dies in between.
bool SwapByRenames(const std::string& path, const std::string& temporaryPath,
                   const std::string& oldPath) {
    if (core::FileRename(path, oldPath) != platform::FsResult::ok)
        return false;
    if (core::FileRename(temporaryPath, path) == platform::FsResult::ok)
        return true;
    if (core::FileRename(oldPath, path) != platform::FsResult::ok)
        RestoreByCopy(oldPath, path);
    return false;
}

// An earlier prefs.old moves to the first free prefs.old.1, prefs.old.2, ...
// (keptAs): no backup is ever deleted, and prefs.old is always the file the
// last update replaced. False when a name cannot be examined.
bool KeepEarlierBackup(const std::string& oldPath, std::string& keptAs) {
    keptAs.clear();
    // A name that cannot be examined is never taken for a free one.
    bool exists = false;
    if (core::FileExistence(oldPath, exists) != platform::FsResult::ok)
        return false;
    if (!exists)
        return true;
    for (unsigned number = 1;; ++number) {
        std::string candidate = oldPath + "." + std::to_string(number);
        if (core::FileExistence(candidate, exists) != platform::FsResult::ok)
            return false;
        if (exists)
            continue;
        if (core::FileRename(oldPath, candidate) != platform::FsResult::ok)
            return false;
        keptAs = std::move(candidate);
        return true;
    }
}

// Puts the new file in place of prefs.js, keeping the old one as prefs.old:
// prefs.js is first linked as prefs.old, then replaced by a single rename, so
// that a prefs.js exists at every moment, whenever the program dies. A
// failure puts the backups back as they were.
bool SwapInNewFile(const std::string& path, const std::string& temporaryPath,
                   const std::string& oldPath) {
    std::string keptAs;
    if (!KeepEarlierBackup(oldPath, keptAs))
        return false;
    const platform::FsResult linked = core::FileLink(path, oldPath);
    const bool swapped = linked == platform::FsResult::notSupported
                             ? SwapByRenames(path, temporaryPath, oldPath)
                             : linked == platform::FsResult::ok &&
                                   core::FileRename(temporaryPath, path) == platform::FsResult::ok;
    if (swapped)
        return true;
    // The link is a second name of prefs.js, which still holds its bytes.
    if (linked == platform::FsResult::ok && core::IsSameFile(path, oldPath))
        core::FileDelete(oldPath);
    bool exists = true;
    if (!keptAs.empty() && core::FileExistence(oldPath, exists) == platform::FsResult::ok &&
        !exists)
        (void)core::FileRename(keptAs, oldPath);
    return false;
}

}  // namespace

PrefsUpdateOutcome UpdatePrefs(const PrefsUpdateRequest& request) {
    PrefsUpdate update;
    return update.Update(request);
}

PrefsUpdateOutcome PrefsUpdate::Update(const PrefsUpdateRequest& request) {
    dryRun = request.dryRun;
    updateOutcome = PrefsUpdateOutcome();
    PrepareUpdate(request.values);
    const std::string path = quillpost::PrefsPathOf(request.profileDirectory);
    bool exists = false;
    const platform::FsResult examined = core::FileExistence(path, exists);
    if (examined != platform::FsResult::ok) {
        Fail(core::TextId::kPrefsReadError, path, examined);
        return updateOutcome;
    }
    if (!exists) {
        Fail(core::TextId::kPrefsFileNotFound, path);
        return updateOutcome;
    }
    std::string oldPath = path;
    core::ReplaceExtension(oldPath, kOldExtension);
    updateOutcome.report.prefsPath = path;
    updateOutcome.report.backupPath = oldPath;
    // Eudora's files are only read, whatever the profile catalogue says.
    if (!request.eudoraDirectory.empty() && core::IsWithin(request.eudoraDirectory, path)) {
        Fail(core::TextId::kUnableToCreateFile, path);
        return updateOutcome;
    }
    if (dryRun) {
        updateOutcome.report.written = DryRun(path);
        return updateOutcome;
    }
    // The copy stays open, and so locked, until it has taken prefs.js's
    // place or is gone.
    core::OwnedFile file;
    std::string temporaryPath;
    if (std::optional<core::Failure> failure = CreateTemporaryCopy(path, file, temporaryPath)) {
        updateOutcome.failure = std::move(failure);
        return updateOutcome;
    }
    bool replaced = CopyWithReplacements(path, file.get(), temporaryPath);
    // An interrupt until here leaves prefs.js as it was.
    if (replaced && platform::InterruptRequested())
        replaced = false;
    else if (replaced) {
        replaced = SwapInNewFile(path, temporaryPath, oldPath);
        if (!replaced)
            Fail(core::TextId::kPrefsSaveError, path);
    }
    if (!replaced)
        core::FileDelete(temporaryPath);
    file.Close();
    updateOutcome.report.written = replaced;
    return updateOutcome;
}

// The first failure is the one that stopped the update.
void PrefsUpdate::Fail(uint16_t text, std::string_view argument, platform::FsResult cause) {
    if (!updateOutcome.failure)
        updateOutcome.failure = core::Failure{text, std::string(argument), cause};
}

// The same scan with the copy sent nowhere: no temporary file, no rename.
bool PrefsUpdate::DryRun(const std::string& path) {
    // The real run makes its copy beside prefs.js, and prefs.old.
    const platform::FsResult creatable = core::CheckCanCreate(path);
    if (creatable != platform::FsResult::ok) {
        Fail(core::TextId::kUnableToCreateFile, path + kTemporarySuffixes.front(), creatable);
        return false;
    }
    platform::ByteBlock outputBuffer;
    if (!core::AllocateBuffer(outputBuffer, kOutputBufferSize)) {
        Fail(core::TextId::kNoMemory, {});
        return false;
    }
    output.Init(platform::kNoFile, outputBuffer.data(), kOutputBufferSize);
    output.Redirect(&discard);
    bool scanned = Open(path, kReaderBufferSize) && hasFile();
    if (!scanned) {
        Close();
        Fail(core::TextId::kPrefsReadError, path);
    }
    scanned =
        scanned && ScanForUpdate(path, path) && WriteMissingPreferences(path) && output.Flush();
    output.Redirect(nullptr);
    output.Init(platform::kNoFile, nullptr, 0);
    return scanned;
}

const char* PrefsUpdate::NameOf(PrefsKey key) {
    return core::Texts().preferenceNames[static_cast<size_t>(key)];
}

// Each imported key takes the value of its setting (the return address
// twice); a key takes part only when its value is given.
void PrefsUpdate::PrepareUpdate(const PrefsValues& newValues) {
    written.fill(false);
    for (size_t i = 0; i < kImportedCount; ++i) {
        const auto& given = newValues[core::IndexOf(kImportedKeys[i].source)];
        values[i] = given.value_or(std::string());
        keyNames[i] = given.has_value() ? NameOf(kImportedKeys[i].key) : nullptr;
    }
}

// Writes the temporary copy, open as file: everything of prefs.js but the
// replaced and removed lines, then the imported lines it lacked.
bool PrefsUpdate::CopyWithReplacements(const std::string& path, platform::FileHandle file,
                                       const std::string& temporaryPath) {
    platform::ByteBlock outputBuffer;
    if (!core::AllocateBuffer(outputBuffer, kOutputBufferSize)) {
        Fail(core::TextId::kNoMemory, {});
        return false;
    }
    output.Init(file, outputBuffer.data(), kOutputBufferSize);
    if (!Open(path, kReaderBufferSize) || !hasFile()) {
        Close();
        Fail(core::TextId::kPrefsReadError, path);
        output.Init(platform::kNoFile, nullptr, 0);
        return false;
    }
    bool result = ScanForUpdate(path, temporaryPath);
    if (result)
        result = WriteMissingPreferences(temporaryPath);
    // The new file is as readable as the old one, no more (a failure leaves
    // it private).
    if (result)
        (void)core::FileMatchPermissions(file, path);
    if (result)
        result = FinishTemporaryFile(file, temporaryPath);
    output.Init(platform::kNoFile, nullptr, 0);
    return result;
}

// A failed scan is reported like the other failures, so that no caller is
// left with a false result and no word of why; one that an interrupt ended
// says nothing more.
bool PrefsUpdate::ScanForUpdate(const std::string& path, const std::string& temporaryPath) {
    writeFailed = false;
    lastCopied = '\n';
    bool done = false;
    bool ok = true;
    while (ok && !done && !platform::InterruptRequested())
        ok = ReadStep(done);
    Close();
    if (ok)
        return done;
    if (writeFailed) {
        Fail(core::TextId::kDiskErrorWritingFile, temporaryPath);
    } else {
        Fail(core::TextId::kPrefsReadError, path);
    }
    return false;
}

// Every imported line that the file lacked, in key order; each failed
// write is reported and the rest are still tried. A last line without a line
// break is ended first, so that an appended line never joins it (and never
// ends up inside a comment).
bool PrefsUpdate::WriteMissingPreferences(const std::string& temporaryPath) {
    bool result = true;
    for (size_t imported = 0; imported < kImportedCount; ++imported) {
        if (keyNames[imported] == nullptr || written[imported])
            continue;
        if (EndLastLine() && WritePreferenceLine(imported, false))
            continue;
        Fail(core::TextId::kDiskErrorWritingFile, temporaryPath);
        result = false;
    }
    return result;
}

bool PrefsUpdate::EndLastLine() {
    if (core::IsLineBreak(lastCopied))
        return true;
    if (!output.WriteBytes(core::kCrLf))
        return false;
    lastCopied = '\n';
    return true;
}

// The copy goes to the disk before it replaces prefs.js, so that a crash
// cannot leave an empty or partial prefs.js behind.
bool PrefsUpdate::FinishTemporaryFile(platform::FileHandle file, const std::string& temporaryPath) {
    if (output.Flush() && core::FileSync(file) == platform::FsResult::ok)
        return true;
    Fail(core::TextId::kDiskErrorWritingFile, temporaryPath);
    return false;
}

// An imported key's line is written anew with its value; a
// "mail.server_type" line is dropped.
bool PrefsUpdate::OnPreference(uint32_t key, LineOutcome& outcome) {
    size_t imported = 0;
    switch (MatchKey(key, imported)) {
        case KeyMatch::other:
            return true;
        case KeyMatch::imported:
            if (!WritePreferenceLine(imported, StatementIsFollowed())) {
                writeFailed = true;
                return false;
            }
            written[imported] = true;
            break;
        case KeyMatch::serverType:
            ++updateOutcome.report.serverTypeLinesRemoved;
            break;
    }
    outcome = LineOutcome::replaced;
    return true;
}

// An imported key sets imported to its entry of kImportedKeys.
PrefsUpdate::KeyMatch PrefsUpdate::MatchKey(uint32_t cur, size_t& imported) const {
    for (size_t i = 0; i < kImportedCount; ++i) {
        if (keyNames[i] != nullptr && MatchesKey(cur, keyNames[i])) {
            imported = i;
            return KeyMatch::imported;
        }
    }
    return MatchesKey(cur, NameOf(PrefsKey::serverType)) ? KeyMatch::serverType : KeyMatch::other;
}

bool PrefsUpdate::PassBytes(uint32_t from, uint32_t to) {
    if (!output.WriteBytes(buffer() + from, to - from)) {
        writeFailed = true;
        return false;
    }
    lastCopied = buffer()[to - 1];
    return true;
}

// user_pref("key", "value");  with CR LF; the leave-on-server value bare.
bool PrefsUpdate::WritePreferenceLine(size_t imported, bool lineGoesOn) {
    std::string line = core::Texts().userPref;
    line += "(\"";
    line += NameOf(kImportedKeys[imported].key);
    line += "\", ";
    const std::string& value = values[imported];
    if (kImportedKeys[imported].key == PrefsKey::leaveOnServer) {
        line += value;
    } else {
        line += '"';
        AppendEscaped(line, value);
        line += '"';
    }
    line += ");";
    updateOutcome.report.lines.push_back(line);
    // A statement that follows on the line goes on after this one.
    if (!lineGoesOn)
        line += core::kCrLf;
    if (!output.WriteBytes(line))
        return false;
    lastCopied = line.back();
    return true;
}

}  // namespace settings
