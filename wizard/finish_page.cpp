/*
 * Words the results of the imports for the wizard's last page and offers three buttons over them.
 * Entering the page turns the frame's job and results into lines that LoadControls puts into
 * labels, while Details composes its longer text at each click. The page's lines and the
 * skipped-items message are in the program's bytes; the Details text is UTF-8, so its pieces pass
 * through Shown. The proof is the one long job here: Verify creates the task, the frame runs it,
 * and EndProof takes the outcome, whether the task ended within StartJob or later through
 * OnJobFinished.
 */
#include "wizard/finish_page.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "core/import_job.h"
#include "core/messages.h"
#include "core/path_utils.h"
#include "core/resources.h"
#include "core/run_report.h"
#include "core/text_ids.h"
#include "platform/code_page.h"
#include "platform/drive_map.h"
#include "platform/message_box.h"
#include "verify/proof_text.h"
#include "wizard/ansi_text.h"
#include "wizard/dialog_builder.h"
#include "wizard/engine_hooks.h"
#include "wizard/wizard_frame.h"

namespace wizard {
namespace {

// Ids of the labels that LoadControls fills; the button row is also set out from kFinalLine.
constexpr uint16_t kProfileLine = 1025;
constexpr uint16_t kMailboxLine = 1026;
constexpr uint16_t kFinalLine = 1027;
constexpr uint16_t kAddressBookLine = 1028;
constexpr int kButtonGap = 6;  // pixels between and above the page's buttons
constexpr QSize kLinesWindowSize(560, 360);
constexpr char kOpener[] = "xdg-open";

// A button as wide as its text and the style's margins, no wider.
int TextWidth(const QPushButton& push) {
    const QStyle& style = *push.style();
    // Margin and frame are counted once for each side: a margin of 4 and a frame of 2 add 12
    // pixels to the width of the text.
    const int margins = 2 * (style.pixelMetric(QStyle::PM_ButtonMargin) +
                             style.pixelMetric(QStyle::PM_DefaultFrameWidth));
    return push.fontMetrics().horizontalAdvance(push.text()) + margins;
}

// Lines of UTF-8 text, read-only, with OK.
void ShowLinesWindow(const std::string& text, QWidget* owner) {
    // The window lives on the stack and owns the layout and widgets made with new below, so they
    // go with it once exec returns.
    QDialog window(owner);
    window.setWindowTitle(ToQString(std::string(core::kApplicationName)));
    auto* layout = new QVBoxLayout(&window);
    auto* lines = new QPlainTextEdit(QString::fromStdString(text), &window);
    lines->setReadOnly(true);
    // Unwrapped, a long path stays on one line and the window scrolls sideways.
    lines->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(lines);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    layout->addWidget(buttons);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    window.resize(kLinesWindowSize);
    window.exec();
}

// An import that never ran is not cut short, so leaving one out keeps the profile line in its full
// form.
bool AnyCutShort(const ImportResults& results) {
    return CutShort(results.mailboxes) || CutShort(results.addressBooks) ||
           CutShort(results.settings);
}

// A string-table text filled with names and paths, for a window that shows
// UTF-8: valid UTF-8 stays, program bytes are read as Windows-1252.
std::string Shown(const std::string& text) {
    return platform::ForDisplay(text);
}

// "      in C:\P\In (/srv/c/P/In)": where an item of Details is.
void AddPlace(std::string& text, const std::string& dosPath) {
    text +=
        Shown(core::FormatText(core::TextId::kDetailsPlace, platform::DosAndHostPath(dosPath))) +
        "\n";
}

// An item of Details, its count first, then the lines that tell more of it,
// then where it is.
void AddItem(std::string& text, uint16_t textId, const std::string& name, const std::string& count,
             const std::string& more, const std::string& dosPath) {
    // The extra text goes in as it is: it is empty or made of whole lines with their own line
    // ends, so the place begins a new line.
    text += Shown(core::FormatText(textId, name, count)) + "\n" + more;
    AddPlace(text, dosPath);
}

// Adds no line end, so that MarksLine can nest the result in a longer text while CountLine closes
// it as a line.
std::string Counted(uint16_t textId, uint32_t count) {
    return core::FormatText(textId, std::to_string(count));
}

// The line of a count that is told only when there is one.
std::string CountLine(uint16_t textId, uint32_t count) {
    return count == 0 ? "" : Counted(textId, count) + "\n";
}

// The modern form's marks taken from the table of contents, all three
// counts told even when naught, as the summary tells them.
std::string MarksLine(const std::optional<core::MarkCounts>& marks) {
    if (!marks)
        return "";
    // kDetailsListed joins two texts, so three counts take two steps: status with priority first,
    // then that pair with the label count.
    const std::string statusAndPriority = core::FormatText(
        core::TextId::kDetailsListed, Counted(core::TextId::kDetailsWithStatus, marks->status),
        Counted(core::TextId::kDetailsWithPriority, marks->priority));
    return core::FormatText(
               core::TextId::kDetailsFromTable,
               core::FormatText(core::TextId::kDetailsListed, statusAndPriority,
                                Counted(core::TextId::kDetailsWithLabel, marks->label))) +
           "\n";
}

// The heading of a part of Details: how many of those chosen were written,
// or (false) that its import never ran.
bool AddHeading(std::string& text, const ImportResult& result, uint16_t notRunId,
                uint16_t headingId, size_t written) {
    // Only notRun ends the part here. A stopped or failed import still gets its heading, since it
    // may have written some of its items.
    if (result.end == ImportEnd::notRun) {
        text += Shown(core::LoadText(notRunId)) + "\n";
        return false;
    }
    text += Shown(core::FormatText(headingId, WrittenOfChosen(written, result))) + "\n";
    return true;
}

// The heading and the list both go by Written, so with 2 of 5 mailboxes written the heading counts
// 2 and two items follow.
void AddMailboxDetails(std::string& text, const ImportResults& results) {
    const core::RunReport& report = results.report;
    if (!AddHeading(text, results.mailboxes, core::TextId::kNoMailboxesImported,
                    core::TextId::kDetailsMailboxes, MailboxesWritten(report)))
        return;
    for (const core::MailboxReport& box : report.mailboxes) {
        if (!Written(box.action))
            continue;
        AddItem(text, core::TextId::kDetailsMailbox, platform::ForDisplayOnOneLine(box.name),
                std::to_string(box.messages), MarksLine(box.marks), box.target);
    }
}

void AddAddressBookDetails(std::string& text, const ImportResults& results) {
    const core::RunReport& report = results.report;
    if (!AddHeading(text, results.addressBooks, core::TextId::kNoAddressBooksConverted,
                    core::TextId::kDetailsAddressBooks, AddressBooksWritten(report)))
        return;
    for (const core::AddressBookReport& book : report.addressBooks) {
        if (!Written(book.action))
            continue;
        // The book goes by the file name of its target. Its extra counts take a line each only
        // when above zero: 2 groups left out and 0 merged entries give one extra line.
        AddItem(text, core::TextId::kDetailsAddressBook,
                platform::ForDisplayOnOneLine(core::FileNameOf(book.target, false)),
                std::to_string(book.entries),
                CountLine(core::TextId::kDetailsGroupsLeftOut, book.groupsWithoutMembers) +
                    CountLine(core::TextId::kDetailsEntriesMerged, book.mergedEntries),
                book.target);
    }
}

void AddSettingsDetails(std::string& text, const core::SettingsReport& settings) {
    // Unlike the other parts, this one does not look at how the import ended: the written flag
    // alone chooses between a single line and the full account.
    if (!settings.written) {
        text += Shown(core::LoadText(core::TextId::kNoSettingsWritten)) + "\n";
        return;
    }
    text += Shown(core::FormatText(core::TextId::kDetailsSettings,
                                   std::to_string(settings.lines.size()))) +
            "\n";
    AddPlace(text, settings.prefsPath);
    // The backup is told twice, by its file name in the sentence and by its full path on the line
    // below.
    text += Shown(core::FormatText(
                core::TextId::kDetailsPrefsBackup,
                platform::ForDisplayOnOneLine(core::FileNameOf(settings.backupPath, false)))) +
            "\n";
    AddPlace(text, settings.backupPath);
}

}  // namespace

// The mailbox and address book lines are chosen in the same order: nothing written, then cut
// short, then the full form. An import stopped before its first mailbox therefore reads as none
// imported, not as 0 of 300.
FinishLines FinishLinesOf(const core::ImportJob& job, const ImportResults& results) {
    FinishLines lines;
    lines.profile = core::FormatText(AnyCutShort(results) ? core::TextId::kPartImportedIntoProfile
                                                          : core::TextId::kImportedIntoProfile,
                                     job.profileName);
    const size_t mailboxes = MailboxesWritten(results.report);
    // An empty folder name counts as no import even if the report still lists mailboxes, because
    // the mailbox page clears the name when it is entered from the directories page.
    if (job.folderName.empty() || mailboxes == 0)
        lines.mailboxes = core::LoadText(core::TextId::kNoMailboxesImported);
    else if (CutShort(results.mailboxes))
        lines.mailboxes =
            core::FormatText(core::TextId::kSomeMailboxesImportedInto,
                             WrittenOfChosen(mailboxes, results.mailboxes), job.folderName);
    else
        lines.mailboxes = core::FormatText(core::TextId::kMailboxesImportedInto, job.folderName);
    const size_t books = AddressBooksWritten(results.report);
    // The directory is named only when the job is marked done and at least one book was written.
    // In the cut-short text below, the directory comes first and the count second, the other way
    // round from the mailbox line.
    if (!job.addressBooksDone || books == 0)
        lines.addressBooks = core::LoadText(core::TextId::kNoAddressBooksConverted);
    else if (CutShort(results.addressBooks))
        lines.addressBooks = core::FormatText(core::TextId::kSomeAddressBooksIn, job.addressBookDir,
                                              WrittenOfChosen(books, results.addressBooks));
    else
        lines.addressBooks = '"' + job.addressBookDir + '"';
    return lines;
}

// Each part adds at least one line, so an import that did not run is told instead of being left
// out.
std::string FinishDetailsText(const ImportResults& results) {
    std::string text;
    AddMailboxDetails(text, results);
    AddAddressBookDetails(text, results);
    AddSettingsDetails(text, results.report.settings);
    return text;
}

// Names only the targets marked skipped; those marked notWritten are passed over, although Written
// treats both alike.
std::string SkippedItemsText(const core::RunReport& report) {
    std::string lines;
    for (const core::MailboxReport& box : report.mailboxes) {
        if (box.action == core::TargetAction::skipped)
            lines += core::FormatText(core::TextId::kSkippedMailbox, box.name, box.target) + "\r\n";
    }
    for (const core::AddressBookReport& book : report.addressBooks) {
        if (book.action == core::TargetAction::skipped)
            lines += core::FormatText(core::TextId::kSkippedAddressBook, book.target) + "\r\n";
    }
    // The heading is added only when an item follows, so OnEnterPage can take an empty text to
    // mean that there is no message to show.
    if (lines.empty())
        return lines;
    return core::LoadText(core::TextId::kSkippedHeading) + "\r\n" + lines;
}

CFinishPage::CFinishPage(WizardFrame& owner)
    : CBasePage(owner, PageId::done, core::DialogId::kFinishPage),
      finalLine(core::LoadText(core::TextId::kOriginalsUnchanged)) {
    fontControlIds = {kProfileLine, kMailboxLine, 1006, kAddressBookLine, 1007, kFinalLine};
    visible = enabled = Button::kBack | Button::kFinished;
    // Needs the template's controls in place, because the row is measured against the final line's
    // label.
    CreateButtons();
}

// In a row below the last line; the page grows to hold them. Where the row
// would be wider than the line, each button is only as wide as its text.
void CFinishPage::CreateButtons() {
    const QWidget* last = FindControl(*this, kFinalLine);
    // Without the label there is no row, and the three button pointers stay null.
    if (last == nullptr)
        return;
    detailsPush = new QPushButton(ToQString(core::LoadText(core::TextId::kDetailsButton)), this);
    verifyPush = new QPushButton(ToQString(core::LoadText(core::TextId::kVerifyButton)), this);
    openFolderPush =
        new QPushButton(ToQString(core::LoadText(core::TextId::kOpenFolderButton)), this);
    const std::array<QPushButton*, 3> row = {detailsPush, verifyPush, openFolderPush};
    // Three buttons have two gaps, 12 pixels. With preferred widths of 80, 90 and 120 the row
    // comes to 302, which is too wide for a label of 280, so the narrow widths are used.
    int rowWidth = kButtonGap * static_cast<int>(row.size() - 1);
    for (const QPushButton* push : row)
        rowWidth += push->sizeHint().width();
    const bool narrow = rowWidth > last->width();
    int left = last->x();
    // In Qt, bottom() is the last pixel row inside the label: one at y 200 with height 20 ends at
    // 219, and the buttons start at 225.
    const int top = last->geometry().bottom() + kButtonGap;
    for (QPushButton* push : row) {
        const QSize size = push->sizeHint();
        const int width = narrow ? TextWidth(*push) : size.width();
        push->setGeometry(left, top, width, size.height());
        // Qt lets an auto-default button answer the Enter key in a dialog; these buttons give that
        // up.
        push->setAutoDefault(false);
        left += width + kButtonGap;
        // Adding 1 turns the last pixel row into a height, and the maximum keeps the page from
        // shrinking when it is already tall enough.
        setFixedHeight(std::max(height(), push->geometry().bottom() + 1));
    }
    connect(detailsPush, &QPushButton::clicked, this, [this] { ShowDetails(); });
    connect(verifyPush, &QPushButton::clicked, this, [this] { Verify(); });
    connect(openFolderPush, &QPushButton::clicked, this, [this] { OpenFolder(); });
}

void CFinishPage::ShowDetails() {
    ShowLinesWindow(FinishDetailsText(frame.results()), this);
}

// The proof runs under the progress window, as the imports do; a proof that
// is stopped shows nothing.
void CFinishPage::Verify() {
    const core::ImportJob& job = frame.job();
    // The earlier outcome goes first, so lastProof is empty after a proof that was stopped or
    // failed.
    proof.reset();
    // The page keeps the task as a member because it may still be running when StartJob returns.
    proofTask = verify::StartProof(
        verify::RequestOfReport(frame.report(), job.eudoraDir, frame.modernCounts() != nullptr));
    // Qt stacks override cursors, so this call must be matched by the restore below, whatever
    // StartJob answers.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const JobStart start = frame.StartJob(*proofTask, core::TextId::kProvingImport);
    QApplication::restoreOverrideCursor();
    // A proof that is still running matches neither branch: the task is kept until OnJobFinished
    // is called.
    if (start == JobStart::finished)
        EndProof();
    else if (start == JobStart::failed)
        proofTask.reset();
}

// Ends a proof that went on after StartJob returned. The base class is told first, because the
// proof's window holds this call up until the user closes it.
void CFinishPage::OnJobFinished(bool success) {
    CBasePage::OnJobFinished(success);
    if (success)
        EndProof();
    else
        proofTask.reset();
}

void CFinishPage::EndProof() {
    // The outcome can be taken only once: the task is gone afterwards, and a second call returns
    // here.
    if (!proofTask)
        return;
    // The task is released before the window opens, since the window runs an event loop of its own
    // and the page should hold no finished task meanwhile.
    proof = proofTask->TakeOutcome();
    proofTask.reset();
    ShowLinesWindow(verify::ProofText(*proof), this);
}

std::string CFinishPage::MailFolderHostPath() const {
    const core::ImportJob& job = frame.job();
    // The path is put together in DOS form, as the job keeps it, and turned into a host path only
    // at the end.
    std::string folder = job.mailDirectory;
    if (!job.folderName.empty())
        core::AppendPathComponent(folder, job.folderName + core::Texts().sbdExtension);
    return platform::HostPathOf(folder);
}

// The path is the opener's one argument, never part of a shell command.
bool CFinishPage::OpenFolder() {
    const std::string path = MailFolderHostPath();
    // True means only that the opener was started. It runs detached, so nothing here learns
    // whether a folder window appeared.
    if (QProcess::startDetached(QString::fromLatin1(kOpener), {QString::fromStdString(path)}))
        return true;
    platform::PresentMessage(core::kApplicationName,
                             core::FormatText(core::TextId::kFolderNotShown, path));
    return false;
}

void CFinishPage::OnEnterPage(PageId from) {
    CBasePage::OnEnterPage(from);
    // Must come before LoadControls, which points at the strings in this member.
    lines = FinishLinesOf(frame.job(), frame.results());
    LoadControls();
    // Named once: coming back to the page does not name them again.
    const std::string skipped = SkippedItemsText(frame.report());
    if (!skipped.empty() && skipped != skippedSaid)
        platform::PresentMessage(core::kApplicationName, skipped);
    // Stored even when empty, so items that are skipped again after a run without any are named
    // once more.
    skippedSaid = skipped;
}

void CFinishPage::LoadControls() {
    // Pointers to the page's own strings, not copies. A label that is not found is passed over
    // below.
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
    // The label holds Unicode, so its text is turned back into the program's bytes; one that
    // ToAnsi cannot convert is returned as UTF-8.
    const std::optional<std::string> ansi = ToAnsi(label->text());
    return ansi ? *ansi : label->text().toStdString();
}

}  // namespace wizard
