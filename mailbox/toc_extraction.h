// Copying a mailbox's current messages through Eudora's table of contents
// (the ".toc" beside the ".mbx") into a temporary copy, one message per step,
// with the attachment-key line before each message the table flags as having
// attachments. Any failure is silent: the copy is deleted and the caller
// converts the mailbox file itself.
//
// ".toc": a 104-byte header, then 218-byte entries; an entry holds the
// message's offset (u32 at 0) and length (u32 at 4) in the mailbox file and
// its flags (byte 15, bit 0x80: has attachments).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace mailbox {

class TocExtraction {
  public:
    TocExtraction() = default;
    ~TocExtraction();
    TocExtraction(const TocExtraction&) = delete;
    TocExtraction& operator=(const TocExtraction&) = delete;

    // Closes anything still open and prepares the extraction of one mailbox
    // through the caller's buffer.
    void StartTocExtraction(std::string_view mailboxPath, char* buffer, uint32_t bufferSize);
    // The first step opens the files; each later step copies one message.
    // Done (with completed set) after the table's last entry. False on any
    // failure, after the files are closed and the copy deleted.
    bool TocExtractionStep(bool& done);
    // Closes open files and deletes an unfinished copy.
    void CloseTocExtraction();

    // Bytes accounted for progress: each message's length as it is copied,
    // and the mailbox file's size once the extraction has ended.
    uint64_t processed() const { return processed_; }
    bool completed() const { return completed_; }
    // Where the finished copy lies: beside the mailbox with the extension
    // ".mbz" when that name is free, else another free name beside it, else
    // in the temporary directory. The caller deletes it after use.
    const std::string& copyPath() const { return copyPath_; }

  private:
    enum class Stage {
        idle,     // nothing started, or started without a buffer
        toOpen,   // the next step opens the files
        copying,  // each step copies the next entry's message
        ended,    // completed, or failed and cleaned up
    };
    struct Entry {
        uint32_t offset = 0;
        uint32_t length = 0;
        bool hasAttachments = false;
    };

    bool OpenFiles();
    bool TableFitsMailbox() const;
    bool CreateCopy();
    bool CreateCopyAt(std::string path);
    bool CopyNextMessage(bool& done);
    bool ReadEntry(Entry& entry);
    bool EntryFitsMailbox(const Entry& entry) const;
    bool CopyMessage(const Entry& entry);
    bool WriteToCopy(const char* bytes, uint32_t count);
    static bool SeekTo(platform::FileHandle file, uint64_t current, uint64_t position);
    void Finish();
    bool Fail();
    void CloseFiles();

    std::string mailboxPath_;
    std::string tablePath_;
    std::string copyPath_;  // empty until this extraction has created a copy
    char* buffer_ = nullptr;
    uint32_t bufferSize_ = 0;
    uint64_t processed_ = 0;
    bool completed_ = false;

    Stage stage_ = Stage::idle;
    platform::FileHandle mailboxFile_ = platform::kNoFile;
    platform::FileHandle tableFile_ = platform::kNoFile;
    platform::FileHandle copyFile_ = platform::kNoFile;  // open only while the copy is unfinished
    uint64_t tablePosition_ = 0;  // offset of the current entry; 0 before the first
    uint64_t tableSize_ = 0;
    uint64_t mailboxSize_ = 0;
    uint64_t copiedLength_ = 0;  // sum of the lengths of the messages copied so far
    // Where reading left the table and the mailbox file, so that the seek to
    // the next entry or message is made only when it moves; kUnknownPosition
    // when not known.
    uint64_t tableFilePosition_ = 0;
    uint64_t mailboxFilePosition_ = 0;
};

}  // namespace mailbox
