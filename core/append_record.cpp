#include "core/append_record.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "core/file_utils.h"
#include "core/owned_listing.h"
#include "core/path_utils.h"
#include "core/temporary_file.h"
#include "core/temporary_target.h"

namespace core {
namespace {

// Hidden, so that the suite never lists one as a mailbox.
constexpr std::string_view kStem = ".primport-append";
constexpr std::string_view kExtension = ".rec";
constexpr std::string_view kFirstLine = "Postrider Import append record 1";
// A record holds a few lines, and one per sync: more is no record of ours.
constexpr uint32_t kLargestRecord = 64 * 1024;

// The state of the target at one sync: what a later run compares.
struct SyncedState {
    uint64_t length = 0;
    int64_t modified = 0;
};

// A record as read back.
struct ReadRecord {
    std::string targetName;  // in the record's own folder
    platform::EntryIdentity identity;
    uint64_t oldLength = 0;
    uint64_t tail = 0;  // the most a writer appends past its last recorded sync
    std::vector<SyncedState> syncs;
};

std::string SyncLine(const SyncedState& state) {
    return "synced " + std::to_string(state.length) + " " + std::to_string(state.modified) + "\n";
}

platform::FsResult WriteText(platform::FileHandle file, const std::string& text) {
    return FileWriteBlock(file, text.data(), static_cast<uint32_t>(text.size()));
}

platform::FsResult StateOf(platform::FileHandle file, SyncedState& state) {
    platform::EntryStatus status;
    const platform::FsResult examined = platform::Files().StatusOpen(file, status);
    state = {status.size, status.modified};
    return examined;
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& number) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

// "key value": the value of a line that begins with key.
bool TakeValue(std::string_view line, std::string_view key, std::string_view& value) {
    if (line.size() <= key.size() || !line.starts_with(key) || line[key.size()] != ' ')
        return false;
    value = line.substr(key.size() + 1);
    return true;
}

bool ParseSync(std::string_view value, SyncedState& state) {
    const size_t space = value.find(' ');
    return space != std::string_view::npos && ParseNumber(value.substr(0, space), state.length) &&
           ParseNumber(value.substr(space + 1), state.modified);
}

// The lines as Begin and RecordSync write them, and nothing else.
bool ParseRecord(std::string_view text, ReadRecord& record) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos)
            return false;  // a line cut by the kill: the record is not whole
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    std::string_view value;
    if (lines.size() < 7 || lines[0] != kFirstLine || !TakeValue(lines[1], "target", value))
        return false;
    record.targetName = value;
    if (!TakeValue(lines[2], "device", value) || !ParseNumber(value, record.identity.device) ||
        !TakeValue(lines[3], "inode", value) || !ParseNumber(value, record.identity.inode) ||
        !TakeValue(lines[4], "length", value) || !ParseNumber(value, record.oldLength) ||
        !TakeValue(lines[5], "tail", value) || !ParseNumber(value, record.tail)) {
        return false;
    }
    for (size_t i = 6; i < lines.size(); ++i) {
        SyncedState state;
        if (!TakeValue(lines[i], "synced", value) || !ParseSync(value, state))
            return false;
        record.syncs.push_back(state);
    }
    return !record.targetName.empty() && record.targetName.find('\\') == std::string::npos;
}

bool ReadWhole(platform::FileHandle file, std::string& text) {
    char buffer[4096];
    for (;;) {
        uint32_t count = sizeof buffer;
        const platform::FsResult read = FileReadBlock(file, buffer, count);
        if (read == platform::FsResult::endOfFile)
            return true;
        if (read != platform::FsResult::ok || text.size() + count > kLargestRecord)
            return false;
        text.append(buffer, count);
    }
}

// Only the dead writer's own bytes lie past the last recorded sync: the same
// length and time, or a tail no longer than the writer ever left unsynced,
// written no earlier.
bool ChangedOnlyByTheWriter(const ReadRecord& record, const SyncedState& now) {
    const SyncedState& last = record.syncs.back();
    if (now.length == last.length)
        return now.modified == last.modified;
    return now.length > last.length && now.length - last.length <= record.tail &&
           now.modified >= last.modified;
}

// Cuts the recorded target back when it is still the recorded file, has one
// name, nobody appends to it now, and nothing else changed it.
bool RestoreTarget(const std::string& target, const ReadRecord& record) {
    OwnedFile file;
    if (FileOpenUpdate(target, false, file.Reset()) != platform::FsResult::ok ||
        platform::Files().Lock(file.get()) == platform::FsResult::locked) {
        return false;
    }
    platform::EntryIdentity identity;
    platform::EntryStatus status;
    SyncedState now;
    if (platform::Files().IdentifyOpen(file.get(), identity) != platform::FsResult::ok ||
        !(identity == record.identity) ||
        platform::Files().StatusOpen(file.get(), status) != platform::FsResult::ok ||
        status.links != 1 || StateOf(file.get(), now) != platform::FsResult::ok ||
        !ChangedOnlyByTheWriter(record, now)) {
        return false;
    }
    return FileTruncate(file.get(), record.oldLength) == platform::FsResult::ok &&
           FileSync(file.get()) == platform::FsResult::ok;
}

