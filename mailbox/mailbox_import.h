// Importing the mailboxes of an import job into one Postrider mail folder of
// the chosen profile: the folder tree below the profile's mail directory,
// then one mailbox after another through its table-of-contents copy, the
// message conversion and the attachment encoding.
#pragma once

#include <string>
#include <string_view>

#include <vector>

#include "core/collision.h"
#include "core/import_job.h"
#include "core/run_report.h"
#include "mailbox/modern_counts.h"

namespace mailbox {

// Told about the attachment files the import finds on this machine.
class AttachmentFileSink {
  public:
    virtual ~AttachmentFileSink() = default;
    // One attachment file named by an attachment line and found (at its path
    // or in the Eudora attachment folder), by the path it was found at; in
    // order, in every message, whether or not the message is rebuilt.
    virtual void OnAttachmentFile(std::string_view path) = 0;
};

// How one mailbox import runs.
struct MailboxImportOptions {
    core::RunMode mode = core::RunMode::interactive;
    // The standing answer when a target mailbox exists (ask: the prompter's).
    core::CollisionAnswer collision = core::CollisionAnswer::ask;
    std::string mailDirectory;                  // the profile's, where the folder goes
    AttachmentFileSink* attachments = nullptr;  // told about the attachment files found
    ModernCounts* modern = nullptr;             // the modern form: what its rewrites touched
    // Told each mailbox: its target, what became of it, its messages and
    // attachment files.
    std::vector<core::MailboxReport>* report = nullptr;
    // Read and convert everything, create nothing: the text goes nowhere.
    bool dryRun = false;
    // Unattended: a mailbox file that cannot be read is reported, counted
    // here and passed over, so the mailboxes after it are still imported
    // (nullptr: it ends the run).
    size_t* unreadable = nullptr;
    // Unattended: attachment files that exist but cannot be read are
    // reported and counted here; they get the note a missing file gets.
    size_t* unreadableAttachments = nullptr;
};

// Imports job.mailboxes (name to file path; an entry without a path is
// passed over) of job.eudoraDir into the mail directory as the folder
// job.folderName, whose backslashes become dashes (the job keeps the changed
// name). True for an empty list, without creating anything. Interactively
// the first step runs here and the progress runner does the rest: true then
// means the run has started. Unattended every step runs here: true means the
// run finished without a failure. Failures are shown here
// (kUnableToCreateDirectory, kNoMemoryForMailboxes, kUnableToOpenFile,
// kUnableToCreateFile, kMailboxDiskError and the attachment messages); a
// cancelled collision question fails without one. Mailboxes imported before
// a failure stay. With options.modern, the mailboxes are written in the
// modern form (ModernRewriter) and what its rewrites touched is added there.
bool ImportMailboxes(core::ImportJob& job, const MailboxImportOptions& options);

}  // namespace mailbox
