// What the wizard's imports did, kept for the done page and handed back to
// the program at the end, which prints the summary an unattended run prints.
// Plain data, free of Qt, so that the program reads it without the wizard
// (the functions declared below and not defined here are the wizard's own).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "core/run_report.h"
#include "mailbox/modern_counts.h"
#include "wizard/page_navigation.h"

namespace wizard {

// How the last import of a page ended. stopped: the user stopped it (Stop,
// or Cancel in a question); failed: its failure was shown.
enum class ImportEnd { notRun, finished, stopped, failed };

struct ImportResult {
    ImportEnd end = ImportEnd::notRun;
    size_t chosen = 0;  // the mailboxes or address books it was to write
};

struct ImportResults {
    core::RunReport report;
    ImportResult mailboxes;
    ImportResult addressBooks;
    ImportResult settings;
    // What the modern form's rewrites touched, when the mailboxes took it.
    std::optional<mailbox::ModernCounts> modern;
    PageId lastPage = PageId::none;  // the page shown when the wizard ended
};

// True for an import that was cut short.
inline bool CutShort(const ImportResult& result) {
    return result.end == ImportEnd::stopped || result.end == ImportEnd::failed;
}

// How an import ended: success, else the failure that was shown, else the
// user's stop.
ImportEnd EndOf(bool success, bool failed);

// True when the target took the new bytes (created, replaced or appended to).
inline bool Written(core::TargetAction action) {
    return action != core::TargetAction::skipped && action != core::TargetAction::notWritten;
}
// The mailboxes and address books whose target did.
size_t MailboxesWritten(const core::RunReport& report);
size_t AddressBooksWritten(const core::RunReport& report);
// "3 of 300": how many were written of how many chosen.
std::string WrittenOfChosen(size_t written, const ImportResult& result);

}  // namespace wizard
