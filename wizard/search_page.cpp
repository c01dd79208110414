#include "wizard/search_page.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>

#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/dos_path.h"
#include "wizard/ansi_text.h"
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

// Where a file dialog opens: the host directory of the DOS directory given,
// else that of drive C:, else the current directory.
QString HostDirectoryOf(const std::string& dosDirectory) {
    for (const std::string& candidate : {dosDirectory, std::string("C:\\")}) {
        std::string host;
        if (candidate.empty())
            continue;
        if (platform::ResolveDosPath(platform::CurrentDriveMap(), candidate, host) ==
                platform::FsResult::ok &&
            QFileInfo(QFile::decodeName(host.c_str())).isDir()) {
            return QFile::decodeName(host.c_str());
        }
    }
    return QString();
}

void ConnectClick(QWidget* button, QObject* receiver, std::function<void()> action) {
    if (auto* push = qobject_cast<QPushButton*>(button))
        QObject::connect(push, &QPushButton::clicked, receiver, std::move(action));
}

}  // namespace

QString ToQtFileFilter(std::string_view windowsFilter) {
    QStringList filters;
    while (!windowsFilter.empty()) {
        const size_t nameEnd = windowsFilter.find('|');
        if (nameEnd == std::string_view::npos || nameEnd == 0)
            break;
        const std::string_view name = windowsFilter.substr(0, nameEnd);
        std::string_view rest = windowsFilter.substr(nameEnd + 1);
        const size_t patternEnd = rest.find('|');
        const std::string_view pattern = rest.substr(0, patternEnd);
        QString patterns = ToQString(pattern);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString filter = ToQString(name);
        if (!filter.endsWith(QLatin1Char('(') + patterns + QLatin1Char(')')))
            filter += QStringLiteral(" (") + patterns + QLatin1Char(')');
        filters << filter;
        windowsFilter =
            patternEnd == std::string_view::npos ? std::string_view() : rest.substr(patternEnd + 1);
    }
    return filters.join(QStringLiteral(";;"));
}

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
    box->clear();
    for (const std::string& entry : list.entries)
        box->addItem(ToQString(entry));
    box->setCurrentIndex(list.selected);
}

void CSearchPage::LoadControls() {
    Fill(eudoraBox, directoryChoices.eudoraDirectories);
    Fill(installBox, directoryChoices.installDirectories);
    Fill(profileBox, directoryChoices.profiles);
}

void CSearchPage::SaveControls() {
    auto save = [](const QComboBox* box, ChoiceList& list) {
        list.selected = box != nullptr ? box->currentIndex() : -1;
    };
    save(eudoraBox, directoryChoices.eudoraDirectories);
    save(installBox, directoryChoices.installDirectories);
    save(profileBox, directoryChoices.profiles);
}

void CSearchPage::OnEnterPage(PageId from) {
    CBasePage::OnEnterPage(from);
    if (from != PageId::welcome)
        return;
    directoryChoices.eudoraCandidates.clear();
    directoryChoices.installCandidates.clear();
    SearchDialog::Start(frame, *this, directoryChoices.eudoraCandidates,
                        directoryChoices.installCandidates);
}

void CSearchPage::OnJobFinished(bool success) {
    CBasePage::OnJobFinished(success);
    directoryChoices.BuildFromCandidates();
    LoadControls();
}

PageAnswer CSearchPage::OnNext() {
    SaveControls();
    return directoryChoices.CheckInto(frame.job());
}

void CSearchPage::ChooseEudoraDirectory() {
    SaveControls();
    const std::optional<std::string> file =
        ChooseFile(core::TextId::kMailboxFilter, core::LoadText(core::TextId::kMailboxPattern),
                   directoryChoices.eudoraDirectories.Selected());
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
    QFileDialog dialog(this, QString(), HostDirectoryOf(startDirectory),
                       ToQtFileFilter(core::LoadText(filterText)));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.selectFile(ToQString(initialName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const std::string host = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
    return platform::AcceptPath(host);
}

}  // namespace wizard
