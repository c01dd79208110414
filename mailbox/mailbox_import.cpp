#include "mailbox/mailbox_import.h"

#include <utility>

#include "core/collision.h"
#include "core/file_utils.h"
#include "core/messages.h"
#include "core/path_utils.h"
#include "core/progress_task.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "core/write_guard.h"
#include "mailbox/mailbox_import_task.h"
#include "mailbox/target_names.h"

namespace mailbox {
namespace {

// Each mailbox file is read once.
uint64_t TotalWorkOf(const core::StringPairList& mailboxes) {
    uint64_t total = 0;
    for (size_t i = 0; i < mailboxes.Count(); ++i)
        total += core::FileSizeOrZero(mailboxes.ValueAt(i));
    return total;
}

}  // namespace

bool ImportMailboxes(core::ImportJob& job, const MailboxImportOptions& options) {
    if (job.mailboxes.Count() == 0)
        return true;
    core::BackslashesToDashes(job.folderName);
    std::string mailDirectory = options.mailDirectory;
    core::AddTrailingBackslash(mailDirectory);
    const std::string folderRoot =
        mailDirectory + job.folderName + core::Texts().sbdExtension + "\\";
    // The checks below look up every target's folder: once each, as the task does.
    platform::ListingCacheScope listings;
    core::WriteGuard guard(job.eudoraDir);
    for (size_t i = 0; i < job.mailboxes.Count(); ++i)
        guard.AddSource(job.mailboxes.ValueAt(i));
    // Nothing is written before every target is known to be safe.
    if (guard.Forbids(folderRoot)) {
        core::ShowMessage(core::TextId::kUnableToCreateDirectory, folderRoot);
        return false;
    }
    for (const std::string& target : TargetPathsOf(folderRoot, job.mailboxes)) {
        if (!target.empty() && guard.Forbids(target)) {
            core::ShowMessage(core::TextId::kUnableToCreateFile, target);
            return false;
        }
    }
    // Without a mail directory the folder would land wherever the process runs.
    if (mailDirectory.empty() ||
        (!options.dryRun && core::MakeDirectory(folderRoot, true) != platform::FsResult::ok)) {
        core::ShowMessage(core::TextId::kUnableToCreateDirectory, folderRoot);
        return false;
    }
    // One line per mailbox, made room for at once rather than by doubling.
    if (options.report != nullptr)
        options.report->reserve(options.report->size() + job.mailboxes.Count());
    core::TaskPtr<MailboxImportTask> task = MailboxImportTask::Create(
        job.mailboxes, job.eudoraDir, folderRoot, TotalWorkOf(job.mailboxes), options.collision,
        options.attachments, options.modern, options.report, options.dryRun);
    if (task == nullptr) {
        core::ShowMessageId(core::TextId::kNoMemoryForMailboxes);
        return false;
    }
    task->SetWriteGuard(std::move(guard));
    task->SetUnreadableCount(options.unreadable);
    task->attachments().SetUnreadableCount(options.unreadableAttachments);
    if (!task->Start())
        return false;
    bool finished = false;
    return core::DriveTask(std::move(task), core::TextId::kImportingMailboxes, options.mode,
                           finished);
}

}  // namespace mailbox
