// Page "5. Settings": the Eudora account settings found, as read-only text,
// and the choice between importing them into "prefs.js" and importing none.
#pragma once

#include <string>

#include "core/sinks.h"
#include "settings/prefs_update.h"
#include "wizard/base_page.h"

class QPlainTextEdit;
class QRadioButton;

namespace wizard {

class CSettingsPage : public CBasePage, public core::SettingSink {
  public:
    enum Choice { kImport = 0, kDoNotImport = 1 };

    explicit CSettingsPage(WizardFrame& frame);

    void OnEnterPage(PageId from) override;
    QWidget* FirstFocus() const override;
    PageAnswer OnNext() override;
    void OnSetting(core::SettingKind kind, std::string_view value) override;

    const std::string& settingsText() const { return text; }
    QRadioButton* importButton() const;
    QRadioButton* doNotImportButton() const;
    QPlainTextEdit* settingsBox() const;

  protected:
    void LoadControls() override;

  private:
    void SaveControls();

    int choice = kDoNotImport;
    std::string text;
    settings::PrefsValues values;
};

}  // namespace wizard
