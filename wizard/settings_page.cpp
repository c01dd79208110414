/*
 * Offers the account settings found in the Eudora directory and, if the user chooses, writes them
 * into the profile's preferences. Arriving from the address books page reads them anew:
 * ReadEudoraSettings hands each setting to OnSetting, which builds the displayed text and the
 * values to import side by side. Arriving from elsewhere keeps what was read before. OnNext passes
 * the values and the job's two directories to UpdatePrefs and records the outcome in the frame's
 * results.
 */
#include "wizard/settings_page.h"

#include <QPlainTextEdit>
#include <QRadioButton>

#include "core/import_job.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/run_report.h"
#include "core/text_ids.h"
#include "eudora/eudora_settings.h"
#include "wizard/ansi_text.h"
#include "wizard/dialog_builder.h"
#include "wizard/wizard_frame.h"

namespace wizard {
namespace {

constexpr uint16_t kImportRadio = 1022;
constexpr uint16_t kDoNotImportRadio = 1023;
constexpr uint16_t kSettingsText = 1024;

}  // namespace

CSettingsPage::CSettingsPage(WizardFrame& owner)
    : CBasePage(owner, PageId::settings, core::DialogId::kSettingsPage) {
    fontControlIds = {kImportRadio, kDoNotImportRadio, kSettingsText};
    visible = enabled = Button::kNext | Button::kCancel | Button::kSkip | Button::kBack;
}

QRadioButton* CSettingsPage::importButton() const {
    return FindControl<QRadioButton>(*this, kImportRadio);
}

QRadioButton* CSettingsPage::doNotImportButton() const {
    return FindControl<QRadioButton>(*this, kDoNotImportRadio);
}

QPlainTextEdit* CSettingsPage::settingsBox() const {
    return FindControl<QPlainTextEdit>(*this, kSettingsText);
}

void CSettingsPage::LoadControls() {
    if (QRadioButton* radio = choice == kImport ? importButton() : doNotImportButton())
        radio->setChecked(true);
    if (QPlainTextEdit* box = settingsBox())
        box->setPlainText(ToQString(text));
}

void CSettingsPage::SaveControls() {
    // A missing button counts as importing nothing.
    const QRadioButton* radio = importButton();
    choice = radio != nullptr && radio->isChecked() ? kImport : kDoNotImport;
}

// The choice the page asks for: its checked button.
QWidget* CSettingsPage::FirstFocus() const {
    QRadioButton* import = importButton();
    return import != nullptr && import->isChecked() ? import : doNotImportButton();
}

void CSettingsPage::OnEnterPage(PageId from) {
    CBasePage::OnEnterPage(from);
    if (from != PageId::addressBooks)
        return;
    text.clear();
    values = settings::PrefsValues{};
    // A settings file that cannot be read is said so, and nothing of it is
    // offered for import.
    const std::optional<core::Failure> unread =
        eudora::ReadEudoraSettings(frame.job().eudoraDir, *this);
    if (unread) {
        // OnSetting may already have run for some settings before the failure, so both the text
        // and the values it built are replaced.
        text = core::MessageOf(*unread);
        values = settings::PrefsValues{};
    }
    // Lines count here, not values: OnSetting adds a line even for an empty value, so settings
    // that are all empty still leave the import button enabled.
    const bool found = !unread && !text.empty();
    if (!found) {
        if (!unread)
            text = core::LoadText(core::TextId::kNoEudoraSettings);
        // When settings are found the choice stays as it was, which is not importing until the
        // user has chosen otherwise.
        choice = kDoNotImport;
    }
    if (QRadioButton* radio = importButton())
        radio->setEnabled(found);
    LoadControls();
}

// The page shows each setting as its label and value; an empty value is not
// imported.
void CSettingsPage::OnSetting(core::SettingKind kind, std::string_view value) {
    text += core::LoadText(eudora::SettingLabelOf(kind));
    text += value;
    text += "\r\n";
    if (!value.empty())
        values[core::IndexOf(kind)] = std::string(value);
}

PageAnswer CSettingsPage::OnNext() {
    SaveControls();
    if (choice != kImport)
        return kGoOn;
    settings::PrefsUpdateRequest request;
    request.profileDirectory = frame.job().profileDirectory;
    request.values = values;
    request.eudoraDirectory = frame.job().eudoraDir;
    const settings::PrefsUpdateOutcome outcome = settings::UpdatePrefs(request);
    ImportResults& results = frame.results();
    // Recorded before the outcome is tested, so a failed attempt is in the results too; another
    // Next overwrites it.
    results.report.settings = outcome.report;
    results.settings.end = EndOf(outcome.report.written, outcome.failure.has_value());
    if (outcome.report.written)
        return kGoOn;
    if (outcome.failure)
        core::ShowFailure(*outcome.failure);
    // The user can press Next again, or Skip, which leaves the page without calling OnNext.
    return kStay;
}

}  // namespace wizard
