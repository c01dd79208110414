/*
 * Offers the directories and the profile in three combo boxes that mirror directoryChoices.
 * Entering from the welcome page starts a search into the two candidate lists; its end arrives in
 * OnJobFinished, which builds the choices from them. LoadControls writes the choices to the boxes,
 * while SaveControls takes back only the selected positions, so it has to run before code that
 * works on the choices.
 */
#include "wizard/search_page.h"

#include <QComboBox>
#include <QPushButton>

#include "core/resources.h"
#include "core/text_ids.h"
#include "wizard/ansi_text.h"
#include "wizard/file_dialogs.h"
#include "wizard/search_dialog.h"
#include "wizard/wizard_frame.h"

namespace wizard {
namespace {

constexpr uint16_t kTemplate = 409;
constexpr int kEudoraList = 1008;
constexpr int kEudoraChoose = 1009;
constexpr int kInstallList = 1011;
constexpr int kInstallChoose = 1012;
constexpr int kProfileList = 1014;

// A null widget or one that is no push button fails the cast and is left unconnected.
void ConnectClick(QWidget* button, QObject* receiver, std::function<void()> action) {
    if (auto* push = qobject_cast<QPushButton*>(button))
        QObject::connect(push, &QPushButton::clicked, receiver, std::move(action));
}

}  // namespace

CSearchPage::CSearchPage(WizardFrame& owner) : CBasePage(owner, PageId::directories, kTemplate) {
    fontControlIds = {1006,          1007,        1013,         kInstallChoose,
                      kEudoraChoose, kEudoraList, kInstallList, kProfileList};
    eudoraBox = qobject_cast<QComboBox*>(control(kEudoraList));
    installBox = qobject_cast<QComboBox*>(control(kInstallList));
    profileBox = qobject_cast<QComboBox*>(control(kProfileList));
    ConnectClick(control(kEudoraChoose), this, [this] { ChooseEudoraDirectory(); });
    ConnectClick(control(kInstallChoose), this, [this] { ChooseInstallation(); });
}

void CSearchPage::Fill(QComboBox* box, const ChoiceList& list) {
    if (box == nullptr)
        return;
    // Fill runs again after a search or a chosen file; without clearing, the entries would be
    // listed twice.
    box->clear();
    for (const std::string& entry : list.entries)
        box->addItem(ToQString(entry));
    // Set after the entries, because Qt selects the first item by itself when an empty box is
    // filled; -1 leaves nothing selected.
    box->setCurrentIndex(list.selected);
}

void CSearchPage::LoadControls() {
    Fill(eudoraBox, directoryChoices.eudoraDirectories);
    Fill(installBox, directoryChoices.installDirectories);
    Fill(profileBox, directoryChoices.profiles);
}

void CSearchPage::SaveControls() {
    auto save = [](const QComboBox* box, ChoiceList& list) {
        // A missing box counts as one without a selection.
        list.selected = box != nullptr ? box->currentIndex() : -1;
    };
    save(eudoraBox, directoryChoices.eudoraDirectories);
    save(installBox, directoryChoices.installDirectories);
    save(profileBox, directoryChoices.profiles);
}

void CSearchPage::OnEnterPage(PageId from) {
    CBasePage::OnEnterPage(from);
    // Coming back from a later page keeps the choices made, without a new search.
    if (from != PageId::welcome)
        return;
    // A repeated search starts from empty lists. They belong to the page's own state because the
    // search window goes on using them after Start returns.
    directoryChoices.eudoraCandidates.clear();
    directoryChoices.installCandidates.clear();
    SearchDialog::Start(frame, *this, directoryChoices.eudoraCandidates,
                        directoryChoices.installCandidates);
}

void CSearchPage::OnJobFinished(bool success) {
    CBasePage::OnJobFinished(success);
    // Done whatever success says, so a search that was cut short still offers the candidates in
    // the lists.
    directoryChoices.BuildFromCandidates();
    LoadControls();
    directoryChoices.SayWhatIsMissing();
}

PageAnswer CSearchPage::OnNext() {
    SaveControls();
    return directoryChoices.CheckInto(frame.job());
}

void CSearchPage::ChooseEudoraDirectory() {
    // LoadControls below refills all three boxes, so a selection not saved first would be lost in
    // each. The saved one also gives the file dialog its start directory.
    SaveControls();
    const std::optional<std::string> file =
        ChooseFile(core::TextId::kMailboxFilter, core::LoadText(core::TextId::kMailboxPattern),
                   directoryChoices.eudoraDirectories.Selected());
    // No file chosen: the lists and boxes stay as they are.
    if (!file)
        return;
    directoryChoices.AddChosenMailbox(*file);
    LoadControls();
}

void CSearchPage::ChooseInstallation() {
    SaveControls();
    const std::optional<std::string> file =
        ChooseFile(core::TextId::kExecutableFilter, core::Texts().suiteProgramFile,
                   directoryChoices.installDirectories.Selected());
    if (!file)
        return;
    directoryChoices.AddChosenProgram(*file);
    LoadControls();
}

std::optional<std::string> CSearchPage::ChooseFile(uint16_t filterText,
                                                   const std::string& initialName,
                                                   const std::string& startDirectory) {
    return ChooseOpenFile(this, filterText, initialName, startDirectory);
}

}  // namespace wizard
