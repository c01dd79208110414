// The mailbox import run cut into bounded steps: per mailbox the check of
// its table of contents (one block of entries per step), preparing the
// target, one buffer of conversion per step, and the attachments of each
// rebuilt message (one buffer of a file per step), then closing. Driven by the progress runner or
// by the unattended loop, and destroyed by its own Release.
#pragma once

#include <cstdint>
#include <memory>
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
#include "mailbox/mailbox_source.h"
#include "mailbox/message_converter.h"
#include "mailbox/mime_type_map.h"
#include "mailbox/modern_rewriter.h"
#include "platform/memory.h"

namespace mailbox {

class AttachmentFileSink;

class MailboxImportTask : public MessageConverter, public core::ProgressTask {
  public:
    // A task for the mailboxes (name to file path) of the Eudora directory
    // eudoraDir, written below folderRoot (which ends with a backslash);
    // totalWork is the size of the mailbox files; collision is the standing
    // answer for existing targets. nullptr when memory is short. With modern,
    // the text is written in the modern form, and what its rewrites touched
    // is added there.
    static core::TaskPtr<MailboxImportTask> Create(
        const core::StringPairList& mailboxes, std::string_view eudoraDir,
        std::string_view folderRoot, uint64_t totalWork, core::CollisionAnswer collision,
        AttachmentFileSink* sink, ModernCounts* modern = nullptr,
        std::vector<core::MailboxReport>* report = nullptr, bool dryRun = false);

    // Loads the MIME types and finds the attachment folder from the Eudora
    // settings file (none: no types, the "attach" folder of eudoraDir), and
    // allocates the work buffers. False, after kNoMemoryForMailboxes, when there is no
    // memory for them; the caller then releases the task.
    bool Start();

    // One bounded piece of work; done once every mailbox is imported. False
    // when the run fails (the failure has been shown, unless the user
    // cancelled a collision question).
    bool Step(bool& done) override;
    // Closes what is open, frees the buffers and destroys the task.
    void Release() override;
    // Work done of the total, 0 to 100.
    int GetPercent() override;

    // What the targets must never be: checked again once a target is open.
    void SetWriteGuard(core::WriteGuard guard) { guard_ = std::move(guard); }
    // Where mailbox files that cannot be read are counted and passed over
    // (nullptr: such a file ends the run).
    void SetUnreadableCount(size_t* count) { unreadable_ = count; }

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
    };

    MailboxImportTask(const core::StringPairList& mailboxes, std::string_view eudoraDir,
                      std::string_view folderRoot, uint64_t totalWork,
                      core::CollisionAnswer collision, AttachmentFileSink* sink,
                      ModernCounts* modern, std::vector<core::MailboxReport>* report, bool dryRun);
    ~MailboxImportTask() override;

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
    bool PassOver(uint16_t message, std::string_view argument);
    // What became of an existing target.
    // What became of an existing target: refused, when it must not be
    // written; busy, when another run appends to it.
    enum class Opening { opened, skipped, refused, busy, failed };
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

    core::StringPairList mailboxes_;    // name to file path
    std::vector<std::string> targets_;  // of each mailbox
    std::string eudoraDir_;
    std::string folderRoot_;
    AttachmentFileSink* sink_;
    core::CollisionAnswer collision_;  // kept when the user ticks "same answer"
    uint64_t totalWork_;
    uint64_t workDone_ = 0;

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
    size_t* unreadable_ = nullptr;

    RunState state_ = RunState::nextMailbox;
    int64_t entryIndex_ = -1;
    std::string mailboxName_;        // of the mailbox in hand, for messages
    bool appending_ = false;         // the target existed and is appended to
    uint64_t mailboxWorkAdded_ = 0;  // of the source's processed count

    // Targets are looked up in their folders once per run, not once each.
    platform::ListingCacheScope listings_;
    MailboxSource mailboxSource_;
    AttachmentEncoder encoder_;
    MimeTypeMap mimeTypes_;
    ModernCounts* modernCounts_;              // null: the text goes out as converted
    std::unique_ptr<ModernRewriter> modern_;  // made by Start when asked for
    std::vector<core::MailboxReport>* report_;
    bool dryRun_;  // nothing is created; the text goes to discard_
    core::DiscardingSink discard_;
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
