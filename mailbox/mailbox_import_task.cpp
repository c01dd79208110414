#include "mailbox/mailbox_import_task.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "core/buffers.h"
#include "core/char_tables.h"
#include "core/collision.h"
#include "core/file_utils.h"
#include "core/path_utils.h"
#include "core/resources.h"
#include "core/text_file_writer.h"
#include "core/text_ids.h"
#include "eudora/eudora_settings.h"
#include "mailbox/target_names.h"
#include "platform/dos_path.h"
#include "platform/ini_file.h"

namespace mailbox {
namespace {

// Postrider's summary file beside a mailbox; stale once the mailbox is
// rewritten.
constexpr std::string_view kSummaryExtension = ".snm";
// Where Eudora detaches attachments unless its settings name a folder.
constexpr std::string_view kDefaultAttachmentFolder = "attach";
constexpr const char* kAttachmentFolderKey = "AutoReceiveAttachmentsDirectory";
constexpr uint32_t kFolderValueSize = 1024;
// Where Eudora keeps the images of HTML mail.
constexpr std::string_view kEmbeddedFolder = "Embedded";
// The table is read this many entries at a time, when there is memory.
constexpr size_t kTableBlockSize = 218 * 256;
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

// The folder named by the settings file, when it exists; else "attach" in
// the Eudora directory.
std::string FindAttachmentFolder(std::string_view eudoraDir, const std::string& iniPath) {
    if (!iniPath.empty()) {
        const std::string section = core::LoadText(core::TextId::kSettingsSection);
        char value[kFolderValueSize];
        const uint32_t length = platform::GetPrivateProfileString(
            section.c_str(), kAttachmentFolderKey, "", value, kFolderValueSize, iniPath);
        const bool whole = length > 0 && length < kFolderValueSize - 1;
        if (whole) {
            const std::string folder = platform::AcceptPath(std::string_view(value, length));
            if (core::KnownToBeDirectory(folder))
                return folder;
        }
    }
    std::string folder(eudoraDir);
    core::AppendPathComponent(folder, kDefaultAttachmentFolder);
    return folder;
}

// Entries without a path are folders.
size_t MailboxCountOf(const core::StringPairList& mailboxes) {
    size_t count = 0;
    for (size_t i = 0; i < mailboxes.Count(); ++i)
        count += mailboxes.ValueAt(i).empty() ? 0 : 1;
    return count;
}

}  // namespace

// Each mailbox file is read once.
uint64_t TotalWorkOf(const core::StringPairList& mailboxes) {
    uint64_t total = 0;
    for (size_t i = 0; i < mailboxes.Count(); ++i)
        total += core::FileSizeOrZero(mailboxes.ValueAt(i));
    return total;
}

MailboxImportTask::MailboxImportTask(MailboxImportRequest request, std::string folderRoot)
    : request_(std::move(request)),
      folderRoot_(std::move(folderRoot)),
      targets_(TargetPathsOf(folderRoot_, request_.mailboxes)) {
    outcome_.folderName = request_.folderName;
}

// What was finished before the run ended is renamed in, as it would have
// been without the queue.
MailboxImportTask::~MailboxImportTask() {
    CloseMailbox();
    (void)PlaceFinishedTargets();
}

MailboxImportOutcome MailboxImportTask::TakeOutcome() {
    CloseMailbox();
    (void)PlaceFinishedTargets();
    state_ = RunState::finished;
    return std::move(outcome_);
}

void MailboxImportTask::Start() {
    if (request_.mailboxes.Count() == 0) {
        state_ = RunState::finished;
        return;
    }
    state_ = Prepare() ? RunState::nextMailbox : RunState::failed;
}

bool MailboxImportTask::Prepare() {
    if (!CheckTargets())
        return false;
    totalWork_ = TotalWorkOf(request_.mailboxes);
    mailboxCount_ = MailboxCountOf(request_.mailboxes);
    // One line per mailbox, made room for at once rather than by doubling.
    outcome_.mailboxes.reserve(request_.mailboxes.Count());
    std::string iniPath;
    if (!eudora::FindEudoraIni(request_.eudoraDir, iniPath))
        iniPath.clear();
    if (!iniPath.empty())
        mimeTypes_.LoadMimeMappings(iniPath);
    converter_.attachments().SetEudoraDirectory(request_.eudoraDir);
    converter_.attachments().SetAttachmentFolder(FindAttachmentFolder(request_.eudoraDir, iniPath));
    converter_.attachments().SetSink(request_.attachments);
    if (request_.passOverUnreadable)
        converter_.attachments().SetPassedOver(&outcome_.unreadableAttachments);
    // The modern form's buffers have one size; the pair shrinks to what is left.
    if (request_.modern)
        modern_.reset(new (std::nothrow) ModernRewriter(outcome_.modern));
    const bool modernReady = !request_.modern || (modern_ && modern_->Allocate());
    if (!modernReady || !AllocateBuffers())
        return Fail(core::TextId::kNoMemoryForMailboxes, {});
    encoder_.EncodeEightBitNames(modern_ != nullptr);
    return true;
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
    for (size_t i = 0; i < mailboxes.Count(); ++i)
        guard_.AddSource(mailboxes.ValueAt(i));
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

bool MailboxImportTask::Step(bool& done) {
    switch (state_) {
        case RunState::nextMailbox:
            return NextMailbox();
        case RunState::tableCheck:
            return CheckTable();
        case RunState::open:
            return OpenMailbox();
        case RunState::converting:
            return Convert();
        case RunState::finish:
            return FinishMailbox();
        case RunState::nextAttachment:
            return NextAttachment();
        case RunState::encoding:
            return EncodeAttachment();
        case RunState::finished:
            done = true;
            return true;
        case RunState::failed:
            return false;
    }
    return false;
}

int MailboxImportTask::GetPercent() {
    return core::PercentOf(workDone_, totalWork_);
}

core::ProgressItem MailboxImportTask::CurrentItem() const {
    if (mailboxNumber_ == 0 || static_cast<size_t>(entryIndex_) >= request_.mailboxes.Count())
        return {};
    return {request_.mailboxes.NameAt(static_cast<size_t>(entryIndex_)), mailboxNumber_,
            mailboxCount_, core::TextId::kMailboxCount};
}

// The pair's size is the line limit the output depends on; larger blocks,
// when there is memory for them, only mean fewer reads and writes.
bool MailboxImportTask::AllocateBuffers() {
    lineLimit_ = core::AllocateBufferPair(readBlock_, writeBlock_);
    blockSize_ = lineLimit_;
    if (lineLimit_ == 0)
        return false;
    platform::ByteBlock read = platform::AllocateBlock(core::kLargeBlockSize);
    platform::ByteBlock write = platform::AllocateBlock(core::kLargeBlockSize);
    aheadBlock_ = platform::AllocateBlock(core::kLargeBlockSize);
    tableBlock_ = platform::AllocateBlock(kTableBlockSize);
    if (read && write && aheadBlock_ && tableBlock_) {
        readBlock_ = std::move(read);
        writeBlock_ = std::move(write);
        blockSize_ = core::kLargeBlockSize;
    } else {
        core::FreeBufferPair(aheadBlock_, tableBlock_);
    }
    return true;
}

// An entry without a path has no file to import.
bool MailboxImportTask::NextMailbox() {
    do {
        ++entryIndex_;
    } while (static_cast<size_t>(entryIndex_) < request_.mailboxes.Count() &&
             request_.mailboxes.ValueAt(static_cast<size_t>(entryIndex_)).empty());
    if (static_cast<size_t>(entryIndex_) >= request_.mailboxes.Count()) {
        state_ = RunState::finished;
        return PlaceFinishedTargets();
    }
    ++mailboxNumber_;
    mailboxSource_.Start(request_.mailboxes.ValueAt(static_cast<size_t>(entryIndex_)),
                         tableBlock_.data(), static_cast<uint32_t>(tableBlock_.size()),
                         aheadBlock_.data(), static_cast<uint32_t>(aheadBlock_.size()));
    mailboxWorkAdded_ = 0;
    state_ = RunState::tableCheck;
    return true;
}

// A table that does not fit is silent: the mailbox file is converted. One
// that cannot be read fails the mailbox when it is prepared.
bool MailboxImportTask::CheckTable() {
    bool done = false;
    mailboxSource_.CheckStep(done);
    if (done)
        state_ = RunState::open;
    return true;
}

bool MailboxImportTask::OpenMailbox() {
    mailboxName_ = request_.mailboxes.NameAt(static_cast<size_t>(entryIndex_));
    if (PrepareMailbox())
        return true;
    CloseMailbox();
    return false;
}

// One buffer of conversion.
bool MailboxImportTask::Convert() {
    bool done = false;
    const bool converted = converter_.ReadStep(done);
    AddMailboxWork();
    if (!converted)
        return FailConversion();
    if (converter_.HandoverPending()) {
        state_ = RunState::nextAttachment;
        return true;
    }
    if (!done)
        return true;
    state_ = RunState::finish;
    if (converter_.attachments().mimeMode() != MimeMode::preambleWritten)
        return true;
    bool handover = false;
    if (!converter_.FinishMessage(handover))
        return FailConversion();
    if (handover)
        state_ = RunState::nextAttachment;
    return true;
}

bool MailboxImportTask::FinishMailbox() {
    state_ = RunState::nextMailbox;
    const bool flushed = converter_.writer().Flush() && (modern_ == nullptr || modern_->Finish());
    CountMailbox();
    if (!flushed) {
        CloseMailbox();
        return Fail(core::TextId::kMailboxDiskError, mailboxName_);
    }
    const bool committed = CommitTarget();
    CloseMailbox();
    return committed && (!finished_.IsFull() || PlaceFinishedTargets());
}

// A replacement waits to take the target's place; an appended target is
// done. Either way the mailbox's entry in the report now stands.
bool MailboxImportTask::CommitTarget() {
    if (!request_.dryRun && appending_) {
        const platform::FsResult finished = appendRecord_.Finish();
        if (finished != platform::FsResult::ok)
            return Fail(core::TextId::kMailboxDiskError, mailboxName_, finished);
        appended_.Close();
    } else if (!request_.dryRun && !finished_.Add(std::move(replacement_), mailboxName_)) {
        return Fail(core::TextId::kMailboxDiskError, mailboxName_);
    }
    reportPending_ = false;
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
        const std::string summary = outcome.target + std::string(kSummaryExtension);
        bool exists = true;
        if (core::FileExistence(summary, exists) != platform::FsResult::ok || exists)
            core::FileDelete(summary);
    }
    return placedAll;
}

// A queued file that has gone since its line was read is passed
// over (one whose status cannot be taken is tried: the encoder shows what
// fails); once all are taken the message gets its closing boundary.
bool MailboxImportTask::NextAttachment() {
    std::string path;
    if (!converter_.attachments().NextQueuedFile(path)) {
        state_ = RunState::converting;
        converter_.attachments().EmptyQueue();
        bool handover = false;
        if (!converter_.attachments().EndMessage(handover))
            return FailConversion();
        return true;
    }
    platform::EntryStatus status;
    const platform::FsResult found = core::FileStatus(path, status);
    if (found == platform::FsResult::notFound ||
        (found == platform::FsResult::ok && !status.isRegular))
        return true;
    totalWork_ += status.size;
    if (!outcome_.mailboxes.empty())
        ++outcome_.mailboxes.back().attachmentsEmbedded;
    encoder_.BeginAttachment(path, converter_.writer(), converter_.attachments().boundary(),
                             mimeTypes_);
    state_ = RunState::encoding;
    return true;
}

// One buffer of an attachment file; the encoder says why it failed.
bool MailboxImportTask::EncodeAttachment() {
    bool done = false;
    const bool encoded = encoder_.EncodeAttachmentStep(done);
    AddWork(encoder_.TakeBytesEncoded());
    if (!encoded) {
        CloseMailbox();
        return Fail(encoder_.failure());
    }
    if (done)
        state_ = RunState::nextAttachment;
    return true;
}

// Opens the source and the target (asking when the target exists) and
// starts the conversion. False after a failure, or when the user cancelled; a skipped mailbox
// succeeds, and the run goes on to the next one.
bool MailboxImportTask::PrepareMailbox() {
    appending_ = false;
    if (mailboxSource_.unreadable())
        return PassOver(core::Failure{core::TextId::kUnableToReadFile,
                                      mailboxSource_.unreadablePath(),
                                      mailboxSource_.readFailure()});
    if (!mailboxSource_.Open())
        return PassOver(core::TextId::kUnableToOpenFile,
                        request_.mailboxes.ValueAt(static_cast<size_t>(entryIndex_)));
    const std::string& target = targets_[static_cast<size_t>(entryIndex_)];
    // A target still waiting to be renamed in is asked about as it will be.
    if ((finished_.Holds(target) && !PlaceFinishedTargets()) || !SweepFolderOf(target))
        return false;
    if (IsHeldByAKeptRecord(target)) {
        CloseMailbox();
        state_ = RunState::nextMailbox;
        return true;
    }
    // A target that cannot be examined is neither created over nor asked
    // about: it fails as one that cannot be opened.
    platform::EntryStatus existing;
    const platform::FsResult found = core::FileStatus(target, existing);
    if (found != platform::FsResult::ok && found != platform::FsResult::notFound)
        return Fail(core::TextId::kUnableToOpenFile, target, found);
    if (request_.dryRun)
        return PrepareDryRun(target, found == platform::FsResult::ok);
    if (found == platform::FsResult::ok) {
        switch (OpenExistingTarget(target, existing)) {
            case Opening::opened:
                break;
            case Opening::skipped:
                Report(target, core::TargetAction::skipped);
                CloseMailbox();
                state_ = RunState::nextMailbox;
                return true;
            case Opening::refused:
                return PassOver(core::TextId::kUnableToCreateFile, target);
            case Opening::busy:
                return PassOver(core::TextId::kAppendedByAnotherRun, target);
            case Opening::failed:
                return false;
        }
        Report(target, appending_ ? core::TargetAction::appended : core::TargetAction::replaced);
    } else if (!CreateTarget(target)) {
        return false;
    } else {
        Report(target, core::TargetAction::created);
    }
    converter_.StartConversion(mailboxSource_, readBlock_.data(), blockSize_, lineLimit_,
                               targetFile(), writeBlock_.data(), blockSize_);
    const std::string outputPath = appending_ ? target : replacement_.temporaryPath();
    converter_.attachments().SetOutputPath(outputPath);
    // An append goes through its record, which syncs it as it grows.
    core::ByteSink* appendedTo = appending_ ? &appendRecord_ : nullptr;
    StartModernForm(outputPath, appendedTo);
    if (modern_ == nullptr && appendedTo != nullptr)
        converter_.writer().Redirect(appendedTo);
    if (appending_ && !converter_.writer().WriteBytes(core::kCrLf))
        return Fail(core::TextId::kMailboxDiskError, mailboxName_);
    state_ = RunState::converting;
    return true;
}

// A mailbox that cannot be read, or whose target must not be written, is
// noted and passed over, and the run goes on; unless asked to pass over,
// it ends the run.
bool MailboxImportTask::PassOver(uint16_t message, std::string_view argument) {
    return PassOver(core::Failure{message, std::string(argument)});
}

bool MailboxImportTask::PassOver(core::Failure failure) {
    if (!request_.passOverUnreadable)
        return Fail(std::move(failure));
    outcome_.unreadableMailboxes.push_back(std::move(failure));
    CloseMailbox();
    state_ = RunState::nextMailbox;
    return true;
}

// The standing answer, or the user's, for the existing target of the
// mailbox in hand: nothing when the import is cancelled.
std::optional<core::TargetAction> MailboxImportTask::ActionForExisting() {
    switch (core::AskMailboxCollision(request_.collision, request_.prompter, mailboxName_)) {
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
    const std::string& target, const platform::EntryStatus& existing) {
    const std::optional<core::TargetAction> action = ActionForExisting();
    if (!action)
        return Opening::failed;
    if (*action == core::TargetAction::skipped)
        return Opening::skipped;
    if (*action == core::TargetAction::appended)
        return OpenAppended(target);
    // Only a file is replaced, never a directory of that name.
    if (existing.isRegular)
        return OpenReplacement(target) ? Opening::opened : Opening::failed;
    (void)Fail(core::TextId::kUnableToOpenFile, target);
    return Opening::failed;
}

// A target with a second name (a hard link) is not written through: the
// other name may be anything, a file of Eudora's included. While the run
// appends, it holds the target's lock, and its record lets a later run undo
// what a kill left.
MailboxImportTask::Opening MailboxImportTask::OpenAppended(const std::string& target) {
    appending_ = true;
    platform::EntryStatus opened;
    if (core::FileOpenUpdate(target, false, appended_.Reset()) != platform::FsResult::ok ||
        platform::Files().StatusOpen(appended_.get(), opened) != platform::FsResult::ok)
        return FailAppended(core::TextId::kUnableToOpenFile, target);
    // A link to a file the run reads may have been put there since the run
    // checked its targets.
    if (opened.links > 1 || guard_.ForbidsOpen(appended_.get())) {
        appended_.Close();
        return Opening::refused;
    }
    const platform::FsResult locked = platform::Files().Lock(appended_.get());
    if (locked == platform::FsResult::locked) {
        appended_.Close();
        return Opening::busy;
    }
    if ((locked != platform::FsResult::ok && locked != platform::FsResult::notSupported) ||
        core::FileSeekToEnd(appended_.get()) != platform::FsResult::ok)
        return FailAppended(core::TextId::kUnableToOpenFile, target);
    if (appendRecord_.Begin(target, appended_.get()) != platform::FsResult::ok)
        return FailAppended(core::TextId::kUnableToCreateFile, target);
    return Opening::opened;
}

MailboxImportTask::Opening MailboxImportTask::FailAppended(uint16_t message,
                                                           const std::string& target) {
    appended_.Close();
    (void)Fail(message, target);
    return Opening::failed;
}

// Before a folder's first target is looked at (never in a dry run): the
// temporary files that killed runs left there go, and their appends are
// undone. A record that cannot be dealt with fails its mailbox.
bool MailboxImportTask::SweepFolderOf(const std::string& target) {
    const std::string folder = core::FolderOfTarget(target);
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
            return Fail(kept);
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

bool MailboxImportTask::CreateTarget(const std::string& target) {
    std::string directory = target;
    core::DirectoryOf(directory);
    const platform::FsResult made = core::MakeDirectory(directory, true);
    if (made != platform::FsResult::ok)
        return Fail(core::TextId::kUnableToCreateDirectory, directory, made);
    return OpenReplacement(target);
}

// The new mailbox is written beside the target and renamed in once whole.
bool MailboxImportTask::OpenReplacement(const std::string& target) {
    if (replacement_.Open(target, {request_.mailboxes.ValueAt(static_cast<size_t>(entryIndex_))}))
        return true;
    return Fail(core::TextId::kUnableToCreateFile, target);
}

bool MailboxImportTask::FailConversion() {
    CloseMailbox();
    return Fail(core::TextId::kMailboxDiskError, mailboxName_);
}

// Every way out of a mailbox comes here; the whole mailbox file then counts
// as done.
void MailboxImportTask::CloseMailbox() {
    if (reportPending_)
        MarkNotWritten(outcome_.mailboxes.back().target);
    reportPending_ = false;
    encoder_.Abandon();
    converter_.StopConversion();
    mailboxSource_.Close();
    AddMailboxWork();
    // Unless it was committed, a mailbox that did not end well leaves its
    // target as it was (or, when even that fails, its record for a later run).
    (void)appendRecord_.Undo();
    appended_.Close();
    replacement_.Abandon();
}

void MailboxImportTask::AddMailboxWork() {
    const uint64_t processed = mailboxSource_.processed();
    if (processed > mailboxWorkAdded_) {
        AddWork(processed - mailboxWorkAdded_);
        mailboxWorkAdded_ = processed;
    }
}

void MailboxImportTask::Report(const std::string& target, core::TargetAction action) {
    messagesBefore_ = converter_.messagesBegun();
    notFoundBefore_ = converter_.attachments().filesNotFound();
    core::MailboxReport entry;
    entry.name = mailboxName_;
    entry.target = target;
    entry.source = request_.mailboxes.ValueAt(static_cast<size_t>(entryIndex_));
    entry.action = action;
    entry.tableUnusable = mailboxSource_.tableUnusable();
    if (action == core::TargetAction::appended && !request_.dryRun)
        entry.appendedFrom = appendRecord_.oldLength();
    if (action == core::TargetAction::appended) {
        const std::optional<bool> crLf = FirstLineEndsInCrLf(target);
        entry.mixedLineEnds = crLf && *crLf == request_.modern;
    }
    outcome_.mailboxes.push_back(std::move(entry));
    reportPending_ = action != core::TargetAction::skipped;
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

void MailboxImportTask::CountMailbox() {
    if (outcome_.mailboxes.empty())
        return;
    outcome_.mailboxes.back().messages = converter_.messagesBegun() - messagesBefore_;
    outcome_.mailboxes.back().attachmentsMissing =
        converter_.attachments().filesNotFound() - notFoundBefore_;
}

// Where the real run would fail to make the target's folder or a file
// beside the target, a dry run fails as it.
bool MailboxImportTask::CouldCreate(const std::string& target) {
    std::string directory = target;
    core::DirectoryOf(directory);
    if (!core::KnownToBeDirectory(directory)) {
        const platform::FsResult folder = core::CheckCanCreate(directory);
        if (folder != platform::FsResult::ok)
            return Fail(core::TextId::kUnableToCreateDirectory, directory, folder);
    }
    const platform::FsResult file = core::CheckCanCreate(target);
    return file == platform::FsResult::ok || Fail(core::TextId::kUnableToCreateFile, target, file);
}

bool MailboxImportTask::CouldAppendTo(const std::string& target) {
    platform::EntryStatus status;
    const platform::FsResult found = core::FileStatus(target, status);
    if (found == platform::FsResult::ok && status.readOnly)
        return Fail(core::TextId::kUnableToOpenFile, target, platform::FsResult::accessDenied);
    return true;
}

// What the real run would do with the target, and the conversion into
// nothing: every count comes out as the real run's.
bool MailboxImportTask::PrepareDryRun(const std::string& target, bool exists) {
    const std::optional<core::TargetAction> action =
        exists ? ActionForExisting() : core::TargetAction::created;
    if (!action)
        return false;
    if (*action == core::TargetAction::skipped) {
        Report(target, core::TargetAction::skipped);
        CloseMailbox();
        state_ = RunState::nextMailbox;
        return true;
    }
    // An append writes into the target itself; a replacement, or an
    // append's record, is made beside it.
    if ((*action == core::TargetAction::appended && !CouldAppendTo(target)) || !CouldCreate(target))
        return false;
    Report(target, *action);
    converter_.StartConversion(mailboxSource_, readBlock_.data(), blockSize_, lineLimit_,
                               platform::kNoFile, writeBlock_.data(), blockSize_);
    converter_.writer().Redirect(&discard_);
    converter_.attachments().SetOutputPath(target);
    StartModernForm(target, &discard_);
    state_ = RunState::converting;
    return true;
}

// The converted text goes through the modern form's rewriter on its way to
// the target (or to discard, in a dry run, so that its counts are the real
// run's).
void MailboxImportTask::StartModernForm(const std::string& outputPath, core::ByteSink* discard) {
    if (modern_ == nullptr)
        return;
    std::string embedded = request_.eudoraDir;
    core::AppendPathComponent(embedded, kEmbeddedFolder);
    modern_->Start(targetFile(), embedded, outputPath, discard);
    converter_.writer().Redirect(modern_.get());
    converter_.TellSeparatorsTo(modern_.get());
}

}  // namespace mailbox
