// The summary the program prints when the wizard ends: how the wizard ended
// becomes the run's end, and the imports' reports its lines.
#include <gtest/gtest.h>

#include "app/wizard_summary.h"

namespace {

using wizard::ImportEnd;
using wizard::PageId;
using wizard::WizardEnd;

// Two import ends, the last page and the wizard's own end decide the result together. An import
// that was stopped or failed names the step whatever page came last, so stopped mailboxes followed
// by the done page give a cancelled run at "mailboxes". When no import was cut short, the page
// left on names the step, and the done page counts as success if the wizard was closed.
TEST(WizardSummaryTest, TheEndIsTheFirstImportCutShortElseThePageLeftOn) {
    const struct {
        const char* name;
        ImportEnd mailboxes;
        ImportEnd addressBooks;
        PageId lastPage;
        // An interrupted wizard counts as cancelled even on the done page with both imports
        // finished, where a closed one succeeds.
        WizardEnd end;
        bool succeeded;
        // False together with succeeded means failure, as in the row where the address books
        // failed.
        bool cancelled;
        // Empty exactly in the rows that succeed.
        const char* step;
    } cases[] = {
        {"finished from the done page", ImportEnd::finished, ImportEnd::finished, PageId::done,
         WizardEnd::closed, true, false, ""},
        {"nothing chosen, Finished", ImportEnd::notRun, ImportEnd::notRun, PageId::done,
         WizardEnd::closed, true, false, ""},
        {"Stop, then Skips", ImportEnd::stopped, ImportEnd::notRun, PageId::done, WizardEnd::closed,
         false, true, "mailboxes"},
        {"a failure, then the done page", ImportEnd::finished, ImportEnd::failed, PageId::done,
         WizardEnd::closed, false, false, "address books"},
        {"Cancel on a page", ImportEnd::finished, ImportEnd::notRun, PageId::settings,
         WizardEnd::closed, false, true, "settings"},
        {"a signal", ImportEnd::notRun, ImportEnd::notRun, PageId::welcome, WizardEnd::interrupted,
         false, true, "welcome"},
        {"a signal on the done page", ImportEnd::finished, ImportEnd::finished, PageId::done,
         WizardEnd::interrupted, false, true, "done"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wizard::WizardOutcome outcome;
        outcome.end = c.end;
        outcome.results.mailboxes.end = c.mailboxes;
        outcome.results.addressBooks.end = c.addressBooks;
        outcome.results.lastPage = c.lastPage;
        const app::RunEnd end = app::WizardRunEnd(outcome);
        EXPECT_EQ(end.succeeded, c.succeeded);
        EXPECT_EQ(end.cancelled, c.cancelled);
        EXPECT_EQ(end.failedStep, c.step);
    }
}

// The same text as an unattended run's summary of the same report; the
// modern form's counts only where a mailbox was written.
TEST(WizardSummaryTest, TheTextIsTheRunsSummaryOfTheReport) {
    wizard::WizardOutcome outcome;
    outcome.results.lastPage = PageId::done;
    outcome.results.mailboxes = {ImportEnd::stopped, 2};
    outcome.results.report.profileName = "demo";
    outcome.results.report.mailboxes.resize(2);
    outcome.results.report.mailboxes[0].name = "In";
    outcome.results.report.mailboxes[0].target = "C:\\M\\In";
    outcome.results.report.mailboxes[0].messages = 4;
    outcome.results.report.mailboxes[1].name = "Out";
    outcome.results.report.mailboxes[1].target = "C:\\M\\Out";
    // Once the first mailbox is erased below, this unwritten one is all that remains, which is the
    // case without counts.
    outcome.results.report.mailboxes[1].action = core::TargetAction::notWritten;
    // Holds a default value, so the text must match one made with the default counts below.
    outcome.results.modern.emplace();
    const app::RunEnd end = app::WizardRunEnd(outcome);
    const mailbox::ModernCounts counts;
    EXPECT_EQ(app::WizardSummaryText(outcome),
              app::SummaryText(outcome.results.report, end, &counts));
    // The modern result stays set; dropping the written mailbox alone must make the counts go from
    // the text.
    outcome.results.report.mailboxes.erase(outcome.results.report.mailboxes.begin());
    EXPECT_EQ(app::WizardSummaryText(outcome), app::SummaryText(outcome.results.report, end));
}

}  // namespace
