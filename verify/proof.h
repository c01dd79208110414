// The proof of an import: every target a run wrote is read back and compared
// with its source, item by item, by readers of its own (nothing here shares
// the converter's code). The request holds inputs only (what the run
// selected, where it wrote, what it did with each target); the outcome says
// of each item whether it is proven, where it first differs, what could not
// be read, or that it was skipped or not imported.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/progress_task.h"
#include "core/run_report.h"
#include "platform/file_system.h"

namespace verify {

struct MailboxItem {
    std::string name;    // the Eudora mailbox name, for the outcome
    std::string source;  // the mailbox file
    std::string target;  // the Postrider mailbox
    core::TargetAction action = core::TargetAction::created;
    // Appended: the target's length before this run, when the run knows it;
    // otherwise the source's messages are proven as the target's last ones.
    std::optional<uint64_t> appendedFrom;
    // The import found the table of contents unfit and took the whole file.
    bool tableUnusable = false;
};

struct CopyItem {
    std::string source;
    std::string target;
    core::TargetAction action = core::TargetAction::created;
};

// One LDIF file and the nickname files converted into it, in order.
struct AddressBookItem {
    std::vector<std::string> sources;
    std::string target;
    core::TargetAction action = core::TargetAction::created;
    bool modernForm = false;  // written in the modern form (--modern)
};

struct SettingsItem {
    std::string prefsPath;
    std::string backupPath;          // the previous prefs.js, kept
    std::vector<std::string> lines;  // each preference line written
    // The previous prefs.js's hash and length, taken before the run replaced
    // it; without it the backup is taken as the previous file.
    std::optional<std::pair<uint64_t, uint64_t>> previousDigest;
};

struct ProofRequest {
    std::string eudoraDir;  // where attachment and embedded files are looked for
    bool modernForm = false;
    std::vector<MailboxItem> mailboxes;
    std::vector<CopyItem> copies;
    std::vector<AddressBookItem> addressBooks;
    std::optional<SettingsItem> settings;
};

enum class ItemKind { mailbox, attachmentCopy, addressBook, settings };

enum class Verdict {
    proven,
    differs,
    unreadable,   // a source or target could not be read
    skipped,      // the collision answer left the target alone: not proven
    notImported,  // the run did not write it; the target is as it was
};

// Where an item first differs.
enum class Difference {
    none,
    separator,         // a message's separator is not its source's, normalised
    headerLine,        // a header line differs
    bodyLine,          // a body line differs
    lineBreaks,        // a line is followed by another number of line breaks
    missingText,       // the target ends before the source
    extraText,         // the target goes on after the source's last message
    mimeStructure,     // a MIME preamble, part or closing boundary is missing or wrong
    attachmentPart,    // an embedded part does not decode to its file's bytes
    attachmentNote,    // a note says "NOT Found" of a file the import could take, or the reverse
    missingEntry,      // an LDIF entry for a nickname is missing or names another
    entryValue,        // an LDIF entry's mail, name or note is not the nickname file's
    unresolvedMember,  // a group member names no entry of the file
    prefsLine,         // a preference line is missing, repeated or changed
    backupChanged,     // prefs.old is not the previous prefs.js
    bytes,             // an attachment copy is not its source
};

struct ProofResult {
    ItemKind kind = ItemKind::mailbox;
    std::string item;    // mailbox name, source file, or prefs.js
    std::string target;  // the file proven
    Verdict verdict = Verdict::proven;
    uint64_t proven = 0;  // messages, entries, lines or bytes proven
    // differs: what, at which message, entry or line (from 1), the
    // message's subject, and the first differing line on each side.
    Difference difference = Difference::none;
    uint64_t position = 0;
    std::string subject;
    std::string expected;
    std::string found;
    // unreadable: the path and the system's cause.
    std::string path;
    platform::FsResult cause = platform::FsResult::ok;

    // Skipped or not imported, when the action says the run left the
    // target alone; false otherwise.
    bool LeftAlone(core::TargetAction action);
    ProofResult& Unreadable(std::string_view failedPath, platform::FsResult failure);
    ProofResult& Differs(Difference what, uint64_t at, std::string_view expectedLine,
                         std::string_view foundLine);
};

struct ProofOutcome {
    std::vector<ProofResult> results;
    // Every item proven or skipped.
    bool Holds() const;
};

class MailboxProof;

// The proof, one item a step (kProvingImport); the caller drives it and
// takes its outcome.
class ProofTask : public core::ProgressTask {
  public:
    explicit ProofTask(ProofRequest request);
    ~ProofTask() override;
    bool Step(bool& done) override;
    int GetPercent() override;
    // The item the next step proves.
    core::ProgressItem CurrentItem() const override;
    ProofOutcome TakeOutcome() { return std::move(outcome_); }

  private:
    size_t ItemCount() const;
    std::string ItemName(size_t index) const;

    ProofRequest request_;
    std::unique_ptr<MailboxProof> mailboxes_;
    size_t next_ = 0;
    ProofOutcome outcome_;
};

std::unique_ptr<ProofTask> StartProof(ProofRequest request);

// The request for what a report says its run wrote: each mailbox, copy and
// address book (the nickname files of one LDIF file together) and the
// settings when they were written.
ProofRequest RequestOfReport(const core::RunReport& report, const std::string& eudoraDir,
                             bool modernForm);

}  // namespace verify
