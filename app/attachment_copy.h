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

class AttachmentCopy : public mailbox::AttachmentFileSink {
  public:
    // With report, each copy (made, replaced or passed over) is added there.
    AttachmentCopy(bool dryRun, std::vector<core::AttachmentCopyReport>* report)
        : dryRun_(dryRun), report_(report) {}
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
    // percentage goes to meter (none: nowhere). False when the copying
    // stopped: the list could not be written or read, the destination
    // made, memory had or a copy written (failure() says which), or the run
    // was interrupted (no failure). A source that cannot be opened or read
    // is passed over and noted.
    bool CopyAll(std::string_view destination, core::CollisionAnswer answer,
                 core::ProgressMeter* meter);

    // Why CopyAll stopped.
    const std::optional<core::Failure>& failure() const { return failure_; }
    // Sources that CopyAll passed over because they could not be opened or read.
    const std::vector<core::Failure>& passedOver() const { return passedOver_; }
    // The list file's path (empty before StartList).
    const std::string& listPath() const { return listPath_; }

  private:
    bool Fail(uint16_t text, std::string_view argument,
              platform::FsResult cause = platform::FsResult::ok);
    bool FinishList();
    bool ReadList(FileCopier& copier);

    bool dryRun_;
    std::vector<core::AttachmentCopyReport>* report_;
    std::vector<std::string> dryRunList_;
    uint64_t listed_ = 0;  // files listed, for the progress
    std::string listPath_;
    core::OwnedFile listFile_;
    platform::ByteBlock listBuffer_;
    core::TextFileWriter listWriter_;
    bool listFailed_ = false;
    std::vector<core::Failure> passedOver_;
    std::optional<core::Failure> failure_;
};

}  // namespace app
