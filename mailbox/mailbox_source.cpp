#include "mailbox/mailbox_source.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "core/char_tables.h"
#include "core/file_utils.h"
#include "core/path_utils.h"
#include "core/resources.h"
#include "core/text_file_writer.h"
#include "mailbox/plain_line_scan.h"

namespace mailbox {
namespace {

constexpr uint64_t kHeaderSize = 104;
constexpr uint64_t kEntrySize = 218;
constexpr int kFlagsOffset = 15;
constexpr uint8_t kAttachmentFlag = 0x80;
constexpr int kStateOffset = 12;
constexpr int kPriorityOffset = 16;
constexpr int kLabelOffset = 186;
// "From" and a blank: no message can be shorter, so a table with more
// entries than the mailbox has room for cannot be genuine.
constexpr uint32_t kShortestMessage = 5;
constexpr uint64_t kLargestTable = UINT32_MAX;
constexpr uint64_t kUnknownPosition = UINT64_MAX;
// A message that does not follow the one before it in the file is read
// ahead by this much at least, not by the whole block: tables in another
// order than the file would otherwise read far more than they use.
constexpr uint32_t kScatteredRead = 64 * 1024;
// Messages are read straight into the caller's buffer no more at once
// than this: the caller takes a bounded number of message starts per
// refill, and what it leaves is read again.
constexpr uint64_t kDirectMessages = 32;

uint16_t LittleEndian16(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint32_t LittleEndian32(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// Reads exactly count bytes, however the file system cuts the transfer;
// endOfFile when the file ends first.
platform::FsResult ReadExactly(platform::FileHandle handle, char* buffer, uint64_t count) {
    while (count > 0) {
        uint32_t got = static_cast<uint32_t>(std::min<uint64_t>(count, UINT32_MAX));
        const platform::FsResult read = core::FileReadBlock(handle, buffer, got);
        if (read != platform::FsResult::ok)
            return read;
        buffer += got;
        count -= got;
    }
    return platform::FsResult::ok;
}

bool StartsWithSeparator(const char* bytes) {
    return std::string_view(bytes, 4) == "From" && (bytes[4] == ' ' || bytes[4] == '\t');
}

}  // namespace

MailboxSource::~MailboxSource() {
    Close();
}

void MailboxSource::Start(std::string_view mailboxPath, char* tableBlock, uint32_t tableBlockSize,
                          char* readBlock, uint32_t readBlockSize) {
    Close();
    mailboxPath_ = mailboxPath;
    tablePath_ = mailboxPath_;
    core::ReplaceExtension(tablePath_, core::Texts().tocExtension);
    UseBlocks(tableBlock, tableBlockSize, readBlock, readBlockSize);
    rangeOnly_ = false;
    mailboxSize_ = 0;
    entryCount_ = 0;
    mailboxPosition_ = kUnknownPosition;
    delivered_ = 0;
    blockFirst_ = 0;
    blockCount_ = 0;
    checked_ = 0;
    checkedLength_ = 0;
    finished_ = false;
    opened_ = false;
    openFailed_ = false;
    readFailure_ = platform::FsResult::ok;
    unreadablePath_.clear();
    tableChosen_ = false;
    tableFound_ = false;
    tableUnusable_ = false;
    aheadStart_ = 0;
    aheadCount_ = 0;
    mode_ = Mode::checking;
}

void MailboxSource::UseBlocks(char* tableBlock, uint32_t tableBlockSize, char* readBlock,
                              uint32_t readBlockSize) {
    tableBlock_ = tableBlock;
    tableEntriesPerBlock_ = static_cast<uint32_t>(tableBlockSize / kEntrySize);
    if (tableBlock_ == nullptr || tableEntriesPerBlock_ == 0) {
        static_assert(sizeof(oneEntry_) == kEntrySize);
        tableBlock_ = oneEntry_;
        tableEntriesPerBlock_ = 1;
    }
    readBlock_ = readBlock;
    readBlockSize_ = readBlockSize;
    blockFirst_ = 0;
    blockCount_ = 0;
    aheadStart_ = 0;
    aheadCount_ = 0;
    aheadInCaller_ = false;
}

// Files that cannot be opened again end the range at its first read.
void MailboxSource::StartEntries(const CheckedTable& table, uint64_t first, uint64_t end,
                                 uint64_t bytes, char* tableBlock, uint32_t tableBlockSize,
                                 char* readBlock, uint32_t readBlockSize) {
    Close();
    mailboxPath_ = table.mailboxPath;
    tablePath_ = mailboxPath_;
    core::ReplaceExtension(tablePath_, core::Texts().tocExtension);
    UseBlocks(tableBlock, tableBlockSize, readBlock, readBlockSize);
    mailboxSize_ = table.mailboxSize;
    entryCount_ = table.entryCount;
    mailboxPosition_ = 0;
    delivered_ = 0;
    rangeOnly_ = true;
    tableChosen_ = true;
    if (core::FileOpenRead(mailboxPath_, mailboxFile_.Reset()) != platform::FsResult::ok ||
        core::FileOpenRead(tablePath_, tableFile_.Reset()) != platform::FsResult::ok) {
        Close();
        mode_ = Mode::unreadable;
        return;
    }
    StreamEntries(first, end, bytes);
}

void MailboxSource::StreamEntries(uint64_t first, uint64_t end, uint64_t bytes) {
    rangeLeft_ = bytes;
    mode_ = Mode::table;
    finished_ = false;
    entryIndex_ = first;
    streamEnd_ = std::min(end, entryCount_);
    streamedLength_ = 0;
    part_ = Part::next;
    partDone_ = 0;
    previousEnd_ = kUnknownPosition;
    tail_.clear();
}

bool MailboxSource::SpanOf(uint64_t index, EntrySpan& span) {
    Entry entry;
    if (index >= entryCount_ || !EntryAt(index, entry))
        return false;
    span = {entry.offset, entry.length, entry.hasAttachments};
    return true;
}

bool MailboxSource::FirstLineEndsWithin(uint64_t offset, uint32_t limit) {
    char bytes[kLongestFirstLine];
    limit = static_cast<uint32_t>(std::min<uint64_t>(
        {limit, kLongestFirstLine, mailboxSize_ - std::min(offset, mailboxSize_)}));
    if (limit == 0 || !SeekMailbox(offset))
        return false;
    mailboxPosition_ = kUnknownPosition;
    if (ReadExactly(mailboxFile_.get(), bytes, limit) != platform::FsResult::ok)
        return false;
    mailboxPosition_ = offset + limit;
    return FindLineBreak(bytes, bytes + limit) != bytes + limit;
}

void MailboxSource::CheckStep(bool& done) {
    if (mode_ != Mode::checking) {
        done = true;
        return;
    }
    if (!opened_) {
        opened_ = true;
        if (!OpenFiles())
            PassOverTable();
    } else if (!CheckEntries()) {
        PassOverTable();
    } else if (checked_ == entryCount_) {
        StartStreaming();
    }
    done = mode_ != Mode::checking;
}

bool MailboxSource::Open() {
    platform::FsResult examined = platform::FsResult::ok;
    return OpenMailbox(examined);
}

// An open takes the mailbox's size from its handle as well; examined is
// why that failed.
bool MailboxSource::OpenMailbox(platform::FsResult& examined) {
    if (mode_ == Mode::unreadable || openFailed_)
        return false;
    if (!mailboxFile_.isOpen()) {
        mailboxPosition_ = 0;
        platform::EntryStatus mailbox;
        examined = platform::Files().OpenReadStatus(mailboxPath_, mailboxFile_.Reset(), mailbox);
        openFailed_ = !mailboxFile_.isOpen();
        if (openFailed_)
            return false;
        mailboxSize_ = mailbox.size;
    }
    if (mode_ == Mode::wholeFile)
        EndWholeFileWhenRead();
    return true;
}

bool MailboxSource::Read(char* into, uint32_t& count, bool follows) {
    messageStart_ = kNoMessageStart;
    if (aheadInCaller_ && !follows) {
        aheadCount_ = 0;
        aheadInCaller_ = false;
    }
    startIsTail_ = false;
    switch (mode_) {
        case Mode::wholeFile:
            return ReadWholeFile(into, count);
        case Mode::table:
            return ReadTable(into, count);
        case Mode::idle:
        case Mode::checking:
        case Mode::unreadable:
        case Mode::ended:
            break;
    }
    count = 0;
    return false;
}

uint64_t MailboxSource::processed() const {
    if (rangeOnly_)
        return delivered_;
    return finished_ ? mailboxSize_ : std::min(delivered_, mailboxSize_);
}

void MailboxSource::Close() {
    mailboxFile_.Close();
    tableFile_.Close();
    finished_ = true;
    mode_ = Mode::idle;
}

// The mailbox and the table, when the table is a header and at least one
// whole entry, and no larger than the mailbox could account for. Each is
// opened, then examined through its handle.
bool MailboxSource::OpenFiles() {
    platform::FsResult examined = platform::FsResult::ok;
    if (!OpenMailbox(examined)) {
        // The whole mailbox counts as processed however this ends.
        mailboxSize_ = core::FileSizeOrZero(mailboxPath_);
        return false;
    }
    if (!Succeeded(examined, mailboxPath_))
        return false;
    platform::EntryStatus table;
    const platform::FsResult opened =
        platform::Files().OpenReadStatus(tablePath_, tableFile_.Reset(), table);
    if (!tableFile_.isOpen())
        return TableNotOpened(opened);
    if (!Succeeded(opened, tablePath_))
        return false;
    tableFound_ = true;
    return TableSizeFits(table.size);
}

// Only then is the table looked at by name: one that is there but is no
// plain file, or has no room for its entries, does not fit; one that
// cannot be examined, or fits but cannot be opened, makes the mailbox
// unreadable.
bool MailboxSource::TableNotOpened(platform::FsResult opened) {
    platform::EntryStatus table;
    if (!Succeeded(core::FileStatus(tablePath_, table), tablePath_))
        return false;
    tableFound_ = true;
    if (table.isRegular && TableSizeFits(table.size))
        (void)Succeeded(opened, tablePath_);
    return false;
}

bool MailboxSource::TableSizeFits(uint64_t tableSize) {
    if (tableSize < kHeaderSize + kEntrySize || tableSize > kLargestTable ||
        (tableSize - kHeaderSize) % kEntrySize != 0)
        return false;
    entryCount_ = (tableSize - kHeaderSize) / kEntrySize;
    return entryCount_ <= mailboxSize_ / kShortestMessage;
}

// One table block: each entry must lie inside the mailbox, the lengths so
// far must not add up to more than the mailbox holds (a table that lists one
// message again and again would not end), and the message must begin with
// "From" and a blank.
bool MailboxSource::CheckEntries() {
    const uint64_t end = std::min<uint64_t>(entryCount_, checked_ + tableEntriesPerBlock_);
    for (; checked_ < end; ++checked_) {
        Entry entry;
        if (!EntryAt(checked_, entry) || !EntryFits(entry, checkedLength_) ||
            !StartsWithSeparatorAt(entry.offset))
            return false;
    }
    return true;
}

bool MailboxSource::EntryAt(uint64_t index, Entry& entry) {
    if (index < blockFirst_ || index >= blockFirst_ + blockCount_) {
        const uint64_t count = std::min<uint64_t>(tableEntriesPerBlock_, entryCount_ - index);
        blockCount_ = 0;
        if (!Succeeded(ReadTableAt(kHeaderSize + index * kEntrySize, count * kEntrySize),
                       tablePath_))
            return false;
        blockFirst_ = index;
        blockCount_ = count;
    }
    const char* bytes = tableBlock_ + (index - blockFirst_) * kEntrySize;
    entry.offset = LittleEndian32(bytes);
    entry.length = LittleEndian32(bytes + 4);
    entry.hasAttachments = (static_cast<uint8_t>(bytes[kFlagsOffset]) & kAttachmentFlag) != 0;
    entry.marks.state = LittleEndian16(bytes + kStateOffset);
    entry.marks.priority = static_cast<uint8_t>(bytes[kPriorityOffset]);
    entry.marks.label = LittleEndian16(bytes + kLabelOffset);
    return true;
}

// Each block is read where it lies, without a seek of its own.
platform::FsResult MailboxSource::ReadTableAt(uint64_t position, uint64_t count) {
    char* into = tableBlock_;
    while (count > 0) {
        size_t got = 0;
        const platform::FsResult read =
            platform::Files().ReadAt(tableFile_.get(), position, into, count, got);
        if (read != platform::FsResult::ok)
            return read;
        if (got == 0 || got > count)
            return platform::FsResult::ioError;
        into += got;
        position += got;
        count -= got;
    }
    return platform::FsResult::ok;
}

bool MailboxSource::EntryFits(const Entry& entry, uint64_t& lengthSoFar) const {
    const uint64_t end = uint64_t{entry.offset} + entry.length;
    if (entry.length < kShortestMessage || end > mailboxSize_ ||
        lengthSoFar + entry.length > mailboxSize_)
        return false;
    lengthSoFar += entry.length;
    return true;
}

// From the read-ahead block where it holds the offset: the mailbox's first
// block is read there for the check, and streaming starts from it. Beyond
// it (or without it) the separator is read on its own.
bool MailboxSource::StartsWithSeparatorAt(uint32_t offset) {
    if (readBlock_ != nullptr && aheadCount_ == 0 && !ReadAhead(offset, readBlockSize_, readBlock_))
        return false;
    if (offset >= aheadStart_ && uint64_t{offset} + kShortestMessage <= aheadStart_ + aheadCount_)
        return StartsWithSeparator(aheadData_ + (offset - aheadStart_));
    char bytes[kShortestMessage];
    if (!SeekMailbox(offset))
        return false;
    mailboxPosition_ = kUnknownPosition;
    if (!Succeeded(ReadExactly(mailboxFile_.get(), bytes, kShortestMessage), mailboxPath_))
        return false;
    mailboxPosition_ = uint64_t{offset} + kShortestMessage;
    return StartsWithSeparator(bytes);
}

bool MailboxSource::SeekMailbox(uint64_t position) {
    if (mailboxPosition_ == position)
        return true;
    mailboxPosition_ = kUnknownPosition;
    if (!Succeeded(core::FileSeek(mailboxFile_.get(), position), mailboxPath_))
        return false;
    mailboxPosition_ = position;
    return true;
}

// A missing file, or one that ends early, only means that the table does not
// fit; any other failure is kept for the check's verdict.
bool MailboxSource::Succeeded(platform::FsResult result, const std::string& path) {
    if (result != platform::FsResult::ok && result != platform::FsResult::notFound &&
        result != platform::FsResult::endOfFile && readFailure_ == platform::FsResult::ok) {
        readFailure_ = result;
        unreadablePath_ = path;
    }
    return result == platform::FsResult::ok;
}

// A table that cannot be read may list fewer messages than the file holds
// (those the user deleted are still in it): then neither is converted.
void MailboxSource::PassOverTable() {
    if (readFailure_ == platform::FsResult::ok) {
        ChooseWholeFile();
        return;
    }
    mailboxFile_.Close();
    tableFile_.Close();
    finished_ = true;
    mode_ = Mode::unreadable;
}

void MailboxSource::ChooseWholeFile() {
    tableFile_.Close();
    tableUnusable_ = tableFound_;
    delivered_ = 0;
    mode_ = Mode::wholeFile;
}

// The file's size was taken before it was opened: once that much is read
// (or when it could not be taken) the file itself is asked, so a file that
// has grown is read to its end.
void MailboxSource::EndWholeFileWhenRead() {
    if (delivered_ >= mailboxSize_ && SeekMailbox(delivered_) &&
        core::FileAtEnd(mailboxFile_.get())) {
        finished_ = true;
        mode_ = Mode::ended;
    }
}

void MailboxSource::StartStreaming() {
    tableChosen_ = true;
    delivered_ = 0;
    StreamEntries(0, entryCount_, UINT64_MAX);
}

// Straight into the caller's buffer: no copy on the way.
bool MailboxSource::ReadWholeFile(char* into, uint32_t& count) {
    uint32_t got = count;
    if (delivered_ < mailboxSize_)
        got = static_cast<uint32_t>(std::min<uint64_t>(count, mailboxSize_ - delivered_));
    count = 0;
    if (got == 0 || !SeekMailbox(delivered_))
        return false;
    mailboxPosition_ = kUnknownPosition;
    if (core::FileReadBlock(mailboxFile_.get(), into, got) != platform::FsResult::ok)
        return false;
    delivered_ += got;
    mailboxPosition_ = delivered_;
    EndWholeFileWhenRead();
    count = got;
    return true;
}

bool MailboxSource::ReadTable(char* into, uint32_t& count) {
    const uint32_t room = count;
    uint32_t out = 0;
    count = 0;
    const std::string& key = core::Texts().attachmentKey;
    assert(!key.empty() && "program texts must be loaded");
    while (out < room && mode_ == Mode::table) {
        // The next message is left for the next read.
        if ((part_ == Part::message || part_ == Part::tail) && partDone_ == 0 &&
            messageStart_ != kNoMessageStart)
            break;
        switch (part_) {
            case Part::next:
                if (!NextEntry())
                    return false;
                break;
            case Part::keyLine: {
                const uint32_t keyLength = static_cast<uint32_t>(key.size() + core::kCrLf.size());
                if (partDone_ < key.size())
                    out +=
                        CopyText(std::string_view(key).substr(partDone_), into + out, room - out);
                else
                    out += CopyText(core::kCrLf.substr(partDone_ - key.size()), into + out,
                                    room - out);
                if (partDone_ == keyLength) {
                    part_ = Part::message;
                    partDone_ = 0;
                }
                break;
            }
            case Part::message: {
                if (partDone_ == 0) {
                    messageStart_ = out;
                    startMarks_ = entry_.marks;
                }
                bool failed = false;
                out += readBlock_ != nullptr ? CopyMessageBytes(into + out, room - out, failed)
                                             : ReadMessageBytes(into + out, room - out, failed);
                if (failed)
                    return false;
                if (partDone_ == entry_.length) {
                    part_ = core::IsLineBreak(lastByte_) ? Part::next : Part::lineBreak;
                    partDone_ = 0;
                }
                break;
            }
            case Part::lineBreak:
                out += CopyText(core::kCrLf.substr(partDone_), into + out, room - out);
                if (partDone_ == core::kCrLf.size()) {
                    part_ = Part::next;
                    partDone_ = 0;
                }
                break;
            case Part::tail:
                if (partDone_ == 0) {
                    messageStart_ = out;
                    startMarks_ = entry_.marks;
                    startIsTail_ = true;
                }
                out += CopyText(std::string_view(tail_).substr(partDone_), into + out, room - out);
                if (partDone_ == tail_.size())
                    mode_ = Mode::ended;
                break;
        }
        if (part_ == Part::next && entryIndex_ == streamEnd_ && mode_ == Mode::table) {
            if (streamEnd_ < entryCount_) {
                if (!ReadTail())
                    return false;
            } else {
                finished_ = true;
                mode_ = Mode::ended;
            }
        }
    }
    count = out;
    return out > 0;
}

// The first line of the entry after the range, up to its line break (the
// cut was made where it is short); not accounted for progress, since the
// next range delivers it again.
bool MailboxSource::ReadTail() {
    if (!EntryAt(streamEnd_, entry_))
        return false;
    char bytes[kLongestFirstLine];
    const uint32_t wanted = static_cast<uint32_t>(
        std::min<uint64_t>({kLongestFirstLine, entry_.length, mailboxSize_ - entry_.offset}));
    if (!SeekMailbox(entry_.offset))
        return false;
    mailboxPosition_ = kUnknownPosition;
    if (ReadExactly(mailboxFile_.get(), bytes, wanted) != platform::FsResult::ok)
        return false;
    mailboxPosition_ = uint64_t{entry_.offset} + wanted;
    const char* lineBreak = FindLineBreak(bytes, bytes + wanted);
    if (lineBreak == bytes + wanted || !StartsWithSeparator(bytes))
        return false;
    tail_.assign(bytes, static_cast<size_t>(lineBreak - bytes) + 1);
    part_ = Part::tail;
    partDone_ = 0;
    return true;
}

// The next entry, checked again: the files may have changed since.
bool MailboxSource::NextEntry() {
    if (!EntryAt(entryIndex_, entry_) || !EntryFits(entry_, streamedLength_))
        return false;
    ++entryIndex_;
    part_ = entry_.hasAttachments ? Part::keyLine : Part::message;
    partDone_ = 0;
    return true;
}

// Copies what the read-ahead holds of the message in hand, reading ahead
// first when it holds none.
uint32_t MailboxSource::CopyMessageBytes(char* into, uint32_t room, bool& failed) {
    const uint64_t position = uint64_t{entry_.offset} + partDone_;
    // What is read ahead into the caller's buffer serves only where it lies.
    if (aheadInCaller_ && (position < aheadStart_ || position - aheadStart_ >= aheadCount_ ||
                           aheadData_ + (position - aheadStart_) != into)) {
        aheadCount_ = 0;
        aheadInCaller_ = false;
    }
    const uint64_t aheadEnd = aheadStart_ + aheadCount_;
    const uint32_t needed = partDone_ == 0 ? kShortestMessage : 1;
    if (position < aheadStart_ || position + needed > aheadEnd) {
        const bool contiguous = partDone_ > 0 || position == previousEnd_;
        if (!FillAhead(position, contiguous, into, room)) {
            failed = true;
            return 0;
        }
    }
    const char* bytes = aheadData_ + (position - aheadStart_);
    if (partDone_ == 0 && !StartsWithSeparator(bytes)) {
        failed = true;
        return 0;
    }
    const uint64_t available = aheadStart_ + aheadCount_ - position;
    const uint32_t count =
        static_cast<uint32_t>(std::min<uint64_t>({room, entry_.length - partDone_, available}));
    if (bytes != into)
        std::memcpy(into, bytes, count);
    partDone_ += count;
    delivered_ += count;
    rangeLeft_ -= std::min<uint64_t>(rangeLeft_, count);
    lastByte_ = bytes[count - 1];
    if (partDone_ == entry_.length)
        previousEnd_ = position + count;
    return count;
}

// Without a read-ahead block: the file's bytes go straight to the caller.
// The separator is checked again when its bytes arrive together.
uint32_t MailboxSource::ReadMessageBytes(char* into, uint32_t room, bool& failed) {
    const uint64_t position = uint64_t{entry_.offset} + partDone_;
    const uint32_t count = std::min(room, entry_.length - partDone_);
    failed = !SeekMailbox(position);
    if (failed)
        return 0;
    mailboxPosition_ = kUnknownPosition;
    failed = ReadExactly(mailboxFile_.get(), into, count) != platform::FsResult::ok ||
             (partDone_ == 0 && count >= kShortestMessage && !StartsWithSeparator(into));
    if (failed)
        return 0;
    mailboxPosition_ = position + count;
    partDone_ += count;
    delivered_ += count;
    rangeLeft_ -= std::min<uint64_t>(rangeLeft_, count);
    lastByte_ = into[count - 1];
    return count;
}

// A message that follows the one before it in the file goes straight into
// the caller's buffer, with the run of messages after it that come
// without bytes between them; a range is read ahead no further than its
// messages go.
bool MailboxSource::FillAhead(uint64_t position, bool contiguous, char* into, uint32_t room) {
    if (contiguous && room >= kShortestMessage)
        return ReadAhead(position, RunEnd(position + room) - position, into);
    const uint64_t rest = entry_.length - (position - entry_.offset);
    const uint64_t wanted = std::min<uint64_t>(
        {readBlockSize_, std::max(rest, rangeLeft_),
         contiguous ? readBlockSize_ : std::max<uint64_t>(rest, kScatteredRead)});
    return ReadAhead(position, wanted, readBlock_);
}

// The end of the message in hand and of the messages after it, as far as the
// table block in hand shows them, that begin where the one before ends and
// get no attachment-key line before them, at most limit: the bytes the
// Reads that follow deliver where they are read.
uint64_t MailboxSource::RunEnd(uint64_t limit) const {
    uint64_t end = uint64_t{entry_.offset} + entry_.length;
    const uint64_t last =
        std::min({streamEnd_, blockFirst_ + blockCount_, entryIndex_ + kDirectMessages});
    if (entryIndex_ < blockFirst_)
        return std::min(end, limit);
    for (uint64_t index = entryIndex_; index < last && end < limit; ++index) {
        const char* bytes = tableBlock_ + (index - blockFirst_) * kEntrySize;
        const bool hasAttachments =
            (static_cast<uint8_t>(bytes[kFlagsOffset]) & kAttachmentFlag) != 0;
        if (LittleEndian32(bytes) != end || hasAttachments)
            break;
        end += LittleEndian32(bytes + 4);
    }
    return std::min(end, limit);
}

// Up to wanted bytes at position into into, no further than the size the
// check took.
bool MailboxSource::ReadAhead(uint64_t position, uint64_t wanted, char* into) {
    wanted = std::min(wanted, mailboxSize_ - position);
    aheadCount_ = 0;
    aheadInCaller_ = false;
    if (wanted == 0 || !SeekMailbox(position))
        return false;
    mailboxPosition_ = kUnknownPosition;
    if (!Succeeded(ReadExactly(mailboxFile_.get(), into, wanted), mailboxPath_))
        return false;
    aheadStart_ = position;
    aheadCount_ = static_cast<uint32_t>(wanted);
    aheadData_ = into;
    aheadInCaller_ = into != readBlock_;
    mailboxPosition_ = position + wanted;
    return true;
}

// Text the source adds takes the place of what was read ahead there.
uint32_t MailboxSource::CopyText(std::string_view text, char* into, uint32_t room) {
    if (aheadInCaller_) {
        aheadCount_ = 0;
        aheadInCaller_ = false;
    }
    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(room, text.size()));
    std::memcpy(into, text.data(), count);
    partDone_ += count;
    return count;
}

}  // namespace mailbox
