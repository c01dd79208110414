// The mailbox import run cut into bounded steps: per mailbox the check of
// its table of contents (one block of entries per step), preparing the
// target, one buffer of conversion per step, and the attachments of each
// rebuilt message (one buffer of a file per step), then placing the target.
// Owned and driven by the progress window or by the unattended loop. With
// more than one job the table checks and the conversions run on worker
// threads the task owns, one mailbox each; the caller's steps ask the
// collision questions and open targets in the catalogue's order between a
// mailbox's check and its conversion, and place the converted ones in that
// order, so that the outcome and every target are those of a run of one job.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/collision.h"
#include "core/commit_queue.h"
#include "core/progress_task.h"
#include "core/run_report.h"
#include "core/string_pair_list.h"
#include "core/write_guard.h"
#include "mailbox/mailbox_conversion.h"
#include "mailbox/mailbox_import.h"
#include "mailbox/mailbox_parts.h"
#include "mailbox/mime_type_map.h"
#include "platform/file_system.h"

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
    // The oldest mailbox not yet placed, counted among those with a file.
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
    // What the next step does, of the run as a whole.
    enum class RunState { running, finished, failed };
    // Where a mailbox stands: its table checked, its target opened, its
    // conversion under way, or nothing left to do before it is placed.
    enum class JobStage { tableCheck, open, converting, settled };
    // Who has a conversion in hand: the caller, or a worker checking the
    // source's table or converting, and what the worker left.
    enum class SlotPhase { free, caller, checking, checked, worker, part, converted, stopped };

    struct Slot {
        explicit Slot(const ConversionSettings& settings) : conversion(settings) {}
        MailboxConversion conversion;
        SlotPhase phase = SlotPhase::free;   // under mutex_ while workers run
        std::condition_variable_any handed;  // its worker waits for a mailbox
        // The part of a cut mailbox handed to its worker, and its buffer.
        MailboxParts* parts = nullptr;
        size_t part = 0;
        PartBuffer* buffer = nullptr;
    };

    // One mailbox of the list from its first step until it is placed: what
    // its steps found waits here, so that nothing of a mailbox after a
    // failure reaches the outcome.
    struct Job {
        size_t index = 0;   // in the list
        size_t number = 0;  // among the mailboxes with a file, from 1
        std::string name;
        std::string target;
        JobStage stage = JobStage::tableCheck;
        Slot* slot = nullptr;  // while it holds one
        std::optional<core::MailboxReport> report;
        bool reportPending = false;  // the report waits for the target's commit
        std::optional<core::Failure> passedOver;
        std::optional<core::Failure> failure;
        ConversionFindings findings;  // taken from the slot when it is given back
        bool endsRun = false;         // a failure, or the user cancelled a question
    };
    static bool IsStarting(const Job& job) {
        return job.stage == JobStage::tableCheck || job.stage == JobStage::open;
    }

    // Keeps why the import stopped; false, for the failing step to return.
    bool Fail(uint16_t text, std::string_view argument,
              platform::FsResult cause = platform::FsResult::ok);
    bool Fail(core::Failure failure);
    bool Prepare();
    bool CheckTargets();
    bool AllocateSlots();
    void StartWorkers();
    void StopWorkers();
    void RunWorker(std::stop_token stop, Slot& slot);
    static SlotPhase CheckSource(const std::stop_token& stop, Slot& slot);
    static SlotPhase Convert(const std::stop_token& stop, Slot& slot);
    void ConvertPart(std::stop_token stop, Slot& slot);
    void EndPart(Slot& slot, PartResult result);
    bool HandOutPart();
    void AllowCut(Job& job);
    void Wake();

    bool NextMailbox();
    bool MayStartNext();
    bool NeedsEarlierPlaced(const std::string& target) const;
    Slot* FreeSlot();
    Job* Starting();
    bool Head(Job& job);
    void EndHead(Job& job);
    bool ConvertOnCaller(Job& job);
    bool WaitForWorkers();
    bool IsPlaceable(const Job& job);
    bool PlaceFront();
    void MergeFindings(Job& job);
    void EndAbandoned();
    void Release(Job& job);

    bool PrepareMailbox(Job& job);
    bool PrepareDryRun(Job& job, bool exists);
    bool CouldCreate(Job& job);
    bool CouldAppendTo(Job& job);
    bool FailJob(Job& job, core::Failure failure);
    bool PassOver(Job& job, core::Failure failure);
    bool Settle(Job& job);
    bool BeginConversion(Job& job, const std::string& outputPath);
    // What became of an existing target: refused, when it must not be
    // written; busy, when another run appends to it.
    enum class Opening { opened, skipped, refused, busy, failed };
    std::optional<core::TargetAction> ActionForExisting(Job& job);
    Opening OpenExistingTarget(Job& job, const platform::EntryStatus& existing);
    Opening OpenAppended(Job& job);
    Opening FailAppended(Job& job, uint16_t message);
    bool SweepFolderOf(Job& job);
    bool IsHeldByAKeptRecord(std::string_view target) const;
    bool CreateTarget(Job& job);
    bool OpenReplacement(Job& job, core::TemporaryTarget::Existing existing);
    bool CommitTarget(Job& job);
    bool PlaceFinishedTargets();
    void Report(Job& job, core::TargetAction action);
    void MarkNotWritten(std::string_view target);

    // Its collision answer is kept when the user ticks "same answer".
    MailboxImportRequest request_;
    MailboxImportOutcome outcome_;
    std::string folderRoot_;
    std::vector<std::string> targets_;  // of each mailbox, below folderRoot_
    uint64_t totalWork_ = 0;
    uint64_t workDone_ = 0;    // of the mailboxes placed or passed over
    size_t mailboxCount_ = 0;  // entries with a file
    size_t mailboxesStarted_ = 0;

    ConversionSettings settings_;
    MimeTypeMap mimeTypes_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::deque<Job> jobs_;                  // in the list's order, from the oldest not yet placed
    size_t nextIndex_ = 0;                  // of the next mailbox to start
    bool startsEnded_ = false;              // no mailbox is started any more
    core::CommitQueue finished_;            // whole targets waiting to be synced and renamed in
    std::set<std::string> cleanedFolders_;  // where stale temporary files have been removed
    std::set<std::string> madeFolders_;     // target folders made (or found) by this run
    std::vector<std::string> keptRecords_;  // targets whose stopped append could not be undone
    core::WriteGuard guard_{""};
    RunState state_ = RunState::running;

    // Targets are looked up in their folders once per run, not once each.
    platform::ListingCacheScope listings_;

    // Workers hand conversions back through the slots' phases.
    std::mutex mutex_;
    std::condition_variable_any converted_;  // the caller waits for a conversion
    // A part may be handed out: counted under mutex_, and when the caller
    // last looked for one.
    uint64_t wakeups_ = 0;
    uint64_t wakeupsSeen_ = 0;
    std::vector<std::jthread> workers_;  // none for one job
};

}  // namespace mailbox
