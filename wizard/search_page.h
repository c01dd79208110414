// Page "2. Select Directories": the Eudora directory, the suite's
// installation and the profile to import into. Entered from the welcome
// page it searches the fixed drives; Next checks the three choices into the
// job. Each list's entries are kept as the program's bytes beside the text
// shown, and a choice is taken by its position.
#pragma once

#include <optional>
#include <string>

#include "wizard/base_page.h"
#include "wizard/directory_choices.h"

class QComboBox;

namespace wizard {

class CSearchPage : public CBasePage {
  public:
    explicit CSearchPage(WizardFrame& frame);

    void OnEnterPage(PageId from) override;
    PageAnswer OnNext() override;
    void OnJobFinished(bool success) override;

    const DirectoryChoices& choices() const { return directoryChoices; }

  protected:
    void LoadControls() override;

  private:
    void SaveControls();
    void ChooseEudoraDirectory();
    void ChooseInstallation();
    // The DOS path of a file the user picks in the file dialog, nothing
    // when the dialog is cancelled.
    std::optional<std::string> ChooseFile(uint16_t filterText, const std::string& initialName,
                                          const std::string& startDirectory);
    static void Fill(QComboBox* box, const ChoiceList& list);

    DirectoryChoices directoryChoices;
    QComboBox* eudoraBox = nullptr;
    QComboBox* installBox = nullptr;
    QComboBox* profileBox = nullptr;
};

}  // namespace wizard
