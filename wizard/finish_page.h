// Page "6. Done": what the import did, from the job: the profile, the mail
// folder, where the address books went. Recomputed on every entry.
#pragma once

#include <string>

#include "wizard/base_page.h"

namespace core {
struct ImportJob;
}

namespace wizard {

// The three lines of the done page, in the program's bytes.
struct FinishLines {
    std::string profile;
    std::string mailboxes;
    std::string addressBooks;
};
FinishLines FinishLinesOf(const core::ImportJob& job);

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
