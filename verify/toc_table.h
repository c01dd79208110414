// The messages Eudora's table of contents (".toc" beside the ".mbx") lists,
// read for the proof: a 104-byte header, then 218-byte entries holding each
// message's offset (u32 at 0) and length (u32 at 4), and what Eudora knew
// of it. The import takes the
// table only when it fits the mailbox: its size is the header plus whole
// entries, at least one; every entry lies inside the mailbox file, the
// lengths add up to no more than its size, and each entry begins with
// "From" and a blank or a tab. Otherwise the whole file stands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/owned_file.h"
#include "platform/file_system.h"

namespace verify {

struct TocEntry {
    uint32_t offset = 0;
    uint32_t length = 0;
    uint16_t state = 0;    // u16 at 12
    uint8_t priority = 0;  // byte 16
    uint16_t label = 0;    // u16 at 186
};

class TocTable {
  public:
    // Reads the table beside mailboxPath, whose file is open as mailbox.
    // Fails only when a file that is there cannot be read (failedPath and
    // the cause say which); a missing or unfit table leaves usable() false.
    platform::FsResult Read(std::string_view mailboxPath, platform::FileHandle mailbox,
                            std::string& failedPath);
    bool usable() const { return usable_; }
    uint64_t count() const { return count_; }
    // Entry index (below count()); false when the table cannot be read.
    platform::FsResult EntryAt(uint64_t index, TocEntry& entry);

  private:
    platform::FsResult Check(platform::FileHandle mailbox, uint64_t mailboxSize);

    core::OwnedFile table_;
    uint64_t count_ = 0;
    bool usable_ = false;
    // A block of entries, read a block at a time.
    std::vector<char> block_;
    uint64_t blockFirst_ = 0;
    uint64_t blockCount_ = 0;
};

}  // namespace verify
