// The bytes the message converter reads for one mailbox, straight from the
// mailbox file. With a usable table of contents (the ".toc" beside the
// ".mbx") they are, for each entry in table order, the attachment-key line
// when the entry is flagged as having attachments, then the message's bytes
// read at its offset, then CR LF when the message does not end with a line
// break; without one, the mailbox file as it is. Every entry is checked
// before the first byte is handed out, so the choice never changes midway
// and nothing is ever written beside Eudora's files.
//
// ".toc": a 104-byte header, then 218-byte entries; an entry holds the
// message's offset (u32 at 0) and length (u32 at 4) in the mailbox file and
// its flags (byte 15, bit 0x80: has attachments), and what Eudora knew of
// it: its state, priority and label (see MessageMarks).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/owned_file.h"
#include "mailbox/message_state.h"
#include "platform/file_system.h"

namespace mailbox {

class MailboxSource {
  public:
    MailboxSource() = default;
    ~MailboxSource();
    MailboxSource(const MailboxSource&) = delete;
    MailboxSource& operator=(const MailboxSource&) = delete;

    // Closes anything still open and starts the mailbox. The table is read
    // through tableBlock, the mailbox file ahead of the converter through
    // readBlock; both stay the caller's. Without them (memory is short) the
    // table is read an entry at a time and the messages straight into the
    // converter's buffer.
    void Start(std::string_view mailboxPath, char* tableBlock, uint32_t tableBlockSize,
               char* readBlock, uint32_t readBlockSize);
    // Checks one table block's worth of entries; done once the choice is
    // made. A missing, empty or damaged table, or one that does not fit the
    // mailbox, silently chooses the whole mailbox file. A table or mailbox
    // that is there but cannot be examined or read chooses neither (see
    // unreadable).
    void CheckStep(bool& done);
    // Opens the mailbox file for reading, when the check has not; false when
    // it cannot be opened (an open that failed once is not tried again) and
    // when the check found the files unreadable.
    bool Open();
    // The check chose the table's messages.
    bool usesTable() const { return tableChosen_; }
    // A table is there but does not fit the mailbox (cut short, not a plain
    // file, entries that point amiss): the whole file is converted, the
    // messages the user deleted included.
    bool tableUnusable() const { return tableUnusable_; }
    // The check failed to examine or read the table or the mailbox for a
    // cause other than a missing file or one that ends early: the mailbox
    // cannot be converted, since the whole file would bring back messages
    // the table no longer lists.
    bool unreadable() const { return mode_ == Mode::unreadable; }
    // Then: which of the two files could not be read, and why.
    const std::string& unreadablePath() const { return unreadablePath_; }
    platform::FsResult readFailure() const { return readFailure_; }

    // Up to count bytes of the stream; count becomes the number delivered.
    // False at the end, on a failed or short read, and when the files no
    // longer match what the check found. From the table, one read delivers
    // the beginning of one message at most. follows: into is where the
    // previous Read's bytes ended, and the caller has not touched its buffer
    // past them since, so what that Read put there ahead is used where it
    // lies; otherwise messages that follow each other in the file may be
    // read ahead there, straight from the file, and are kept.
    bool Read(char* into, uint32_t& count, bool follows = false);
    // Where, in the bytes of the last Read, a message of the table begins
    // (its separator line); kNoMessageStart when none does, and always for
    // the whole file.
    static constexpr uint32_t kNoMessageStart = UINT32_MAX;
    uint32_t messageStart() const { return messageStart_; }
    // The table's marks of the message that begins there.
    const MessageMarks& messageMarks() const { return startMarks_; }
    // The message that begins there is the first of the next range: only
    // its first line is delivered (see StreamEntries).
    bool messageStartIsTail() const { return startIsTail_; }
    bool AtEnd() const { return mode_ == Mode::ended; }

    // A mailbox cut at its table's entries: what the check found, so that
    // each range is streamed without checking the table again.
    struct CheckedTable {
        std::string mailboxPath;
        uint64_t mailboxSize = 0;
        uint64_t entryCount = 0;
    };
    // Of a source whose check chose the table.
    CheckedTable checkedTable() const { return {mailboxPath_, mailboxSize_, entryCount_}; }
    // Where entry index lies in the mailbox file, and whether the table
    // flags it as having attachments; false when the table cannot be read.
    // Only before streaming starts.
    struct EntrySpan {
        uint64_t offset = 0;
        uint32_t length = 0;
        bool hasAttachments = false;
    };
    bool SpanOf(uint64_t index, EntrySpan& span);
    // The first line at offset ends with a line break within limit bytes
    // (at most kLongestFirstLine).
    static constexpr uint32_t kLongestFirstLine = 1024;
    bool FirstLineEndsWithin(uint64_t offset, uint32_t limit);
    // From now on only the entries [first, end) are streamed and, when end
    // is not the last, the first line of entry end with its line break, so
    // that the converter ends the range as it would with the next message
    // following. bytes, the entries' lengths added up, bounds what is read
    // ahead. Bytes accounted for progress go on from the ranges before.
    void StreamEntries(uint64_t first, uint64_t end, uint64_t bytes);
    // Starts the entries [first, end) of a table checked by another source,
    // through handles of its own; progress counts only their bytes.
    void StartEntries(const CheckedTable& table, uint64_t first, uint64_t end, uint64_t bytes,
                      char* tableBlock, uint32_t tableBlockSize, char* readBlock,
                      uint32_t readBlockSize);

