#include "mailbox/toc_extraction.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <random>

#include "core/file_utils.h"
#include "core/path_utils.h"
#include "core/resources.h"
#include "platform/temp_directory.h"

namespace mailbox {
namespace {

constexpr uint64_t kHeaderSize = 104;
constexpr uint64_t kEntrySize = 218;
constexpr uint32_t kEntryBytesUsed = 16;  // offset, length, ..., flags at 15
constexpr uint64_t kUnknownPosition = UINT64_MAX;
constexpr int kFlagsOffset = 15;
constexpr uint8_t kAttachmentFlag = 0x80;
// "From" and a blank: no message can be shorter, so a table with more
// entries than the mailbox has room for cannot be genuine.
constexpr uint64_t kShortestMessage = 5;
constexpr uint64_t kLargestTable = UINT32_MAX;
constexpr int kNumberedCopies = 9;  // IN-1.mbz ... IN-9.mbz beside the mailbox
constexpr int kTemporaryCopyAttempts = 16;
constexpr const char* kCrLf = "\r\n";

uint32_t LittleEndian32(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// Reads exactly count bytes, however the file system cuts the transfer.
bool ReadExactly(platform::FileHandle handle, char* buffer, uint32_t count) {
    while (count > 0) {
        uint32_t got = count;
        if (!core::FileReadBlock(handle, buffer, got))
            return false;
        buffer += got;
        count -= got;
    }
    return true;
}

bool StartsWithSeparator(const char* bytes, uint32_t count) {
    return count >= kShortestMessage && std::string_view(bytes, 4) == "From" &&
           (bytes[4] == ' ' || bytes[4] == '\t');
}

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

// Only a hint towards a free name: creating the file exclusively is what
// keeps an existing one safe.
std::string RandomTag() {
    static std::mt19937_64 generator{
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    static constexpr char kHex[] = "0123456789abcdef";
    uint64_t value = generator();
    std::string tag;
    for (int i = 0; i < 12; ++i, value >>= 4)
        tag += kHex[value & 0xF];
    return tag;
}

}  // namespace

TocExtraction::~TocExtraction() {
    CloseTocExtraction();
}

void TocExtraction::StartTocExtraction(std::string_view mailboxPath, char* buffer,
                                       uint32_t bufferSize) {
    CloseTocExtraction();
    mailboxPath_ = mailboxPath;
    tablePath_ = mailboxPath_;
    core::ReplaceExtension(tablePath_, core::Texts().tocExtension);
    copyPath_.clear();
    buffer_ = buffer;
    bufferSize_ = bufferSize;
    processed_ = 0;
    completed_ = false;
    tablePosition_ = 0;
    tableSize_ = 0;
    mailboxSize_ = 0;
    copiedLength_ = 0;
    tableFilePosition_ = kUnknownPosition;
    mailboxFilePosition_ = kUnknownPosition;
    // The buffer must at least hold the separator that every message starts with.
    stage_ = buffer != nullptr && bufferSize >= kShortestMessage ? Stage::toOpen : Stage::idle;
}

bool TocExtraction::TocExtractionStep(bool& done) {
    switch (stage_) {
        case Stage::idle:
            return false;
        case Stage::toOpen:
            if (!OpenFiles())
                return Fail();
            stage_ = Stage::copying;
            return true;
        case Stage::copying:
            if (!CopyNextMessage(done))
                return Fail();
            return true;
        case Stage::ended:
            done = completed_;
            return completed_;
    }
    return false;
}

void TocExtraction::CloseTocExtraction() {
    if (copyFile_ != platform::kNoFile) {
        CloseFiles();
        core::FileDelete(copyPath_);
        copyPath_.clear();
        return;
    }
    CloseFiles();
}

// Opens the mailbox and the table and creates the copy. The table must be a
// header and at least one whole entry, and no larger than the mailbox could
// account for.
bool TocExtraction::OpenFiles() {
    // Taken first: the whole mailbox counts as processed however this ends.
    mailboxSize_ = core::FileSize(mailboxPath_);
    if (!core::FileExists(mailboxPath_) || !core::FileExists(tablePath_))
        return false;
    tableSize_ = core::FileSize(tablePath_);
    if (!TableFitsMailbox())
        return false;
    mailboxFile_ = core::FileOpenRead(mailboxPath_);
    if (mailboxFile_ == platform::kNoFile)
        return false;
    tableFile_ = core::FileOpenRead(tablePath_);
    if (tableFile_ == platform::kNoFile)
        return false;
    tableFilePosition_ = 0;
    mailboxFilePosition_ = 0;
    return CreateCopy();
}

bool TocExtraction::TableFitsMailbox() const {
    if (tableSize_ < kHeaderSize + kEntrySize || tableSize_ > kLargestTable)
        return false;
    if ((tableSize_ - kHeaderSize) % kEntrySize != 0)
        return false;
    uint64_t entries = (tableSize_ - kHeaderSize) / kEntrySize;
    return entries <= mailboxSize_ / kShortestMessage;
}

// The copy never replaces an existing file: it is created exclusively, as
// IN.mbz beside the mailbox when that name is free, else as IN-1.mbz to
// IN-9.mbz, else under a unique name in the temporary directory.
bool TocExtraction::CreateCopy() {
    std::string preferred = mailboxPath_;
    core::ReplaceExtension(preferred, core::Texts().mbzExtension);
    if (CreateCopyAt(preferred))
        return true;

    std::string extension = core::Texts().mbzExtension;
    if (!extension.empty() && extension.front() == '.')
        extension.erase(0, 1);
    std::string stem = preferred;
    if (stem.ends_with("." + extension))
        stem.resize(stem.size() - extension.size() - 1);
    for (int n = 1; n <= kNumberedCopies; ++n) {
        std::string numbered = stem + "-" + std::to_string(n);
        core::AppendExtension(numbered, extension);
        if (CreateCopyAt(numbered))
            return true;
    }

    std::string directory = platform::TemporaryDirectory();
    std::string name = core::FileNameOf(preferred, true);
    for (int attempt = 0; attempt < kTemporaryCopyAttempts; ++attempt) {
        std::string temporary = directory + name + "-" + RandomTag();
        core::AppendExtension(temporary, extension);
        if (CreateCopyAt(temporary))
            return true;
    }
    return false;
}

bool TocExtraction::CreateCopyAt(std::string path) {
    copyFile_ = core::FileCreateNew(path);
    if (copyFile_ == platform::kNoFile)
        return false;
    copyPath_ = std::move(path);
    return true;
}

// Copies the message of the next entry; done after the table's last entry.
bool TocExtraction::CopyNextMessage(bool& done) {
    tablePosition_ = tablePosition_ == 0 ? kHeaderSize : tablePosition_ + kEntrySize;
    Entry entry;
    if (!ReadEntry(entry) || !EntryFitsMailbox(entry))
        return false;
    if (!CopyMessage(entry))
        return false;
    copiedLength_ += entry.length;
    processed_ += entry.length;
    if (tablePosition_ + kEntrySize == tableSize_) {
        Finish();
        done = true;
    }
    return true;
}

// The whole entry is read, which leaves the table at the next one.
bool TocExtraction::ReadEntry(Entry& entry) {
    char bytes[kEntrySize];
    static_assert(kEntryBytesUsed <= kEntrySize);
    if (tablePosition_ + kEntrySize > tableSize_)
        return false;
    if (!SeekTo(tableFile_, tableFilePosition_, tablePosition_))
        return false;
    tableFilePosition_ = kUnknownPosition;
    if (!ReadExactly(tableFile_, bytes, kEntrySize))
        return false;
    tableFilePosition_ = tablePosition_ + kEntrySize;
    entry.offset = LittleEndian32(bytes);
    entry.length = LittleEndian32(bytes + 4);
    entry.hasAttachments = (static_cast<uint8_t>(bytes[kFlagsOffset]) & kAttachmentFlag) != 0;
    return true;
}

// The message must lie inside the mailbox file as it was when opened, and
// the messages copied so far must not add up to more than the mailbox holds
// (a table that lists one message again and again would not end).
bool TocExtraction::EntryFitsMailbox(const Entry& entry) const {
    uint64_t end = uint64_t{entry.offset} + entry.length;
    return entry.length > 0 && end <= mailboxSize_ && copiedLength_ + entry.length <= mailboxSize_;
}

// Copies one message in buffer-sized pieces, after the attachment-key line
// when the entry asks for it, and ends it with a line break.
bool TocExtraction::CopyMessage(const Entry& entry) {
    if (!SeekTo(mailboxFile_, mailboxFilePosition_, entry.offset))
        return false;
    mailboxFilePosition_ = kUnknownPosition;
    uint32_t piece = std::min(entry.length, bufferSize_);
    if (!ReadExactly(mailboxFile_, buffer_, piece))
        return false;
    if (!StartsWithSeparator(buffer_, piece))
        return false;
    if (entry.hasAttachments) {
        const std::string& key = core::Texts().attachmentKey;
        assert(!key.empty() && "program texts must be loaded");
        if (!WriteToCopy(key.data(), static_cast<uint32_t>(key.size())))
            return false;
        if (!WriteToCopy(kCrLf, 2))
            return false;
    }
    uint32_t remaining = entry.length;
    while (true) {
        if (!WriteToCopy(buffer_, piece))
            return false;
        remaining -= piece;
        if (remaining == 0)
            break;
        piece = std::min(remaining, bufferSize_);
        if (!ReadExactly(mailboxFile_, buffer_, piece))
            return false;
    }
    mailboxFilePosition_ = uint64_t{entry.offset} + entry.length;
    if (!IsLineBreak(buffer_[piece - 1]) && !WriteToCopy(kCrLf, 2))
        return false;
    return true;
}

// Seeks a file to position unless it is known to be there already.
bool TocExtraction::SeekTo(platform::FileHandle file, uint64_t current, uint64_t position) {
    return current == position || core::FileSeek(file, position);
}

bool TocExtraction::WriteToCopy(const char* bytes, uint32_t count) {
    return core::FileWriteBlock(copyFile_, bytes, count);
}

// The copy is whole: it stays on disk for the caller.
void TocExtraction::Finish() {
    CloseFiles();
    completed_ = true;
    processed_ = mailboxSize_;
    stage_ = Stage::ended;
}

bool TocExtraction::Fail() {
    CloseTocExtraction();
    processed_ = mailboxSize_;
    stage_ = Stage::ended;
    return false;
}

void TocExtraction::CloseFiles() {
    core::FileClose(mailboxFile_);
    core::FileClose(tableFile_);
    core::FileClose(copyFile_);
    mailboxFile_ = platform::kNoFile;
    tableFile_ = platform::kNoFile;
    copyFile_ = platform::kNoFile;
}

}  // namespace mailbox
