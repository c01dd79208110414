/*
 * Derives the folder root from the request, then hands both to a new task and starts it.
 */
#include "mailbox/mailbox_import.h"

#include <utility>

#include "core/path_utils.h"
#include "core/resources.h"
#include "mailbox/mailbox_import_task.h"

namespace mailbox {

std::unique_ptr<MailboxImportTask> StartMailboxImport(MailboxImportRequest request) {
    // Changed in the request itself, so path and outcome agree: "A\B" becomes the single folder
    // "A-B".
    core::BackslashesToDashes(request.folderName);
    std::string folderRoot = request.mailDirectory;
    core::AddTrailingBackslash(folderRoot);
    folderRoot += request.folderName + core::Texts().sbdExtension + "\\";
    auto task = std::make_unique<MailboxImportTask>(std::move(request), std::move(folderRoot));
    task->Start();
    return task;
}

}  // namespace mailbox
