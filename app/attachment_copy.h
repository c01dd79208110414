// The unattended attachment step: copies every attachment file that the
// imported mailboxes named (and that was found on this machine) into the
// attachment destination. While the mailboxes are imported the files are
// listed in a temporary file, so a large archive does not grow memory; the
// copies are made from that list afterwards. A dry run keeps the list in
// memory and copies nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/collision.h"
#include "core/failure.h"
#include "core/owned_file.h"
#include "core/progress_task.h"
#include "core/run_report.h"
#include "core/text_file_writer.h"
#include "mailbox/mailbox_import.h"
#include "platform/memory.h"

namespace app {

class FileCopier;

// What the copying came to.
struct AttachmentCopyOutcome {
    std::vector<core::AttachmentCopyReport> copies;  // each copy made, replaced or passed over
    std::vector<core::Failure> passedOver;           // sources that could not be opened or read
    std::optional<core::Failure> failure;            // why the copying stopped
    bool finished = false;                           // every listed file was dealt with
};

class AttachmentCopy : public mailbox::AttachmentFileSink {
  public:
    // A dry run keeps the list in memory and copies nothing.
    explicit AttachmentCopy(bool dryRun) : dryRun_(dryRun) {}
    // Deletes the list file.
    ~AttachmentCopy() override;
    AttachmentCopy(const AttachmentCopy&) = delete;
    AttachmentCopy& operator=(const AttachmentCopy&) = delete;

    // Creates the list file in the temporary directory; why it could not.
    std::optional<core::Failure> StartList();
    // Appends one found attachment file to the list; a failed write is kept
    // and reported once by CopyAll.
    void OnAttachmentFile(std::string_view path) override;

    // Copies the listed files into destination (created when missing). A
    // file listed again (the same file, by any path) is copied once; one
    // whose name an earlier copy took, ignoring case, is named "name(1).ext",
    // "name(2).ext", ... An existing file there is replaced or skipped as
    // answer says; a file that is the source itself is never touched. The
    // percentage goes to meter (none: nowhere). The copying stops when the
    // list cannot be written or read, the destination made, memory had or a
    // copy written (the outcome's failure says which), or when the run is
    // interrupted (no failure). A source that cannot be opened or read is
    // passed over and noted.
    AttachmentCopyOutcome CopyAll(std::string_view destination, core::CollisionAnswer answer,
                                  core::ProgressMeter* meter);

  private:
    bool Fail(uint16_t text, std::string_view argument,
              platform::FsResult cause = platform::FsResult::ok);
    bool FinishList();
    bool CopyListed(std::string_view destination, core::CollisionAnswer answer,
                    core::ProgressMeter* meter);
    bool ReadList(FileCopier& copier);

    bool dryRun_;
    AttachmentCopyOutcome outcome_;
    std::vector<std::string> dryRunList_;
    uint64_t listed_ = 0;  // files listed, for the progress
    std::string listPath_;
    core::OwnedFile listFile_;
    platform::ByteBlock listBuffer_;
    core::TextFileWriter listWriter_;
    bool listFailed_ = false;
};

}  // namespace app
