// The unattended attachment step: copies every attachment file that the
// imported mailboxes named (and that was found on this machine) into the
// attachment destination. While the mailboxes are imported the files are
// listed in a temporary file, so a large archive does not grow memory; the
// copies are made from that list afterwards. A dry run keeps the list in
// memory and copies nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/collision.h"
#include "core/owned_file.h"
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

    // Creates the list file in the temporary directory; false (with
    // kAttachmentListBuildError) when it cannot be created,
    // kNoMemoryForAttachments when there is no memory.
    bool StartList();
    // Appends one found attachment file to the list; a failed write is kept
    // and reported once by CopyAll.
    void OnAttachmentFile(std::string_view path) override;

    // Copies the listed files into destination (created when missing). A
    // file listed again (the same file, by any path) is copied once; one
    // whose name an earlier copy took, ignoring case, is named "name(1).ext",
    // "name(2).ext", ... An existing file there is replaced or skipped as
    // answer says; a file that is the source itself is never touched. False when the list could not
    // be written or read (kAttachmentListBuildError, kAttachmentListReadError), the destination
    // cannot be created (kUnableToCreateDirectory), memory is short (kNoMemoryForAttachments) or a
    // copy cannot be written (kAttachmentDiskError); a source that cannot be opened
    // (kAttachmentOpenError) or read (kAttachmentReadError) is passed over and counted.
    bool CopyAll(std::string_view destination, core::CollisionAnswer answer);

    // Sources that CopyAll passed over because they could not be opened or read.
    uint64_t passedOver() const { return passedOver_; }
    // The list file's path (empty before StartList).
    const std::string& listPath() const { return listPath_; }

  private:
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
    uint64_t passedOver_ = 0;
};

}  // namespace app
