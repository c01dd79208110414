/*
 * Lets the user pick mailboxes, a folder name and the modern form, then runs the import. Entering
 * from the directories page scans the Eudora directory, and OnMailbox adds the rows. OnNext checks
 * the name, reads the rows back and calls StartImport. The import may end within StartJob or later
 * through OnJobFinished; both lead to EndImport, where RecordImport moves the outcome into the
 * frame's results. OnNext itself answers kStay, and OnJobFinished moves the wizard on after a
 * success.
 */
#include "wizard/mailbox_page.h"

#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>
#include <vector>

#include "core/folder_name.h"
#include "core/import_job.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "eudora/eudora_settings.h"
#include "mailbox/mailbox_import.h"
#include "mailbox/mailbox_import_task.h"
#include "platform/message_box.h"
#include "wizard/ansi_text.h"
#include "wizard/check_list_box.h"
#include "wizard/dialog_builder.h"
#include "wizard/mailbox_tree.h"
#include "wizard/ui_palette.h"
#include "wizard/wizard_frame.h"

namespace wizard {
namespace {

constexpr uint16_t kListPlaceHolder = 1016;
constexpr uint16_t kFolderNameEdit = 1015;
constexpr uint16_t kFolderNamePrompt = 1007;
constexpr int kBelowFieldGap = 4;  // pixels between the name field and the choice below
constexpr int kMailboxListId = 129;

}  // namespace

CMailboxPage::CMailboxPage(WizardFrame& owner)
    : CBasePage(owner, PageId::mailboxes, core::DialogId::kMailboxPage),
      folderName(core::LoadText(core::TextId::kEudora)) {
    fontControlIds = {1006, 1007, kFolderNameEdit};
    visible = enabled = Button::kNext | Button::kCancel | Button::kSkip | Button::kBack;
    list = CreateCheckList(kMailboxListId, kListPlaceHolder);
    CreateModernFormBox();
}

// Below the name field, as wide as its prompt; the page grows to hold it.
void CMailboxPage::CreateModernFormBox() {
    const QWidget* prompt = FindControl(*this, kFolderNamePrompt);
    const QLineEdit* edit = folderEdit();
    // Without both controls there is no box, and modernBox stays null, which OnEnterPage allows
    // for.
    if (prompt == nullptr || edit == nullptr)
        return;
    modernBox = new QCheckBox(ToQString(core::LoadText(core::TextId::kModernFormChoice)), this);
    // Takes the larger of each pair so that the label is not cut: a prompt 200 wide and a size
    // hint of 240 give 240.
    const QRect box(prompt->x(), edit->geometry().bottom() + kBelowFieldGap,
                    std::max(prompt->width(), modernBox->sizeHint().width()),
                    std::max(edit->height(), modernBox->sizeHint().height()));
    modernBox->setGeometry(box);
    // This also fires when OnEnterPage changes the box, and then hands the frame the choice it
    // already holds.
    connect(modernBox, &QCheckBox::toggled, this,
            [this](bool modern) { frame.ChooseModernForm(modern); });
    setFixedHeight(std::max(height(), box.bottom() + 1));
}

QLineEdit* CMailboxPage::folderEdit() const {
    return FindControl<QLineEdit>(*this, kFolderNameEdit);
}

void CMailboxPage::LoadControls() {
    if (QLineEdit* edit = folderEdit())
        edit->setText(ToQString(folderName));
}

std::string CMailboxPage::TypedFolderName() const {
    const QLineEdit* edit = folderEdit();
    if (edit == nullptr)
        return folderName;
    // Text that ToAnsi cannot convert is kept as UTF-8 rather than lost.
    const std::optional<std::string> ansi = ToAnsi(edit->text());
    return ansi ? *ansi : edit->text().toStdString();
}

void CMailboxPage::OnEnterPage(PageId from) {
    CBasePage::OnEnterPage(from);
    if (modernBox != nullptr)
        modernBox->setChecked(frame.modernCounts() != nullptr);
    // Entered from elsewhere, as when coming back, the page keeps its list and the user's ticks.
    if (from != PageId::directories)
        return;
    core::ImportJob& job = frame.job();
    job.folderName.clear();
    list->clear();
    catalogue.rootDir = job.eudoraDir;
    catalogue.ClearCatalogue();
    // The counter must restart with the emptied catalogue and before the scan, which reports to
    // OnMailbox.
    reported = 0;
    catalogue.ScanMailboxes(*this);
    for (const core::Failure& failure : catalogue.searchFailures)
        core::ShowFailure(failure);
}

// Each entry keeps the catalogue position it was reported at (the catalogue
// lists every name it reports, in order), so that its path is taken from
// there and never looked up by a name.
void CMailboxPage::OnMailbox(std::string_view name) {
    // The counter moves on even if the list refuses the row: when position 2 is not added, the
    // next name still gets 3.
    const MailboxEntry entry = EntryForMailbox(name, reported++);
    const int index = list->AddString(entry.text);
    if (index < 0)
        return;
    list->SetItemData(index, static_cast<uint32_t>(entry.cataloguePosition));
    list->SetCheck(index, entry.checked ? CCheckListBox::kTicked : CCheckListBox::kUnticked);
    // A folder's row is disabled, and OnNext reads that state back as the folder flag.
    list->Enable(index, !entry.folder);
}

QWidget* CMailboxPage::FirstFocus() const {
    return list->count() > 0 ? list : nullptr;
}

// The warning, then the field's whole text selected for typing over.
void CMailboxPage::WarnAboutFolderName(std::string_view warning) {
    platform::PresentWarning(core::kApplicationName, warning);
    if (QLineEdit* edit = folderEdit()) {
        edit->setFocus();
        edit->selectAll();
    }
}

PageAnswer CMailboxPage::OnNext() {
    const QString typed = folderEdit() != nullptr ? folderEdit()->text() : QString();
    // Kept even if a check below refuses it, so LoadControls puts back what the user typed.
    folderName = TypedFolderName();
    // Measured on the typed text, not on the converted bytes, since the UTF-8 fallback can take
    // several bytes for a character.
    if (typed.size() > static_cast<qsizetype>(kMaxFolderNameLength)) {
        WarnAboutFolderName(core::LoadText(core::TextId::kFolderNameTooLong));
        return kStay;
    }
    if (folderName.empty()) {
        core::ShowMessageId(core::TextId::kEnterFolderName);
        return kStay;
    }
    // The command line's rule, so that both make the same folders.
    if (const core::FolderNameProblem problem = core::CheckFolderName(folderName);
        problem != core::FolderNameProblem::none) {
        WarnAboutFolderName(core::FormatText(core::TextId::kFolderNameRefused, folderName,
                                             core::FolderNameProblemText(problem)));
        return kStay;
    }
    std::vector<MailboxEntry> entries;
    for (int i = 0; i < list->count(); ++i) {
        MailboxEntry entry;
        entry.text = list->GetText(i);
        entry.folder = !list->IsEnabled(i);
        // Any state other than unticked counts as chosen.
        entry.checked = list->GetCheck(i) != CCheckListBox::kUnticked;
        entry.cataloguePosition = list->GetItemData(i);
        entries.push_back(std::move(entry));
    }
    core::StringPairList mailboxes;
    CollectMailboxes(entries, catalogue.mailboxList, mailboxes);
    frame.job().folderName = folderName;
    StartImport(std::move(mailboxes));
    return kStay;
}

// Each run starts by asking about existing mailboxes.
void CMailboxPage::StartImport(core::StringPairList mailboxes) {
    core::ImportJob& job = frame.job();
    mailbox::MailboxImportRequest request;
    request.eudoraDir = job.eudoraDir;
    request.mailDirectory = job.mailDirectory;
    request.folderName = job.folderName;
    request.mailboxes = std::move(mailboxes);
    request.collision = core::CollisionAnswer::ask;
    request.prompter = frame.prompter();
    // Drops the items of an earlier run, so that they are not taken for this one's.
    frame.report().mailboxes.clear();
    // Until its end says otherwise: a signal may end the wizard meanwhile.
    frame.results().mailboxes = {ImportEnd::stopped, request.mailboxes.Count()};
    request.modern = frame.modernCounts() != nullptr;
    request.jobs = frame.jobs();
    if (request.modern) {
        // A failure here is shown, but the import still goes ahead.
        if (const std::optional<core::Failure> failure =
                eudora::ReadLabelNames(job.eudoraDir, request.labelNames))
            core::ShowFailure(*failure);
    }
    // The request is moved away here, so the number of chosen mailboxes had to be taken from it
    // earlier.
    importTask = mailbox::StartMailboxImport(std::move(request));
    // The task's folder name replaces the typed one, and the done page names the folder from the
    // job.
    job.folderName = importTask->outcome().folderName;
    // A running import is ended later by OnJobFinished. With other answers it ends here, and only
    // finished counts as success.
    if (const JobStart start = frame.StartJob(*importTask, core::TextId::kImportingMailboxes);
        start != JobStart::running)
        EndImport(start == JobStart::finished);
}

// What the import did goes to the frame's results, for the done page; the
// rest of its outcome is returned.
mailbox::MailboxImportOutcome CMailboxPage::RecordImport(bool success) {
    mailbox::MailboxImportOutcome outcome = importTask->TakeOutcome();
    importTask.reset();
    ImportResults& results = frame.results();
    results.report.mailboxes = std::move(outcome.mailboxes);
    // Only the end is set; the number chosen stays as StartImport recorded it.
    results.mailboxes.end = EndOf(success, outcome.failure.has_value());
    // Cleared first, so that a run without the modern form leaves no counts from an earlier one.
    results.modern.reset();
    if (mailbox::ModernCounts* counts = frame.modernCounts()) {
        *counts = outcome.modern;
        results.modern = outcome.modern;
    }
    return outcome;
}

// Why the import stopped, or how far a stopped import came, to the user.
void CMailboxPage::EndImport(bool success) {
    // Once recorded, the task is gone, so a second call shows no message again.
    if (!importTask)
        return;
    const mailbox::MailboxImportOutcome outcome = RecordImport(success);
    // Undone appends are told whatever the end was, even a success.
    for (const std::string& undone : outcome.appendsUndone)
        core::ShowMessage(core::TextId::kInterruptedAppendUndone, undone);
    const ImportResults& results = frame.results();
    // A failure is shown in place of the stop message; a finished import shows neither.
    if (outcome.failure)
        core::ShowFailure(*outcome.failure);
    else if (results.mailboxes.end == ImportEnd::stopped)
        platform::PresentMessage(
            core::kApplicationName,
            core::FormatText(core::TextId::kMailboxesWrittenOf,
                             WrittenOfChosen(MailboxesWritten(results.report), results.mailboxes)));
}

// Records the outcome without showing a message. Passing false makes the end stopped, or failed if
// the outcome holds a failure, and what was written still reaches the results.
void CMailboxPage::LetGoOfJob() {
    if (importTask)
        (void)RecordImport(false);
}

void CMailboxPage::OnJobFinished(bool success) {
    // The results must be recorded before GoForward, because later pages read them.
    EndImport(success);
    CBasePage::OnJobFinished(success);
    if (success)
        frame.GoForward(false);
}

}  // namespace wizard
