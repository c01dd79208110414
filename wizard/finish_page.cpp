#include "wizard/finish_page.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "core/import_job.h"
#include "core/messages.h"
#include "core/path_utils.h"
#include "core/resources.h"
#include "core/run_report.h"
#include "core/text_ids.h"
#include "platform/drive_map.h"
#include "platform/message_box.h"
#include "verify/proof_text.h"
#include "wizard/ansi_text.h"
#include "wizard/dialog_builder.h"
#include "wizard/engine_hooks.h"
#include "wizard/wizard_frame.h"

namespace wizard {
namespace {

constexpr uint16_t kProfileLine = 1025;
constexpr uint16_t kMailboxLine = 1026;
constexpr uint16_t kFinalLine = 1027;
constexpr uint16_t kAddressBookLine = 1028;
constexpr int kButtonGap = 6;  // pixels between and above the page's buttons
constexpr QSize kProofWindowSize(560, 360);
constexpr char kOpener[] = "xdg-open";
constexpr char kSkippedHeading[] =
    "These items were not imported because their target already existed and was skipped:";

// The proof's lines, read-only, with OK.
void ShowProofWindow(const std::string& text, QWidget* owner) {
    QDialog window(owner);
    window.setWindowTitle(ToQString(std::string(core::kApplicationName)));
    auto* layout = new QVBoxLayout(&window);
    auto* lines = new QPlainTextEdit(QString::fromStdString(text), &window);
    lines->setReadOnly(true);
    lines->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(lines);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    layout->addWidget(buttons);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    window.resize(kProofWindowSize);
    window.exec();
}

}  // namespace

FinishLines FinishLinesOf(const core::ImportJob& job) {
    FinishLines lines;
    lines.profile = core::FormatText(core::TextId::kImportedIntoProfile, job.profileName);
    lines.mailboxes = job.folderName.empty()
                          ? core::LoadText(core::TextId::kNoMailboxesImported)
                          : core::FormatText(core::TextId::kMailboxesImportedInto, job.folderName);
    lines.addressBooks = job.addressBooksDone
                             ? '"' + job.addressBookDir + '"'
                             : core::LoadText(core::TextId::kNoAddressBooksConverted);
    return lines;
}

std::string SkippedItemsText(const core::RunReport& report) {
    std::string lines;
    for (const core::MailboxReport& box : report.mailboxes) {
        if (box.action == core::TargetAction::skipped)
            lines += "  Mailbox " + box.name + " (" + box.target + ")\r\n";
    }
    for (const core::AddressBookReport& book : report.addressBooks) {
        if (book.action == core::TargetAction::skipped)
            lines += "  Address book " + book.target + "\r\n";
    }
    if (lines.empty())
        return lines;
    return std::string(kSkippedHeading) + "\r\n" + lines;
}

CFinishPage::CFinishPage(WizardFrame& owner)
    : CBasePage(owner, PageId::done, core::DialogId::kFinishPage),
      finalLine(core::LoadText(core::TextId::kOriginalsUnchanged)) {
    fontControlIds = {kProfileLine, kMailboxLine, 1006, kAddressBookLine, 1007, kFinalLine};
    visible = enabled = Button::kBack | Button::kFinished;
    CreateButtons();
}

// In a row below the last line; the page grows to hold them.
void CFinishPage::CreateButtons() {
    const QWidget* last = FindControl(*this, kFinalLine);
    if (last == nullptr)
        return;
    verifyPush = new QPushButton(ToQString(core::LoadText(core::TextId::kVerifyButton)), this);
    openFolderPush =
        new QPushButton(ToQString(core::LoadText(core::TextId::kOpenFolderButton)), this);
    int left = last->x();
    const int top = last->geometry().bottom() + kButtonGap;
    for (QPushButton* push : {verifyPush, openFolderPush}) {
        const QSize size = push->sizeHint();
        push->setGeometry(left, top, size.width(), size.height());
        push->setAutoDefault(false);
        left += size.width() + kButtonGap;
        setFixedHeight(std::max(height(), push->geometry().bottom() + 1));
    }
    connect(verifyPush, &QPushButton::clicked, this, [this] { Verify(); });
    connect(openFolderPush, &QPushButton::clicked, this, [this] { OpenFolder(); });
}

// The proof runs under the progress window, as the imports do; a proof that
// is stopped shows nothing.
void CFinishPage::Verify() {
    const core::ImportJob& job = frame.job();
    proof.reset();
    proofTask = verify::StartProof(
        verify::RequestOfReport(frame.report(), job.eudoraDir, frame.modernCounts() != nullptr));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const JobStart start = frame.StartJob(*proofTask, core::TextId::kProvingImport);
    QApplication::restoreOverrideCursor();
    if (start == JobStart::finished)
        EndProof();
    else if (start == JobStart::failed)
        proofTask.reset();
}

void CFinishPage::OnJobFinished(bool success) {
    CBasePage::OnJobFinished(success);
    if (success)
        EndProof();
    else
        proofTask.reset();
}

void CFinishPage::EndProof() {
    if (!proofTask)
        return;
    proof = proofTask->TakeOutcome();
    proofTask.reset();
    ShowProofWindow(verify::ProofText(*proof), this);
}

std::string CFinishPage::MailFolderHostPath() const {
    const core::ImportJob& job = frame.job();
    std::string folder = job.mailDirectory;
    if (!job.folderName.empty())
        core::AppendPathComponent(folder, job.folderName + core::Texts().sbdExtension);
    return platform::HostPathOf(folder);
}

// The path is the opener's one argument, never part of a shell command.
bool CFinishPage::OpenFolder() {
    const std::string path = MailFolderHostPath();
    if (QProcess::startDetached(QString::fromLatin1(kOpener), {QString::fromStdString(path)}))
        return true;
    platform::PresentMessage(core::kApplicationName,
                             core::FormatText(core::TextId::kFolderNotShown, path));
    return false;
}

void CFinishPage::OnEnterPage(PageId from) {
    CBasePage::OnEnterPage(from);
    lines = FinishLinesOf(frame.job());
    LoadControls();
    const std::string skipped = SkippedItemsText(frame.report());
    if (!skipped.empty())
        platform::PresentMessage(core::kApplicationName, skipped);
}

void CFinishPage::LoadControls() {
    const std::pair<uint16_t, const std::string*> shown[] = {
        {kProfileLine, &lines.profile},
        {kMailboxLine, &lines.mailboxes},
        {kFinalLine, &finalLine},
        {kAddressBookLine, &lines.addressBooks},
    };
    for (const auto& [controlId, text] : shown) {
        if (auto* label = FindControl<QLabel>(*this, controlId)) {
            label->setText(ToQString(*text));
            FitWrappedText(*label);
        }
    }
}

std::string CFinishPage::shownText(uint16_t controlId) const {
    const auto* label = FindControl<QLabel>(*this, controlId);
    if (label == nullptr)
        return {};
    const std::optional<std::string> ansi = ToAnsi(label->text());
    return ansi ? *ansi : label->text().toStdString();
}

}  // namespace wizard
