// Page "6. Done": what the import did, from the job: the profile, the mail
// folder, where the address books went. Recomputed on every entry; when an
// import skipped items, a message after the page names them.
#pragma once

#include <string>

#include "wizard/base_page.h"

namespace core {
struct ImportJob;
struct RunReport;
}  // namespace core

namespace wizard {

// The three lines of the done page, in the program's bytes.
struct FinishLines {
    std::string profile;
    std::string mailboxes;
    std::string addressBooks;
};
FinishLines FinishLinesOf(const core::ImportJob& job);

// What the summary of an unattended run would point out: the mailboxes and
// address books skipped because their target existed. Empty when none was.
std::string SkippedItemsText(const core::RunReport& report);

class CFinishPage : public CBasePage {
  public:
    explicit CFinishPage(WizardFrame& frame);

    void OnEnterPage(PageId from) override;
    // The text shown in a control of the page.
    std::string shownText(uint16_t controlId) const;

  protected:
    void LoadControls() override;

  private:
    FinishLines lines;
    std::string finalLine;
};

}  // namespace wizard
