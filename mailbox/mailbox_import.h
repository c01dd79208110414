// Importing Eudora mailboxes into one mail folder of the chosen profile: the
// folder tree below the profile's mail directory, then one mailbox after
// another through its table-of-contents copy, the message conversion and the
// attachment encoding.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/collision.h"
#include "core/failure.h"
#include "core/run_report.h"
#include "core/string_pair_list.h"
#include "eudora/eudora_settings.h"
#include "mailbox/modern_counts.h"

namespace mailbox {

class MailboxImportTask;

// Told about the attachment files the import finds on this machine.
class AttachmentFileSink {
  public:
    virtual ~AttachmentFileSink() = default;
    // One attachment file named by an attachment line and found (at its path
    // or in the Eudora attachment folder), by the path it was found at; in
    // order, in every message, whether or not the message is rebuilt.
    virtual void OnAttachmentFile(std::string_view path) = 0;
};

// Where a large mailbox read through its table of contents is cut, so that
// workers convert its parts ahead of the one writing them in order: it is
// cut when it holds more than the run's work divided by the jobs and more
// than smallestCut bytes, into parts of at least partInput bytes of
// messages (those with attachments counting more), each converted ahead
// into a buffer of partBuffer bytes.
struct CutSizes {
    uint64_t smallestCut = uint64_t{8} << 20;
    uint32_t partInput = 512 * 1024;
    uint32_t partBuffer = 768 * 1024;
};

// What one import is asked to do.
struct MailboxImportRequest {
    std::string eudoraDir;           // the Eudora directory, with a trailing backslash
    std::string mailDirectory;       // the profile's, where the folder goes
    std::string folderName;          // the mail folder; its backslashes become dashes
    core::StringPairList mailboxes;  // name to file path; an entry without a path is passed over
    // The standing answer when a target mailbox exists; ask: the prompter's.
    core::CollisionAnswer collision = core::CollisionAnswer::ask;
    // Asks about existing targets (nullptr: an undecided question is answered cancel).
    core::CollisionPrompter* prompter = nullptr;
    AttachmentFileSink* attachments = nullptr;  // told about the attachment files found
    bool modern = false;  // written in the modern form, for today's mail readers
    // The modern form's names of Eudora's labels, read from eudora.ini by
    // the caller.
    eudora::LabelNames labelNames = eudora::DefaultLabelNames();
    bool dryRun = false;  // read and convert everything, create nothing
    // A mailbox or attachment file that is there but cannot be read is noted
    // in the outcome and passed over, so the rest is still imported (false:
    // such a mailbox file ends the run, such an attachment gets only the note
    // a missing file gets).
    bool passOverUnreadable = false;
    // Mailboxes converted at once, each on a worker thread of its own; 1:
    // one after another on the caller's thread. The outcome and every
    // target are the same whatever the number.
    unsigned jobs = 1;
    CutSizes cut;
};

// What the import did, as it goes and once the task has ended.
struct MailboxImportOutcome {
    std::string folderName;  // the folder as written, its backslashes dashes
    // Each mailbox: its target, what became of it, its messages and
    // attachment files.
    std::vector<core::MailboxReport> mailboxes;
    ModernCounts modern;  // what the modern form's rewrites touched
    // Mailbox and attachment files there that could not be read, passed over.
    std::vector<core::Failure> unreadableMailboxes;
    std::vector<core::Failure> unreadableAttachments;
    std::vector<std::string> appendsUndone;  // targets whose interrupted append was undone
    std::optional<core::Failure> failure;    // why the import stopped
};

// The import of request.mailboxes into request.mailDirectory as the folder
// request.folderName: every target is checked and the folder made before the
// task is returned; a failure there is the task's, and its first step fails.
// The caller drives the task (kImportingMailboxes) and reads its outcome();
// mailboxes imported before a failure stay. An empty list imports nothing
// and creates nothing.
std::unique_ptr<MailboxImportTask> StartMailboxImport(MailboxImportRequest request);

}  // namespace mailbox
