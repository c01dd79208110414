// What an unattended run did, or in a dry run would do, item by item: the
// engines add to it as they go, and the summary at the end is written from
// it. A dry run reads everything and writes nothing: its writers send their
// bytes to a DiscardingSink, so every count is what the real run gets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/byte_sink.h"

namespace core {

// What happened to one target.
// notWritten: the run failed before the new bytes took the target's place,
// which is as it was.
enum class TargetAction { created, replaced, appended, skipped, notWritten };

// Of a mailbox written in the modern form: the messages that got the status,
// the priority and the label of their table-of-contents entry.
struct MarkCounts {
    uint32_t status = 0;
    uint32_t priority = 0;
    uint32_t label = 0;
};

struct MailboxReport {
    std::string name;    // the Eudora mailbox name (WORK\BUDGET)
    std::string target;  // the DOS path of the Postrider mailbox
    std::string source;  // the Eudora mailbox file
    TargetAction action = TargetAction::created;
    // Appended: the target's length before the run added to it.
    std::optional<uint64_t> appendedFrom;
    uint32_t messages = 0;             // messages converted
    uint32_t attachmentsEmbedded = 0;  // attachment files put back into their message
    uint32_t attachmentsMissing = 0;   // attachment lines whose file was not found
    // A table of contents was there but did not fit: every message of the
    // file was converted, those the user deleted included.
    bool tableUnusable = false;
    // Appended in one form to a file written in the other: the file now
    // holds both CR LF and LF line ends.
    bool mixedLineEnds = false;
    std::optional<MarkCounts> marks;  // in the modern form
};

struct AddressBookReport {
    std::string source;  // the nickname file
    std::string target;  // the .ldi file
    TargetAction action = TargetAction::created;
    uint32_t entries = 0;  // person and group records written
    // Note lines whose nickname no alias line of their file names.
    uint32_t notesWithoutAlias = 0;
    // The modern form: groups left out because not one member resolved, and
    // entries merged into an earlier one of the same DN.
    uint32_t groupsWithoutMembers = 0;
    uint32_t mergedEntries = 0;
};

struct AttachmentCopyReport {
    std::string source;
    std::string target;
    TargetAction action = TargetAction::created;
};

struct SettingsReport {
    bool written = false;            // prefs.js was (or would be) replaced
    std::string prefsPath;           // the profile's prefs.js
    std::string backupPath;          // the previous file, kept
    std::vector<std::string> lines;  // each preference line written, without its line end
    uint32_t serverTypeLinesRemoved = 0;
};

struct RunReport {
    bool dryRun = false;
    std::string profileName;
    std::string mailFolder;  // the Postrider mail folder's DOS path (its .sbd directory)
    std::vector<MailboxReport> mailboxes;
    std::vector<AttachmentCopyReport> attachmentCopies;
    std::vector<AddressBookReport> addressBooks;
    SettingsReport settings;
};

// Takes every byte and keeps none.
class DiscardingSink : public ByteSink {
  public:
    bool Take(const char* /*bytes*/, uint32_t /*count*/) override { return true; }
};

}  // namespace core