// One record found in folder: nothing when its writer still holds it.
std::optional<AppendRecovery> Recover(const std::string& folder, const std::string& name) {
    AppendRecovery recovery{"", folder + name, false};
    OwnedFile file;
    if (FileOpenUpdate(recovery.record, false, file.Reset()) != platform::FsResult::ok)
        return recovery;
    const platform::FsResult locked = platform::Files().Lock(file.get());
    if (locked == platform::FsResult::locked)
        return std::nullopt;
    std::string text;
    ReadRecord record;
    if (!ReadWhole(file.get(), text) || !ParseRecord(text, record))
        return recovery;
    recovery.target = folder + record.targetName;
    // Without locks nobody can tell a dead writer from a live one.
    if (locked != platform::FsResult::ok || !RestoreTarget(recovery.target, record))
        return recovery;
    recovery.restored = platform::Files().Delete(recovery.record) == platform::FsResult::ok;
    return recovery;
}

}  // namespace

platform::FsResult AppendRecord::Begin(std::string_view target, platform::FileHandle file) {
    Drop();
    const std::string_view name = target.substr(target.rfind('\\') + 1);  // npos + 1 is 0
    if (name.empty() || name.find_first_of("\r\n") != std::string_view::npos)
        return platform::FsResult::invalidName;
    platform::EntryIdentity identity;
    SyncedState state;
    platform::FsResult result = platform::Files().IdentifyOpen(file, identity);
    if (result == platform::FsResult::ok)
        result = StateOf(file, state);
    if (result != platform::FsResult::ok)
        return result;
    record_ = CreateTemporaryFile(FolderOfTarget(target), kStem, kExtension, recordPath_);
    if (!record_.isOpen())
        return platform::FsResult::ioError;
    const std::string text = std::string(kFirstLine) + "\ntarget " + std::string(name) +
                             "\ndevice " + std::to_string(identity.device) + "\ninode " +
                             std::to_string(identity.inode) + "\nlength " +
                             std::to_string(state.length) + "\ntail " +
                             std::to_string(kSyncInterval) + "\n" + SyncLine(state);
    // The file system's sync makes the record's name durable too.
    result = WriteText(record_.get(), text);
    if (result == platform::FsResult::ok)
        result = platform::Files().SyncFileSystem(record_.get());
    if (result != platform::FsResult::ok) {
        Drop();
        return result;
    }
    target_ = file;
    oldLength_ = state.length;
    unsynced_ = 0;
    return platform::FsResult::ok;
}

bool AppendRecord::Take(const char* bytes, uint32_t count) {
    while (count > 0) {
        if (unsynced_ >= kSyncInterval && RecordSync() != platform::FsResult::ok)
            return false;
        const uint32_t chunk =
            static_cast<uint32_t>(std::min<uint64_t>(count, kSyncInterval - unsynced_));
        if (FileWriteBlock(target_, bytes, chunk) != platform::FsResult::ok)
            return false;
        unsynced_ += chunk;
        bytes += chunk;
        count -= chunk;
    }
    return true;
}

platform::FsResult AppendRecord::RecordSync() {
    SyncedState state;
    platform::FsResult result = FileSync(target_);
    if (result == platform::FsResult::ok)
        result = StateOf(target_, state);
    if (result == platform::FsResult::ok)
        result = WriteText(record_.get(), SyncLine(state));
    if (result == platform::FsResult::ok)
        result = FileSync(record_.get());
    if (result == platform::FsResult::ok)
        unsynced_ = 0;
    return result;
}

platform::FsResult AppendRecord::Finish() {
    if (!isActive())
        return platform::FsResult::ok;
    const platform::FsResult synced = FileSync(target_);
    if (synced == platform::FsResult::ok)
        Drop();
    return synced;
}

platform::FsResult AppendRecord::Undo() {
    if (!isActive())
        return platform::FsResult::ok;
    platform::FsResult result = FileTruncate(target_, oldLength_);
    if (result == platform::FsResult::ok)
        result = FileSync(target_);
    if (result == platform::FsResult::ok) {
        Drop();
    } else {
        record_.Close();
    }
    target_ = platform::kNoFile;
    return result;
}

// Deleted while still open, so that its lock keeps other runs away until then.
void AppendRecord::Drop() {
    if (record_.isOpen())
        (void)platform::Files().Delete(recordPath_);
    record_.Close();
    target_ = platform::kNoFile;
}

std::vector<AppendRecovery> RecoverAppends(std::string_view directory) {
    std::vector<AppendRecovery> recoveries;
    std::string folder(directory);
    AddTrailingBackslash(folder);
    OwnedListing listing;
    const std::string pattern = std::string(kStem) + "-*" + std::string(kExtension);
    if (OpenListing(folder, pattern, platform::kListNormalEntries | platform::kAttrHidden,
                    listing) != platform::FsResult::ok) {
        return recoveries;
    }
    platform::DirEntry entry;
    while (platform::Files().NextEntry(listing.get(), entry) == platform::FsResult::ok) {
        if (!IsTemporaryFileName(entry.name, kStem, kExtension))
            continue;
        if (std::optional<AppendRecovery> recovery = Recover(folder, entry.name))
            recoveries.push_back(std::move(*recovery));
    }
    return recoveries;
}

}  // namespace core
