// The mailbox import run cut into bounded steps: per mailbox the check of
// its table of contents (one block of entries per step), preparing the
// target, one buffer of conversion per step, and the attachments of each
// rebuilt message (one buffer of a file per step), then closing. Owned and
// driven by the progress window or by the unattended loop.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/append_record.h"
#include "core/collision.h"
#include "core/commit_queue.h"
#include "core/owned_file.h"
#include "core/progress_task.h"
#include "core/run_report.h"
#include "core/string_pair_list.h"
#include "core/temporary_target.h"
#include "core/write_guard.h"
#include "mailbox/attachment_encoder.h"
#include "mailbox/mailbox_import.h"
#include "mailbox/mailbox_source.h"
#include "mailbox/message_converter.h"
#include "mailbox/mime_type_map.h"
#include "mailbox/modern_rewriter.h"
#include "platform/memory.h"

namespace mailbox {

class MailboxImportTask : public core::ProgressTask {
  public:
    // The import request.mailboxes asks for, below folderRoot (the folder's
    // ".sbd" directory, ending with a backslash).
    MailboxImportTask(MailboxImportRequest request, std::string folderRoot);
    // Closes what is open; finished targets still waiting are renamed in.
    ~MailboxImportTask() override;
    MailboxImportTask(const MailboxImportTask&) = delete;
    MailboxImportTask& operator=(const MailboxImportTask&) = delete;

    // Checks that no target lands on a file the run reads or inside the
    // Eudora directory, makes the folder, loads the MIME types, finds the
    // attachment folder from the Eudora settings file (none: no types, the
    // "attach" folder of the Eudora directory) and allocates the work
    // buffers. A failure is kept in the outcome and the first step fails.
    void Start();

    // One bounded piece of work; done once every mailbox is imported. False
    // when the run fails (outcome().failure says why) or the user cancelled
    // a collision question.
    bool Step(bool& done) override;
    // Work done of the total, 0 to 100.
    int GetPercent() override;
    // The mailbox in hand, counted among those with a file.
    core::ProgressItem CurrentItem() const override;
    // What the import did so far.
    const MailboxImportOutcome& outcome() const { return outcome_; }
    // Ends the import where it stands (a mailbox not finished leaves its
    // target as it was; finished ones still waiting are renamed in) and
    // hands over what it did; the task has nothing more to do.
    MailboxImportOutcome TakeOutcome();

    // Where each mailbox goes (TargetPathsOf), in step with the list.
    const std::vector<std::string>& targets() const { return targets_; }

  private:
    // What the next step does.
    enum class RunState {
        nextMailbox,
        tableCheck,
        open,
        converting,
        finish,
        nextAttachment,
        encoding,
        finished,
        failed,
    };

    // Keeps why the import stopped; false, for the failing step to return.
    bool Fail(uint16_t text, std::string_view argument,
              platform::FsResult cause = platform::FsResult::ok);
    bool Fail(core::Failure failure);
    bool Prepare();
    bool CheckTargets();

    bool NextMailbox();
    bool CheckTable();
    bool AllocateBuffers();
    bool OpenMailbox();
    bool Convert();
    bool FinishMailbox();
    bool NextAttachment();
    bool EncodeAttachment();

    bool PrepareMailbox();
    bool PrepareDryRun(const std::string& target, bool exists);
    bool CouldCreate(const std::string& target);
    bool CouldAppendTo(const std::string& target);
    bool PassOver(uint16_t message, std::string_view argument);
    bool PassOver(core::Failure failure);
    // What became of an existing target.
    // What became of an existing target: refused, when it must not be
    // written; busy, when another run appends to it.
    enum class Opening { opened, skipped, refused, busy, failed };
    std::optional<core::TargetAction> ActionForExisting();
    Opening OpenExistingTarget(const std::string& target, const platform::EntryStatus& existing);
    Opening OpenAppended(const std::string& target);
    Opening FailAppended(uint16_t message, const std::string& target);
    bool SweepFolderOf(const std::string& target);
    bool IsHeldByAKeptRecord(std::string_view target) const;
    bool CreateTarget(const std::string& target);
    bool OpenReplacement(const std::string& target);
    bool CommitTarget();
    bool PlaceFinishedTargets();
    void StartModernForm(const std::string& outputPath, core::ByteSink* discard);
    bool FailConversion();
    void CloseMailbox();
    // Where the mailbox in hand is written: the appended target or the replacement.
    platform::FileHandle targetFile() const {
        return appending_ ? appended_.get() : replacement_.handle();
    }
    void AddWork(uint64_t bytes) { workDone_ += bytes; }
    void AddMailboxWork();

    // Its collision answer is kept when the user ticks "same answer".
    MailboxImportRequest request_;
    MailboxImportOutcome outcome_;
    std::string folderRoot_;
    std::vector<std::string> targets_;  // of each mailbox, below folderRoot_
    uint64_t totalWork_ = 0;
    uint64_t workDone_ = 0;
    size_t mailboxCount_ = 0;   // entries with a file
    size_t mailboxNumber_ = 0;  // of the mailbox in hand among them, from 1

    platform::ByteBlock readBlock_;   // the converter's read buffer
    platform::ByteBlock writeBlock_;  // write buffer
    // The mailbox read ahead of the converter, and the table: only when
    // there is memory for large blocks.
    platform::ByteBlock aheadBlock_;
    platform::ByteBlock tableBlock_;
    uint32_t lineLimit_ = 0;                // the size of the work-buffer pair
    uint32_t blockSize_ = 0;                // of the read and write buffers
    core::OwnedFile appended_;              // an existing target appended to
    core::TemporaryTarget replacement_;     // a new or replaced target, renamed in once whole
    core::CommitQueue finished_;            // whole targets waiting to be synced and renamed in
    core::AppendRecord appendRecord_;       // of the appended target: undone on failure
    std::set<std::string> cleanedFolders_;  // where stale temporary files have been removed
    std::vector<std::string> keptRecords_;  // targets whose stopped append could not be undone
    core::WriteGuard guard_{""};

    RunState state_ = RunState::nextMailbox;
    int64_t entryIndex_ = -1;
    std::string mailboxName_;        // of the mailbox in hand, for messages
    bool appending_ = false;         // the target existed and is appended to
    uint64_t mailboxWorkAdded_ = 0;  // of the source's processed count

    // Targets are looked up in their folders once per run, not once each.
    platform::ListingCacheScope listings_;
    MailboxSource mailboxSource_;
    MessageConverter converter_;  // of the mailbox in hand, into its target
    AttachmentEncoder encoder_;
    MimeTypeMap mimeTypes_;
    std::unique_ptr<ModernRewriter> modern_;  // made by Start when asked for
    core::DiscardingSink discard_;            // a dry run's text
    // The converter's counts when the mailbox in hand began.
    uint32_t messagesBefore_ = 0;
    uint32_t notFoundBefore_ = 0;
    // True while the mailbox in hand has an entry that its end must confirm.
    bool reportPending_ = false;
    void Report(const std::string& target, core::TargetAction action);
    void MarkNotWritten(std::string_view target);
    void CountMailbox();
};

}  // namespace mailbox
