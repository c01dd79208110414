// Page "5. Settings": the Eudora account settings found, as read-only text,
// and the choice between importing them into "prefs.js" and importing none.
#pragma once

#include <array>
#include <string>

#include "core/sinks.h"
#include "wizard/base_page.h"

class QPlainTextEdit;
class QRadioButton;

namespace wizard {

class CSettingsPage : public CBasePage, public core::SettingSink {
  public:
    enum Choice { kImport = 0, kDoNotImport = 1 };

    explicit CSettingsPage(WizardFrame& frame);

    void OnEnterPage(PageId from) override;
    PageAnswer OnNext() override;
    void OnSetting(std::string_view text, int kind) override;

    const std::string& settingsText() const { return text; }
    // The value of a kind, 1 to 6; empty when none was found.
    const std::string& value(int kind) const { return values[static_cast<size_t>(kind)]; }
    QRadioButton* importButton() const;
    QRadioButton* doNotImportButton() const;
    QPlainTextEdit* settingsBox() const;

  protected:
    void LoadControls() override;

  private:
    void SaveControls();

    int choice = kDoNotImport;
    std::string text;
    std::array<std::string, 7> values;  // by kind, 1 to 6
};

}  // namespace wizard
