/*
 * Reads a mailbox's table of contents and decides whether it can be relied on to divide the
 * mailbox into messages. Read finds the table beside the mailbox, derives the number of entries
 * from its size and lets Check hold each entry against the mailbox; only then is the table marked
 * usable. An unfit table is not an error: the result is ok and the table stays unusable. EntryAt
 * serves entries from a block kept in memory, for Check and for later callers alike.
 */
#include "verify/toc_table.h"

#include <algorithm>

#include "core/file_utils.h"
#include "core/path_utils.h"

namespace verify {
namespace {

constexpr uint64_t kHeaderSize = 104;
constexpr uint64_t kEntrySize = 218;
constexpr uint64_t kEntriesPerBlock = 256;
// As long as "From" and the blank or tab after it, so the start that Check reads lies within the
// message.
constexpr uint32_t kShortestMessage = 5;

uint32_t LittleEndian32(const char* bytes) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

platform::FsResult ReadAt(platform::FileHandle file, uint64_t position, char* into,
                          uint32_t count) {
    platform::FsResult result = core::FileSeek(file, position);
    uint32_t done = 0;
    // A read may bring fewer bytes than asked for, so it goes on until the count is full; a file
    // that ends sooner gives endOfFile.
    while (result == platform::FsResult::ok && done < count) {
        uint32_t piece = count - done;
        result = core::FileReadBlock(file, into + done, piece);
        done += piece;
    }
    return result;
}

}  // namespace

platform::FsResult TocTable::Read(std::string_view mailboxPath, platform::FileHandle mailbox,
                                  std::string& failedPath) {
    // Clearing the block count also discards the entries held from a table read before, which
    // EntryAt would otherwise serve for this one.
    usable_ = false;
    count_ = 0;
    blockCount_ = 0;
    std::string tablePath(mailboxPath);
    core::ReplaceExtension(tablePath, ".toc");
    platform::EntryStatus status;
    platform::EntryStatus mailboxStatus;
    const platform::FsResult found = core::FileStatus(tablePath, status);
    if (found == platform::FsResult::notFound ||
        (found == platform::FsResult::ok && !status.isRegular))
        return platform::FsResult::ok;
    // Set ahead of the steps that can fail, so the path means something only when the result is
    // not ok.
    failedPath = tablePath;
    if (found != platform::FsResult::ok)
        return found;
    // The first test also keeps the subtraction from wrapping below zero. A table of 540 bytes
    // holds (540 - 104) / 218 = 2 entries; one of 541 is unfit.
    if (status.size < kHeaderSize + kEntrySize || (status.size - kHeaderSize) % kEntrySize != 0)
        return platform::FsResult::ok;
    platform::FsResult result = core::FileOpenRead(tablePath, table_.Reset());
    if (result != platform::FsResult::ok)
        return result;
    failedPath = mailboxPath;
    result = core::FileStatus(mailboxPath, mailboxStatus);
    if (result != platform::FsResult::ok)
        return result;
    count_ = (status.size - kHeaderSize) / kEntrySize;
    result = Check(mailbox, mailboxStatus.size);
    // An entry or message start cut short by the end of its file makes the table unfit, not
    // unreadable; usable_ is still false then.
    if (result == platform::FsResult::endOfFile)
        result = platform::FsResult::ok;
    if (result != platform::FsResult::ok)
        failedPath = tablePath;
    return result;
}

platform::FsResult TocTable::Check(platform::FileHandle mailbox, uint64_t mailboxSize) {
    uint64_t lengths = 0;
    for (uint64_t i = 0; i < count_; ++i) {
        TocEntry entry;
        platform::FsResult result = EntryAt(i, entry);
        if (result != platform::FsResult::ok)
            return result;
        lengths += entry.length;
        // The sums are taken in 64 bits, so a large offset plus a length cannot wrap to a small
        // value. The running total refuses tables whose entries fit singly but not together, such
        // as two of 600 bytes in a mailbox of 1000.
        if (entry.length < kShortestMessage ||
            uint64_t{entry.offset} + entry.length > mailboxSize || lengths > mailboxSize)
            return platform::FsResult::ok;
        char start[kShortestMessage];
        result = ReadAt(mailbox, entry.offset, start, kShortestMessage);
        if (result != platform::FsResult::ok)
            return result;
        if (std::string_view(start, 4) != "From" || (start[4] != ' ' && start[4] != '\t'))
            return platform::FsResult::ok;
    }
    usable_ = true;
    return platform::FsResult::ok;
}

platform::FsResult TocTable::EntryAt(uint64_t index, TocEntry& entry) {
    // The index must be below count_, or the subtraction below wraps. A block starts at the entry
    // asked for: of 300 entries, index 0 loads 256 and index 256 the last 44, so a forward pass
    // reads each entry once.
    if (index < blockFirst_ || index >= blockFirst_ + blockCount_) {
        const uint64_t count = std::min(kEntriesPerBlock, count_ - index);
        block_.resize(kEntriesPerBlock * kEntrySize);
        // Emptied before the read, so that after a failure no half-overwritten block is taken for
        // valid entries.
        blockCount_ = 0;
        const platform::FsResult result =
            ReadAt(table_.get(), kHeaderSize + index * kEntrySize, block_.data(),
                   static_cast<uint32_t>(count * kEntrySize));
        if (result != platform::FsResult::ok)
            return result;
        blockFirst_ = index;
        blockCount_ = count;
    }
    const char* bytes = block_.data() + (index - blockFirst_) * kEntrySize;
    entry.offset = LittleEndian32(bytes);
    entry.length = LittleEndian32(bytes + 4);
    const auto byte = [bytes](int at) { return static_cast<unsigned char>(bytes[at]); };
    entry.state = static_cast<uint16_t>(byte(12) | byte(13) << 8);
    entry.priority = byte(16);
    entry.label = static_cast<uint16_t>(byte(186) | byte(187) << 8);
    return platform::FsResult::ok;
}

}  // namespace verify