    // Bytes of the mailbox file accounted for progress: those read so far,
    // and the whole file once it is read to its end.
    uint64_t processed() const;
    void Close();

  private:
    enum class Mode {
        idle,        // nothing started
        checking,    // the table's entries are being checked
        table,       // streaming the table's messages
        wholeFile,   // streaming the mailbox file itself
        unreadable,  // the check could not read the files; nothing is streamed
        ended,       // everything delivered
    };
    // Where streaming stands in the entry in hand.
    enum class Part { keyLine, message, lineBreak, next, tail };
    struct Entry {
        uint32_t offset = 0;
        uint32_t length = 0;
        bool hasAttachments = false;
        MessageMarks marks;
    };

    bool OpenMailbox(platform::FsResult& examined);
    platform::FsResult ReadTableAt(uint64_t position, uint64_t count);
    bool OpenFiles();
    bool TableNotOpened(platform::FsResult opened);
    bool TableSizeFits(uint64_t tableSize);
    bool CheckEntries();
    bool EntryAt(uint64_t index, Entry& entry);
    bool EntryFits(const Entry& entry, uint64_t& lengthSoFar) const;
    bool StartsWithSeparatorAt(uint32_t offset);
    bool SeekMailbox(uint64_t position);
    bool Succeeded(platform::FsResult result, const std::string& path);
    void PassOverTable();
    void ChooseWholeFile();
    void EndWholeFileWhenRead();
    void StartStreaming();
    void UseBlocks(char* tableBlock, uint32_t tableBlockSize, char* readBlock,
                   uint32_t readBlockSize);
    bool ReadTail();

    bool ReadWholeFile(char* into, uint32_t& count);
    bool ReadTable(char* into, uint32_t& count);
    bool NextEntry();
    uint32_t CopyMessageBytes(char* into, uint32_t room, bool& failed);
    uint32_t ReadMessageBytes(char* into, uint32_t room, bool& failed);
    bool FillAhead(uint64_t position, bool contiguous, char* into, uint32_t room);
    uint64_t RunEnd(uint64_t limit) const;
    bool ReadAhead(uint64_t position, uint64_t wanted, char* into);
    uint32_t CopyText(std::string_view text, char* into, uint32_t room);

    std::string mailboxPath_;
    std::string tablePath_;
    char oneEntry_[218] = {};
    char* tableBlock_ = nullptr;
    uint32_t tableEntriesPerBlock_ = 0;
    char* readBlock_ = nullptr;
    uint32_t readBlockSize_ = 0;

    Mode mode_ = Mode::idle;
    core::OwnedFile mailboxFile_;
    core::OwnedFile tableFile_;
    uint64_t mailboxSize_ = 0;
    uint64_t entryCount_ = 0;
    uint64_t mailboxPosition_ = 0;  // of the file's handle
    uint64_t delivered_ = 0;        // mailbox bytes handed out (or read, for the whole file)
    bool opened_ = false;           // the check has opened the files
    bool openFailed_ = false;       // the mailbox file could not be opened
    // The first failure of the check that is neither a missing file nor an
    // early end.
    platform::FsResult readFailure_ = platform::FsResult::ok;
    std::string unreadablePath_;  // the file of readFailure_
    bool finished_ = false;       // delivered to the end, or closed
    bool tableChosen_ = false;
    bool tableFound_ = false;  // the table's status could be taken
    bool tableUnusable_ = false;

    // The table block holds the entries [blockFirst_, blockFirst_ + blockCount_).
    uint64_t blockFirst_ = 0;
    uint64_t blockCount_ = 0;
    uint64_t checked_ = 0;        // entries checked so far
    uint64_t checkedLength_ = 0;  // their lengths added up

    uint64_t entryIndex_ = 0;      // the entry in hand while streaming
    uint64_t streamEnd_ = 0;       // the entry streaming stops before
    uint64_t rangeLeft_ = 0;       // bytes of the entries before it not yet delivered
    bool rangeOnly_ = false;       // only a range of another source's table is streamed
    std::string tail_;             // the first line of entry streamEnd_, delivered last
    bool startIsTail_ = false;     // the message start of the last Read is the tail's
    uint64_t streamedLength_ = 0;  // lengths of the entries taken so far
    Entry entry_;
    Part part_ = Part::next;
    uint32_t partDone_ = 0;                    // bytes of the part already delivered
    char lastByte_ = 0;                        // of the message in hand
    uint32_t messageStart_ = kNoMessageStart;  // in the last Read's bytes
    MessageMarks startMarks_;                  // of the message that starts there

    // Mailbox bytes [aheadStart_, aheadStart_ + aheadCount_) at aheadData_:
    // in readBlock_, or in the caller's buffer where the Reads that follow
    // deliver them.
    uint64_t aheadStart_ = 0;
    uint32_t aheadCount_ = 0;
    char* aheadData_ = nullptr;
    bool aheadInCaller_ = false;
    uint64_t previousEnd_ = UINT64_MAX;  // where the previous message ended
};

}  // namespace mailbox
