/*
 * Turns a wizard's outcome into the summary text of a run. WizardSummaryText has WizardRunEnd
 * reduce the outcome to a RunEnd, then hands that, the report and, where they count, the modern
 * counts to SummaryText. Both functions only read the outcome and keep no state.
 */
#include "app/wizard_summary.h"

#include <algorithm>

namespace app {
namespace {

// The step a page stands for, as the summary names it.
const char* StepName(wizard::PageId page) {
    switch (page) {
        // A last page of none still names a step, the first one.
        case wizard::PageId::none:
        case wizard::PageId::welcome:
            return "welcome";
        case wizard::PageId::directories:
            return "directories";
        case wizard::PageId::mailboxes:
            return "mailboxes";
        case wizard::PageId::addressBooks:
            return "address books";
        case wizard::PageId::settings:
            return "settings";
        case wizard::PageId::done:
            return "done";
    }
    return "";
}

}  // namespace

RunEnd WizardRunEnd(const wizard::WizardOutcome& outcome) {
    const wizard::ImportResults& results = outcome.results;
    const std::pair<const wizard::ImportResult*, wizard::PageId> imports[] = {
        {&results.mailboxes, wizard::PageId::mailboxes},
        {&results.addressBooks, wizard::PageId::addressBooks},
        {&results.settings, wizard::PageId::settings},
    };
    // The array's order decides: with mailboxes and settings both cut short, the step named is
    // "mailboxes".
    for (const auto& [result, page] : imports) {
        if (wizard::CutShort(*result))
            return RunEnd{false, result->end == wizard::ImportEnd::stopped, StepName(page), ""};
    }
    // The done page alone is not enough: an interrupted wizard there still ends unfinished, at
    // step "done".
    if (outcome.end == wizard::WizardEnd::interrupted || results.lastPage != wizard::PageId::done)
        return RunEnd{false, true, StepName(results.lastPage), ""};
    return RunEnd{true, false, "", ""};
}

std::string WizardSummaryText(const wizard::WizardOutcome& outcome) {
    const wizard::ImportResults& results = outcome.results;
    const RunEnd end = WizardRunEnd(outcome);
    // As for a run: a cut-short import's rewrite counts only for what it wrote.
    const bool anyWritten =
        std::any_of(results.report.mailboxes.begin(), results.report.mailboxes.end(),
                    [](const core::MailboxReport& box) { return wizard::Written(box.action); });
    // Null without counts, or when the run failed before any mailbox was written.
    const mailbox::ModernCounts* modern =
        results.modern && (end.succeeded || anyWritten) ? &*results.modern : nullptr;
    return SummaryText(results.report, end, modern);
}

}  // namespace app
