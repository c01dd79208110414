#include "mailbox/mailbox_import_task.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <system_error>

#include "core/char_tables.h"
#include "core/collision.h"
#include "core/file_utils.h"
#include "core/path_utils.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "eudora/eudora_settings.h"
#include "mailbox/target_names.h"
#include "platform/system.h"

namespace mailbox {
namespace {

// Postrider's summary file beside a mailbox; stale once the mailbox is
// rewritten.
constexpr std::string_view kSummaryExtension = ".snm";
// Where Eudora detaches attachments unless its settings name a folder.
// How long a step waits for a worker before it lets its caller go on.
constexpr std::chrono::milliseconds kWorkerWait{10};
// How far into a target its first line break is looked for.
constexpr uint32_t kLineEndProbeSize = 1024;

// Whether a file's first line ends in CR LF (the default form) rather than
// LF alone (the modern form); nothing when it cannot be read or shows no
// line break near its start.
std::optional<bool> FirstLineEndsInCrLf(const std::string& path) {
    core::OwnedFile file;
    if (core::FileOpenRead(path, file.Reset()) != platform::FsResult::ok)
        return std::nullopt;
    char head[kLineEndProbeSize];
    uint32_t count = sizeof head;
    if (core::FileReadBlock(file.get(), head, count) != platform::FsResult::ok)
        return std::nullopt;
    const char* lineFeed = static_cast<const char*>(std::memchr(head, '\n', count));
    if (lineFeed == nullptr)
        return std::nullopt;
    return lineFeed > head && lineFeed[-1] == '\r';
}

// Entries without a path are folders.
size_t MailboxCountOf(const core::StringPairList& mailboxes) {
    size_t count = 0;
    for (size_t i = 0; i < mailboxes.Count(); ++i)
        count += mailboxes.ValueAt(i).empty() ? 0 : 1;
    return count;
}

}  // namespace

MailboxImportTask::MailboxImportTask(MailboxImportRequest request, std::string folderRoot)
    : request_(std::move(request)),
      folderRoot_(std::move(folderRoot)),
      targets_(TargetPathsOf(folderRoot_, request_.mailboxes)) {
    outcome_.folderName = request_.folderName;
}

// What was finished before the run ended is renamed in, as it would have
// been without the queue.
MailboxImportTask::~MailboxImportTask() {
    EndAbandoned();
}

MailboxImportOutcome MailboxImportTask::TakeOutcome() {
    EndAbandoned();
    state_ = RunState::finished;
    return std::move(outcome_);
}

void MailboxImportTask::Start() {
    if (request_.mailboxes.Count() == 0) {
        state_ = RunState::finished;
        return;
    }
    state_ = Prepare() ? RunState::running : RunState::failed;
}

bool MailboxImportTask::Prepare() {
    if (!CheckTargets())
        return false;
    mailboxCount_ = MailboxCountOf(request_.mailboxes);
    // One line per mailbox, made room for at once rather than by doubling.
    outcome_.mailboxes.reserve(request_.mailboxes.Count());
    std::string iniPath;
    if (!eudora::FindEudoraIni(request_.eudoraDir, iniPath))
        iniPath.clear();
    if (!iniPath.empty())
        mimeTypes_.LoadMimeMappings(iniPath);
    settings_.eudoraDir = request_.eudoraDir;
    settings_.attachmentFolder = eudora::AttachmentFolderOf(request_.eudoraDir, iniPath);
    settings_.types = &mimeTypes_;
    settings_.modern = request_.modern;
    settings_.labelNames = request_.labelNames;
    settings_.listAttachments = request_.attachments != nullptr;
    settings_.passOverUnreadable = request_.passOverUnreadable;
    settings_.cut = request_.cut;
    if (!AllocateSlots())
        return Fail(core::TextId::kNoMemoryForMailboxes, {});
    finished_ = core::CommitQueue(core::CommitQueue::CapacityFor(
        platform::RaiseOpenFileLimit(core::CommitQueue::FilesWanted())));
    settings_.startWriteBack = slots_.size() > 1;
    StartWorkers();
    return true;
}

// One conversion per job, no more than there are mailboxes unless one may
// be cut; each has the first one's line limit, so that every mailbox comes
// out the same on any of them. Where memory runs short the run has fewer.
bool MailboxImportTask::AllocateSlots() {
    const size_t mayUse = totalWork_ > request_.cut.smallestCut ? request_.jobs : mailboxCount_;
    const size_t wanted = std::clamp<size_t>(request_.jobs, 1, std::max<size_t>(mayUse, 1));
    while (slots_.size() < wanted) {
        auto slot = std::make_unique<Slot>(settings_);
        const uint32_t lineLimit = slots_.empty() ? 0 : slots_.front()->conversion.lineLimit();
        if (!slot->conversion.Allocate(lineLimit))
            break;
        slots_.push_back(std::move(slot));
    }
    return !slots_.empty();
}

// Where the system gives no more threads, the run goes on one mailbox
// after another.
void MailboxImportTask::StartWorkers() {
    if (slots_.size() < 2)
        return;
    try {
        for (const std::unique_ptr<Slot>& slot : slots_)
            workers_.emplace_back(
                [this, &slot = *slot](std::stop_token stop) { RunWorker(stop, slot); });
    } catch (const std::system_error&) {
        StopWorkers();
        slots_.resize(1);
        settings_.startWriteBack = false;
    }
}

// Every worker stops between two steps of its conversion.
void MailboxImportTask::StopWorkers() {
    for (std::jthread& worker : workers_)
        worker.request_stop();
    workers_.clear();
}

// A worker converts whatever its slot is handed, a mailbox or a part of
// one, to the end, a failure or a stop, and hands it back. A part handed
// as the run stops is reported stopped.
void MailboxImportTask::RunWorker(std::stop_token stop, Slot& slot) {
    const platform::ThreadListingScope listings;
    std::unique_lock lock(mutex_);
    while (slot.handed.wait(lock, stop, [&slot] {
        return slot.phase == SlotPhase::worker || slot.phase == SlotPhase::checking ||
               slot.phase == SlotPhase::part;
    })) {
        if (slot.phase == SlotPhase::part) {
            lock.unlock();
            ConvertPart(stop, slot);
            lock.lock();
            continue;
        }
        const bool checking = slot.phase == SlotPhase::checking;
        lock.unlock();
        const SlotPhase left = checking ? CheckSource(stop, slot) : Convert(stop, slot);
        lock.lock();
        slot.phase = left;
        converted_.notify_one();
    }
    if (slot.phase == SlotPhase::part) {
        lock.unlock();
        PartResult stopped;
        stopped.stopped = true;
        EndPart(slot, std::move(stopped));
    }
}

void MailboxImportTask::ConvertPart(std::stop_token stop, Slot& slot) {
    slot.conversion.BeginPart(*slot.parts, slot.part, *slot.buffer);
    bool done = false;
    bool converting = true;
    while (converting && !done && !stop.stop_requested() && !platform::InterruptRequested() &&
           !slot.parts->stopped())
        converting = slot.conversion.Step(done);
    EndPart(slot, slot.conversion.EndPart(*slot.buffer));
}

void MailboxImportTask::EndPart(Slot& slot, PartResult result) {
    slot.parts->Converted(slot.part, std::move(result));
    std::lock_guard lock(mutex_);
    slot.parts = nullptr;
    slot.buffer = nullptr;
    slot.phase = SlotPhase::free;
    ++wakeups_;
    converted_.notify_one();
}

// Free workers take parts of the mailboxes being cut, the oldest first,
// before another mailbox is started.
bool MailboxImportTask::HandOutPart() {
    if (workers_.empty())
        return false;
    {
        std::lock_guard lock(mutex_);
        wakeupsSeen_ = wakeups_;
    }
    for (Job& job : jobs_) {
        MailboxParts* parts =
            job.stage == JobStage::converting ? job.slot->conversion.parts() : nullptr;
        if (parts == nullptr)
            continue;
        Slot* slot = FreeSlot();
        if (slot == nullptr)
            return false;
        PartBuffer* buffer = nullptr;
        const std::optional<size_t> part = parts->HandOut(buffer);
        if (!part)
            continue;
        std::lock_guard lock(mutex_);
        slot->parts = parts;
        slot->part = *part;
        slot->buffer = buffer;
        slot->phase = SlotPhase::part;
        slot->handed.notify_one();
        return true;
    }
    return false;
}

// A mailbox read through its table that holds more than a job's share of
// the run is cut, so that the other workers help with it.
void MailboxImportTask::AllowCut(Job& job) {
    MailboxSource& source = job.slot->conversion.source();
    const uint64_t size = source.checkedTable().mailboxSize;
    if (workers_.empty() || !source.usesTable() || size <= request_.cut.smallestCut ||
        size <= totalWork_ / slots_.size())
        return;
    job.slot->conversion.AllowCut(slots_.size() - 1, [this] { Wake(); });
}

void MailboxImportTask::Wake() {
    std::lock_guard lock(mutex_);
    ++wakeups_;
    converted_.notify_one();
}

// The source's table is checked on the worker; the caller prepares the
// mailbox once it is.
MailboxImportTask::SlotPhase MailboxImportTask::CheckSource(const std::stop_token& stop,
                                                            Slot& slot) {
    bool done = false;
    while (!done && !stop.stop_requested() && !platform::InterruptRequested())
        slot.conversion.source().CheckStep(done);
    return done ? SlotPhase::checked : SlotPhase::stopped;
}

MailboxImportTask::SlotPhase MailboxImportTask::Convert(const std::stop_token& stop, Slot& slot) {
    bool done = false;
    bool converting = true;
    while (converting && !done && !stop.stop_requested() && !platform::InterruptRequested())
        converting = slot.conversion.Step(done);
    return !converting || done ? SlotPhase::converted : SlotPhase::stopped;
}

bool MailboxImportTask::Fail(uint16_t text, std::string_view argument, platform::FsResult cause) {
    return Fail(core::Failure{text, std::string(argument), cause});
}

// The first failure is the one that stopped the import; mailboxes still
// waiting when it came may fail to be placed after it.
bool MailboxImportTask::Fail(core::Failure failure) {
    if (!outcome_.failure)
        outcome_.failure = std::move(failure);
    return false;
}

// Nothing is written before every target is known to be safe; without a
// mail directory the folder would land wherever the process runs.
bool MailboxImportTask::CheckTargets() {
    // The checks look up every target's folder: once each, as the steps do.
    platform::ListingCacheScope listings;
    guard_ = core::WriteGuard(request_.eudoraDir);
    const core::StringPairList& mailboxes = request_.mailboxes;
    // Each mailbox file is read once: its size is the work it takes.
    for (size_t i = 0; i < mailboxes.Count(); ++i)
        totalWork_ += guard_.AddSource(mailboxes.ValueAt(i));
    if (guard_.Forbids(folderRoot_) || request_.mailDirectory.empty())
        return Fail(core::TextId::kUnableToCreateDirectory, folderRoot_);
    for (const std::string& target : targets_) {
        if (!target.empty() && guard_.Forbids(target))
            return Fail(core::TextId::kUnableToCreateFile, target);
    }
    // A dry run makes nothing, but fails where making it would.
    if (request_.dryRun) {
        const platform::FsResult creatable = core::CheckCanCreate(folderRoot_);
        return creatable == platform::FsResult::ok ||
               Fail(core::TextId::kUnableToCreateDirectory, folderRoot_, creatable);
    }
    const platform::FsResult made = core::MakeDirectory(folderRoot_, true);
    if (made != platform::FsResult::ok)
        return Fail(core::TextId::kUnableToCreateDirectory, folderRoot_, made);
    return true;
}

// The oldest mailbox is placed as soon as it can be; otherwise the next one
// is started (its table checked, its target opened), converted here when
// there are no workers, or waited for.
bool MailboxImportTask::Step(bool& done) {
    switch (state_) {
        case RunState::finished:
            done = true;
            return true;
        case RunState::failed:
            return false;
        case RunState::running:
            break;
    }
    if (!jobs_.empty() && IsPlaceable(jobs_.front()))
        return PlaceFront();
    if (Job* starting = Starting())
        return Head(*starting);
    if (HandOutPart())
        return true;
    if (MayStartNext())
        return NextMailbox();
    if (jobs_.empty()) {
        const bool placed = PlaceFinishedTargets();
        state_ = placed ? RunState::finished : RunState::failed;
        return placed;
    }
    if (workers_.empty())
        return ConvertOnCaller(jobs_.front());
    return WaitForWorkers();
}

// Work done of the total, the conversions in hand included.
int MailboxImportTask::GetPercent() {
    uint64_t done = workDone_;
    uint64_t total = totalWork_;
    for (const std::unique_ptr<Slot>& slot : slots_) {
        done += slot->conversion.workDone();
        total += slot->conversion.workAdded();
    }
    return core::PercentOf(done, total);
}

core::ProgressItem MailboxImportTask::CurrentItem() const {
    if (jobs_.empty())
        return {};
    const Job& oldest = jobs_.front();
    return {oldest.name, oldest.number, mailboxCount_, core::TextId::kMailboxCount};
}

// An entry without a path has no file to import. A mailbox whose folder
// has not been swept yet, or whose target an earlier one still holds,
// waits until every earlier one is placed: what it finds there must be
// what a run of one job finds.
bool MailboxImportTask::MayStartNext() {
    if (startsEnded_)
        return false;
    const core::StringPairList& mailboxes = request_.mailboxes;
    while (nextIndex_ < mailboxes.Count() && mailboxes.ValueAt(nextIndex_).empty())
        ++nextIndex_;
    if (nextIndex_ >= mailboxes.Count()) {
        startsEnded_ = true;
        return false;
    }
    if (!jobs_.empty() && NeedsEarlierPlaced(targets_[nextIndex_]))
        return false;
    return FreeSlot() != nullptr;
}

bool MailboxImportTask::NeedsEarlierPlaced(const std::string& target) const {
    if (!request_.dryRun && cleanedFolders_.count(core::FolderOfTarget(target)) == 0)
        return true;
    return std::any_of(jobs_.begin(), jobs_.end(), [&target](const Job& job) {
        return core::CharTables::EqualsIgnoringCase(job.target, target);
    });
}

MailboxImportTask::Slot* MailboxImportTask::FreeSlot() {
    std::lock_guard lock(mutex_);
    for (const std::unique_ptr<Slot>& slot : slots_) {
        if (slot->phase == SlotPhase::free)
            return slot.get();
    }
    return nullptr;
}

bool MailboxImportTask::NextMailbox() {
    Slot* slot = FreeSlot();
    Job job;
    job.index = nextIndex_++;
    job.number = ++mailboxesStarted_;
    job.name = request_.mailboxes.NameAt(job.index);
    job.target = targets_[job.index];
    job.slot = slot;
    slot->conversion.StartSource(request_.mailboxes.ValueAt(job.index));
    jobs_.push_back(std::move(job));
    std::lock_guard lock(mutex_);
    slot->phase = workers_.empty() ? SlotPhase::caller : SlotPhase::checking;
    slot->handed.notify_one();
    return true;
}

// The oldest mailbox not yet prepared, once its table is checked: mailboxes
// are prepared in the list's order, their checks run ahead on the workers.
// None is after a mailbox that ends the run; a check that a stop cut short
// ends the run there.
MailboxImportTask::Job* MailboxImportTask::Starting() {
    const auto starting = std::find_if(jobs_.begin(), jobs_.end(), IsStarting);
    if (starting == jobs_.end() ||
        std::any_of(jobs_.begin(), starting, [](const Job& job) { return job.endsRun; }))
        return nullptr;
    Job& job = *starting;
    if (job.stage != JobStage::tableCheck || workers_.empty())
        return &job;
    SlotPhase phase;
    {
        std::lock_guard lock(mutex_);
        phase = job.slot->phase;
        if (phase == SlotPhase::checked)
            job.slot->phase = SlotPhase::caller;
    }
    if (phase == SlotPhase::checked) {
        job.stage = JobStage::open;
        return &job;
    }
    if (phase == SlotPhase::stopped) {
        job.endsRun = true;
        startsEnded_ = true;
        job.stage = JobStage::settled;
        Release(job);
    }
    return nullptr;
}

// A table that does not fit is silent: the mailbox file is converted. One
// that cannot be read fails the mailbox when it is prepared. A mailbox
// that has nothing to convert, or ends the run, is placed at once when it
// is the oldest.
bool MailboxImportTask::Head(Job& job) {
    if (job.stage == JobStage::tableCheck) {
        bool done = false;
        job.slot->conversion.source().CheckStep(done);
        if (done)
            job.stage = JobStage::open;
        return true;
    }
    if (!PrepareMailbox(job)) {
        job.endsRun = true;
        startsEnded_ = true;
    }
    EndHead(job);
    if (job.stage == JobStage::settled && &job == &jobs_.front())
        return PlaceFront();
    return true;
}

// A mailbox converting goes to its worker; one that is not gives its slot
// back.
void MailboxImportTask::EndHead(Job& job) {
    if (job.stage != JobStage::converting) {
        job.stage = JobStage::settled;
        Release(job);
        return;
    }
    std::lock_guard lock(mutex_);
    job.slot->phase = SlotPhase::worker;
    job.slot->handed.notify_one();
}

bool MailboxImportTask::ConvertOnCaller(Job& job) {
    bool done = false;
    if (job.slot->conversion.Step(done) && !done)
        return true;
    {
        std::lock_guard lock(mutex_);
        job.slot->phase = SlotPhase::converted;
    }
    return PlaceFront();
}

// Until the oldest mailbox is converted or the next one to prepare checked.
bool MailboxImportTask::WaitForWorkers() {
    const auto starting = std::find_if(jobs_.begin(), jobs_.end(), IsStarting);
    const Slot* checking = starting == jobs_.end() ? nullptr : starting->slot;
    const Slot* oldest = jobs_.front().slot;
    std::unique_lock lock(mutex_);
    converted_.wait_for(lock, kWorkerWait, [this, oldest, checking] {
        return (oldest != nullptr && oldest->phase != SlotPhase::worker &&
                oldest->phase != SlotPhase::checking) ||
               (checking != nullptr && checking->phase != SlotPhase::checking) ||
               wakeups_ != wakeupsSeen_;
    });
    return true;
}

bool MailboxImportTask::IsPlaceable(const Job& job) {
    if (job.stage == JobStage::settled)
        return true;
    if (job.stage != JobStage::converting)
        return false;
    std::lock_guard lock(mutex_);
    return job.slot->phase == SlotPhase::converted || job.slot->phase == SlotPhase::stopped;
}

// The oldest mailbox is done: its target takes its place (through the
// queue) and what it found joins the outcome; after a failure nothing
// more is placed.
bool MailboxImportTask::PlaceFront() {
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    bool placed = !job.endsRun && !job.failure;
    if (job.slot != nullptr) {
        const bool converted = job.slot->phase == SlotPhase::converted;
        placed =
            placed && converted && !job.slot->conversion.findings().failure && CommitTarget(job);
        Release(job);
    }
    MergeFindings(job);
    if (!placed) {
        startsEnded_ = true;
        state_ = RunState::failed;
        return false;
    }
    if (!finished_.IsFull() || PlaceFinishedTargets())
        return true;
    state_ = RunState::failed;
    return false;
}

// The counts stand as the conversion left them; a mailbox whose target
// never took its place is not written.
void MailboxImportTask::MergeFindings(Job& job) {
    ConversionFindings& found = job.findings;
    if (job.report) {
        core::MailboxReport& entry = *job.report;
        if (found.counted) {
            entry.messages = found.messages;
            entry.attachmentsMissing = found.attachmentsMissing;
            if (request_.modern)
                entry.marks = core::MarkCounts{static_cast<uint32_t>(found.modern.status),
                                               static_cast<uint32_t>(found.modern.priority),
                                               static_cast<uint32_t>(found.modern.label)};
        }
        entry.attachmentsEmbedded += found.attachmentsEmbedded;
        if (job.reportPending)
            entry.action = core::TargetAction::notWritten;
        outcome_.mailboxes.push_back(std::move(entry));
    }
    if (job.passedOver)
        outcome_.unreadableMailboxes.push_back(std::move(*job.passedOver));
    for (core::Failure& unreadable : found.unreadableAttachments)
        outcome_.unreadableAttachments.push_back(std::move(unreadable));
    AddCounts(outcome_.modern, found.modern);
    if (request_.attachments != nullptr) {
        for (const std::string& path : found.attachmentFiles)
            request_.attachments->OnAttachmentFile(path);
    }
    if (found.failure)
        (void)Fail(std::move(*found.failure));
    if (job.failure)
        (void)Fail(std::move(*job.failure));
}

// The task ends where it stands: the mailboxes up to the first one in hand
// are accounted for as a run of one job would have them (the one in hand
// not written), later ones never were, and after a failure none are;
// every conversion's temporary file goes, every append not finished is
// undone, and the queue is placed.
void MailboxImportTask::EndAbandoned() {
    StopWorkers();
    bool accounted = state_ != RunState::running;
    while (!jobs_.empty()) {
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        const bool inHand = job.slot != nullptr;
        if (inHand)
            Release(job);
        if (!accounted)
            MergeFindings(job);
        accounted = accounted || inHand;
    }
    (void)PlaceFinishedTargets();
}

void MailboxImportTask::Release(Job& job) {
    Slot& slot = *job.slot;
    job.findings = slot.conversion.TakeFindings();
    slot.conversion.Close();
    slot.conversion.TakeWork(workDone_, totalWork_);
    job.slot = nullptr;
    std::lock_guard lock(mutex_);
    slot.phase = SlotPhase::free;
}

// A replacement waits to take the target's place; an appended target is
// done. Either way the mailbox's entry in the report now stands.
bool MailboxImportTask::CommitTarget(Job& job) {
    MailboxConversion& conversion = job.slot->conversion;
    if (!request_.dryRun && conversion.appending()) {
        const platform::FsResult finished = conversion.appendRecord().Finish();
        if (finished != platform::FsResult::ok)
            return Fail(core::TextId::kMailboxDiskError, job.name, finished);
        conversion.appended().Close();
    } else if (!request_.dryRun && !finished_.Add(std::move(conversion.replacement()), job.name)) {
        return Fail(core::TextId::kMailboxDiskError, job.name);
    }
    job.reportPending = false;
    return true;
}

bool MailboxImportTask::PlaceFinishedTargets() {
    bool placedAll = true;
    for (const core::CommitQueue::Outcome& outcome : finished_.Flush()) {
        if (!outcome.placed) {
            (void)Fail(core::TextId::kMailboxDiskError, outcome.label);
            MarkNotWritten(outcome.target);
            placedAll = false;
            continue;
        }
        core::FileDelete(outcome.target + std::string(kSummaryExtension));
    }
    return placedAll;
}

// Opens the source and the target (asking when the target exists) and
// starts the conversion. False after a failure, or when the user
// cancelled; a skipped mailbox succeeds, and the run goes on to the next
// one.
bool MailboxImportTask::PrepareMailbox(Job& job) {
    MailboxSource& source = job.slot->conversion.source();
    if (source.unreadable())
        return PassOver(job, core::Failure{core::TextId::kUnableToReadFile, source.unreadablePath(),
                                           source.readFailure()});
    if (!source.Open())
        return PassOver(job, core::Failure{core::TextId::kUnableToOpenFile,
                                           request_.mailboxes.ValueAt(job.index)});
    const std::string& target = job.target;
    // A target still waiting to be renamed in is asked about as it will be.
    if ((finished_.Holds(target) && !PlaceFinishedTargets()) || !SweepFolderOf(job))
        return false;
    if (IsHeldByAKeptRecord(target))
        return true;
    // A target that cannot be examined is neither created over nor asked
    // about: it fails as one that cannot be opened.
    platform::EntryStatus existing;
    const platform::FsResult found = core::FileStatus(target, existing);
    if (found != platform::FsResult::ok && found != platform::FsResult::notFound)
        return FailJob(job, core::Failure{core::TextId::kUnableToOpenFile, target, found});
    if (request_.dryRun)
        return PrepareDryRun(job, found == platform::FsResult::ok);
    if (found == platform::FsResult::ok) {
        switch (OpenExistingTarget(job, existing)) {
            case Opening::opened:
                break;
            case Opening::skipped:
                Report(job, core::TargetAction::skipped);
                return true;
            case Opening::refused:
                return PassOver(job, core::Failure{core::TextId::kUnableToCreateFile, target});
            case Opening::busy:
                return PassOver(job, core::Failure{core::TextId::kAppendedByAnotherRun, target});
            case Opening::failed:
                return false;
        }
        Report(job, job.slot->conversion.appending() ? core::TargetAction::appended
                                                     : core::TargetAction::replaced);
    } else if (!CreateTarget(job)) {
        return false;
    } else {
        Report(job, core::TargetAction::created);
    }
    MailboxConversion& conversion = job.slot->conversion;
    return BeginConversion(
        job, conversion.appending() ? target : conversion.replacement().temporaryPath());
}

bool MailboxImportTask::BeginConversion(Job& job, const std::string& outputPath) {
    AllowCut(job);
    if (!job.slot->conversion.Begin(job.name, outputPath, request_.dryRun))
        return false;
    job.stage = JobStage::converting;
    return true;
}

bool MailboxImportTask::FailJob(Job& job, core::Failure failure) {
    if (!job.failure)
        job.failure = std::move(failure);
    return false;
}

// A mailbox that cannot be read, or whose target must not be written, is
// noted and passed over, and the run goes on; unless asked to pass over,
// it ends the run.
bool MailboxImportTask::PassOver(Job& job, core::Failure failure) {
    if (!request_.passOverUnreadable)
        return FailJob(job, std::move(failure));
    job.passedOver = std::move(failure);
    return true;
}

// The standing answer, or the user's, for the existing target of the
// mailbox: nothing when the import is cancelled.
std::optional<core::TargetAction> MailboxImportTask::ActionForExisting(Job& job) {
    switch (core::AskMailboxCollision(request_.collision, request_.prompter, job.name)) {
        case core::CollisionAnswer::replace:
            return core::TargetAction::replaced;
        case core::CollisionAnswer::append:
            return core::TargetAction::appended;
        case core::CollisionAnswer::skip:
            return core::TargetAction::skipped;
        case core::CollisionAnswer::cancel:
        case core::CollisionAnswer::ask:
            return std::nullopt;
    }
    return std::nullopt;
}

MailboxImportTask::Opening MailboxImportTask::OpenExistingTarget(
    Job& job, const platform::EntryStatus& existing) {
    const std::optional<core::TargetAction> action = ActionForExisting(job);
    if (!action)
        return Opening::failed;
    if (*action == core::TargetAction::skipped)
        return Opening::skipped;
    if (*action == core::TargetAction::appended)
        return OpenAppended(job);
    // Only a file is replaced, never a directory of that name.
    if (existing.isRegular)
        return OpenReplacement(job, core::TemporaryTarget::Existing::unknown) ? Opening::opened
                                                                              : Opening::failed;
    (void)FailJob(job, core::Failure{core::TextId::kUnableToOpenFile, job.target});
    return Opening::failed;
}

// A target with a second name (a hard link) is not written through: the
// other name may be anything, a file of Eudora's included. While the run
// appends, it holds the target's lock, and its record lets a later run undo
// what a kill left.
MailboxImportTask::Opening MailboxImportTask::OpenAppended(Job& job) {
    MailboxConversion& conversion = job.slot->conversion;
    core::OwnedFile& appended = conversion.appended();
    conversion.SetAppending(true);
    platform::EntryStatus opened;
    if (core::FileOpenUpdate(job.target, false, appended.Reset()) != platform::FsResult::ok ||
        platform::Files().StatusOpen(appended.get(), opened) != platform::FsResult::ok)
        return FailAppended(job, core::TextId::kUnableToOpenFile);
    // A link to a file the run reads may have been put there since the run
    // checked its targets.
    if (opened.links > 1 || guard_.ForbidsOpen(appended.get())) {
        appended.Close();
        return Opening::refused;
    }
    const platform::FsResult locked = platform::Files().Lock(appended.get());
    if (locked == platform::FsResult::locked) {
        appended.Close();
        return Opening::busy;
    }
    if ((locked != platform::FsResult::ok && locked != platform::FsResult::notSupported) ||
        core::FileSeekToEnd(appended.get()) != platform::FsResult::ok)
        return FailAppended(job, core::TextId::kUnableToOpenFile);
    if (conversion.appendRecord().Begin(job.target, appended.get()) != platform::FsResult::ok)
        return FailAppended(job, core::TextId::kUnableToCreateFile);
    return Opening::opened;
}

MailboxImportTask::Opening MailboxImportTask::FailAppended(Job& job, uint16_t message) {
    job.slot->conversion.appended().Close();
    (void)FailJob(job, core::Failure{message, job.target});
    return Opening::failed;
}

// Before a folder's first target is looked at (never in a dry run): the
// temporary files that killed runs left there go, and their appends are
// undone. A record that cannot be dealt with fails its mailbox. Every
// earlier mailbox is placed by then, so what the sweep finds joins the
// outcome at once.
bool MailboxImportTask::SweepFolderOf(Job& job) {
    const std::string folder = core::FolderOfTarget(job.target);
    if (request_.dryRun || !cleanedFolders_.insert(folder).second)
        return true;
    core::RemoveStaleTemporaryTargets(folder);
    for (const core::AppendRecovery& recovery : core::RecoverAppends(folder)) {
        if (recovery.restored) {
            outcome_.appendsUndone.push_back(recovery.target);
            continue;
        }
        const core::Failure kept{
            core::TextId::kInterruptedAppendKept,
            recovery.target.empty() ? recovery.record : recovery.target + ", " + recovery.record};
        if (!request_.passOverUnreadable)
            return FailJob(job, kept);
        outcome_.unreadableMailboxes.push_back(kept);
        keptRecords_.push_back(recovery.target);
    }
    return true;
}

bool MailboxImportTask::IsHeldByAKeptRecord(std::string_view target) const {
    return std::any_of(keptRecords_.begin(), keptRecords_.end(), [target](const std::string& kept) {
        return core::CharTables::EqualsIgnoringCase(kept, target);
    });
}

// Each target folder is made once; should it go meanwhile, the
// temporary file cannot be created and says so.
bool MailboxImportTask::CreateTarget(Job& job) {
    std::string directory = job.target;
    core::DirectoryOf(directory);
    if (madeFolders_.count(directory) == 0) {
        const platform::FsResult made = core::MakeDirectory(directory, true);
        if (made != platform::FsResult::ok)
            return FailJob(job,
                           core::Failure{core::TextId::kUnableToCreateDirectory, directory, made});
        madeFolders_.insert(directory);
    }
    return OpenReplacement(job, core::TemporaryTarget::Existing::absent);
}

// The new mailbox is written beside the target and renamed in once whole.
bool MailboxImportTask::OpenReplacement(Job& job, core::TemporaryTarget::Existing existing) {
    if (job.slot->conversion.replacement().Open(job.target, {request_.mailboxes.ValueAt(job.index)},
                                                existing))
        return true;
    return FailJob(job, core::Failure{core::TextId::kUnableToCreateFile, job.target});
}

void MailboxImportTask::Report(Job& job, core::TargetAction action) {
    MailboxConversion& conversion = job.slot->conversion;
    core::MailboxReport entry;
    entry.name = job.name;
    entry.target = job.target;
    entry.source = request_.mailboxes.ValueAt(job.index);
    entry.action = action;
    entry.tableUnusable = conversion.source().tableUnusable();
    if (action == core::TargetAction::appended && !request_.dryRun)
        entry.appendedFrom = conversion.appendRecord().oldLength();
    if (action == core::TargetAction::appended) {
        const std::optional<bool> crLf = FirstLineEndsInCrLf(job.target);
        entry.mixedLineEnds = crLf && *crLf == request_.modern;
    }
    job.report = std::move(entry);
    job.reportPending = action != core::TargetAction::skipped;
}

// The summary must not call a mailbox written that never took its target's
// place; the old target, if any, is as it was.
void MailboxImportTask::MarkNotWritten(std::string_view target) {
    const auto entry =
        std::find_if(outcome_.mailboxes.rbegin(), outcome_.mailboxes.rend(),
                     [target](const core::MailboxReport& box) { return box.target == target; });
    if (entry != outcome_.mailboxes.rend())
        entry->action = core::TargetAction::notWritten;
}

// Where the real run would fail to make the target's folder or a file
// beside the target, a dry run fails as it.
bool MailboxImportTask::CouldCreate(Job& job) {
    std::string directory = job.target;
    core::DirectoryOf(directory);
    if (!core::KnownToBeDirectory(directory)) {
        const platform::FsResult folder = core::CheckCanCreate(directory);
        if (folder != platform::FsResult::ok)
            return FailJob(
                job, core::Failure{core::TextId::kUnableToCreateDirectory, directory, folder});
    }
    const platform::FsResult file = core::CheckCanCreate(job.target);
    return file == platform::FsResult::ok ||
           FailJob(job, core::Failure{core::TextId::kUnableToCreateFile, job.target, file});
}

bool MailboxImportTask::CouldAppendTo(Job& job) {
    platform::EntryStatus status;
    const platform::FsResult found = core::FileAccessStatus(job.target, status);
    if (found == platform::FsResult::ok && status.readOnly)
        return FailJob(job, core::Failure{core::TextId::kUnableToOpenFile, job.target,
                                          platform::FsResult::accessDenied});
    return true;
}

// What the real run would do with the target, and the conversion into
// nothing: every count comes out as the real run's.
bool MailboxImportTask::PrepareDryRun(Job& job, bool exists) {
    const std::optional<core::TargetAction> action =
        exists ? ActionForExisting(job) : core::TargetAction::created;
    if (!action)
        return false;
    if (*action == core::TargetAction::skipped) {
        Report(job, core::TargetAction::skipped);
        return true;
    }
    // An append writes into the target itself; a replacement, or an
    // append's record, is made beside it.
    if ((*action == core::TargetAction::appended && !CouldAppendTo(job)) || !CouldCreate(job))
        return false;
    Report(job, *action);
    return BeginConversion(job, job.target);
}

}  // namespace mailbox
