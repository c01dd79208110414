/*
 * Proves prefs.js by walking it and its backup side by side, line by line. Lines whose key the
 * import replaces are passed over in the backup and counted in the new file; the remaining lines
 * must agree in pairs. KeyOf and IsReplacedKey decide which lines those are, and the counts are
 * checked last, once both files have been read through. DigestOf gives the hash and length by
 * which the backup is first matched to the previous file, when the caller recorded them.
 */
#include "verify/settings_proof.h"

#include <vector>

#include "core/char_tables.h"
#include "core/file_utils.h"
#include "core/owned_file.h"
#include "verify/line_reader.h"

namespace verify {
namespace {

constexpr std::string_view kUserPref = "user_pref";
constexpr std::string_view kServerType = "mail.server_type";
constexpr uint32_t kDigestBlock = 64 * 1024;

// The key a user_pref line sets ("" for any other line).
std::string_view KeyOf(std::string_view line) {
    // Blanks and tabs may stand before user_pref, before the bracket and before the quote. The
    // line user_pref("a.b", 1); gives a.b, while a comment line or a key without its closing quote
    // gives "".
    size_t pos = 0;
    while (pos < line.size() && core::IsBlankOrTab(line[pos]))
        ++pos;
    if (!core::CharTables::StartsWithIgnoringCase(line.substr(pos), kUserPref))
        return {};
    pos += kUserPref.size();
    while (pos < line.size() && core::IsBlankOrTab(line[pos]))
        ++pos;
    if (pos >= line.size() || line[pos] != '(')
        return {};
    ++pos;
    while (pos < line.size() && core::IsBlankOrTab(line[pos]))
        ++pos;
    if (pos >= line.size() || line[pos] != '"')
        return {};
    const size_t close = line.find('"', pos + 1);
    if (close == std::string_view::npos)
        return {};
    return line.substr(pos + 1, close - pos - 1);
}

bool IsReplacedKey(std::string_view key, const std::vector<std::string>& keys) {
    // Lines that set no key, such as comments and empty lines, are never replaced and so have to
    // match the backup.
    if (key.empty())
        return false;
    // The server type counts as replaced even when no imported line sets it, so it may vanish from
    // the backup's lines without a difference.
    if (core::CharTables::EqualsIgnoringCase(key, kServerType))
        return true;
    for (const std::string& imported : keys) {
        if (core::CharTables::EqualsIgnoringCase(key, imported))
            return true;
    }
    return false;
}

}  // namespace

platform::FsResult DigestOf(std::string_view path, std::pair<uint64_t, uint64_t>& digest) {
    core::OwnedFile file;
    platform::FsResult result = core::FileOpenRead(path, file.Reset());
    std::vector<char> block(kDigestBlock);
    LineHash hash;
    while (result == platform::FsResult::ok) {
        uint32_t count = kDigestBlock;
        result = core::FileReadBlock(file.get(), block.data(), count);
        if (result == platform::FsResult::ok)
            hash.Add(std::string_view(block.data(), count));
    }
    // Reaching the end of the file is the success here and becomes ok; after any other result the
    // caller's digest is left as it was.
    if (result != platform::FsResult::endOfFile)
        return result;
    digest = {hash.value, hash.length};
    return platform::FsResult::ok;
}

ProofResult ProveSettings(const SettingsItem& item) {
    ProofResult result;
    result.kind = ItemKind::settings;
    result.item = item.prefsPath;
    result.target = item.prefsPath;
    if (item.previousDigest) {
        std::pair<uint64_t, uint64_t> backup;
        const platform::FsResult read = DigestOf(item.backupPath, backup);
        if (read != platform::FsResult::ok)
            return result.Unreadable(item.backupPath, read);
        // Checked before any line is compared, since the walk below takes the backup as the
        // measure. The position is 0 because no single line is at fault.
        if (backup != *item.previousDigest)
            return result.Differs(Difference::backupChanged, 0, "", item.backupPath);
    }
    std::vector<std::string> keys;
    for (const std::string& line : item.lines)
        keys.emplace_back(KeyOf(line));
    std::vector<int> seen(item.lines.size(), 0);

    core::OwnedFile prefs;
    core::OwnedFile backup;
    platform::FsResult opened = core::FileOpenRead(item.prefsPath, prefs.Reset());
    if (opened != platform::FsResult::ok)
        return result.Unreadable(item.prefsPath, opened);
    opened = core::FileOpenRead(item.backupPath, backup.Reset());
    if (opened != platform::FsResult::ok)
        return result.Unreadable(item.backupPath, opened);
    LineReader now(64 * 1024);
    LineReader before(64 * 1024);
    now.Attach(prefs.get(), 0);
    before.Attach(backup.get(), 0);
    uint64_t lineNumber = 0;
    Line newLine;
    bool haveNew = now.Next(newLine);
    // The new file's lines that an import wrote are counted and passed over.
    auto passImported = [&]() {
        // Stops with true at the first line that must match the backup, or at the end of the file.
        // It gives false for a line that sets a replaced key but begins with none of the imported
        // lines, such as an old value left behind.
        while (haveNew) {
            const std::string_view key = KeyOf(newLine.text);
            if (!IsReplacedKey(key, keys))
                return true;
            bool known = false;
            for (size_t i = 0; i < item.lines.size(); ++i) {
                if (newLine.text.starts_with(item.lines[i])) {
                    ++seen[i];
                    known = true;
                }
            }
            if (!known)
                return false;
            ++lineNumber;
            haveNew = now.Next(newLine);
        }
        return true;
    };
    for (Line oldLine; before.Next(oldLine);) {
        if (IsReplacedKey(KeyOf(oldLine.text), keys))
            continue;
        // The imported lines may stand anywhere among the others, so they are passed over before
        // each comparison.
        if (!passImported())
            return result.Differs(Difference::prefsLine, lineNumber + 1, "", newLine.text);
        if (!haveNew)
            return result.Differs(Difference::prefsLine, lineNumber + 1, oldLine.text, "");
        // The length is compared besides the text, so lines whose texts agree but whose lengths do
        // not still count as different.
        if (newLine.text != oldLine.text || newLine.length != oldLine.length)
            return result.Differs(Difference::prefsLine, lineNumber + 1, oldLine.text,
                                  newLine.text);
        // Counts the new file's accepted lines, imported ones included; the next line, the one a
        // difference names, is therefore lineNumber + 1.
        ++lineNumber;
        haveNew = now.Next(newLine);
    }
    // Imported lines may also follow the last line of the backup, but anything else left over is
    // an extra line.
    if (!passImported() || haveNew)
        return result.Differs(Difference::prefsLine, lineNumber + 1, "", newLine.text);
    if (now.failure() != platform::FsResult::ok)
        return result.Unreadable(item.prefsPath, now.failure());
    if (before.failure() != platform::FsResult::ok)
        return result.Unreadable(item.backupPath, before.failure());
    for (size_t i = 0; i < item.lines.size(); ++i) {
        // The walk accepts an imported line however often it comes, so a missing or repeated one
        // shows only here, as "0 times" or "2 times".
        if (seen[i] != 1)
            return result.Differs(Difference::prefsLine, 0, item.lines[i],
                                  std::to_string(seen[i]) + " times");
    }
    result.verdict = Verdict::proven;
    result.proven = item.lines.size();
    return result;
}

}  // namespace verify
