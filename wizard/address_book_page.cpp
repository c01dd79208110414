/*
 * Fills the book list from discovery, settles where the converted books go, and hands the ticked
 * files to a conversion task. Entering from the mailboxes page rebuilds both list and destination;
 * OnNext turns the rows back into file paths and starts the task through the frame. A conversion
 * ends inside OnNext, later through OnJobFinished, or through LetGoOfJob. These ways meet in
 * RecordConversion, which takes the outcome and drops the task, so one conversion is recorded
 * once.
 */
#include "wizard/address_book_page.h"

#include <QLineEdit>
#include <QPushButton>

#include "addressbook/address_book_run.h"
#include "addressbook/address_book_task.h"
#include "core/import_job.h"
#include "core/messages.h"
#include "core/path_utils.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "eudora/nickname_discovery.h"
#include "platform/drive_map.h"
#include "platform/message_box.h"
#include "wizard/ansi_text.h"
#include "wizard/check_list_box.h"
#include "wizard/dialog_builder.h"
#include "wizard/directory_chooser.h"
#include "wizard/file_dialogs.h"
#include "wizard/ui_palette.h"
#include "wizard/wizard_frame.h"

namespace wizard {
namespace {

constexpr uint16_t kDestinationEdit = 1019;
constexpr uint16_t kChooseButton = 1020;
constexpr uint16_t kListPlaceHolder = 1021;
constexpr int kBookListId = 130;
// Stands before each name in the list. FirstEntry returns it with the name, and SingleBookFileName
// drops it as leading white space.
constexpr char kTwoSpaces[] = "  ";

}  // namespace

CAddressBookPage::CAddressBookPage(WizardFrame& owner)
    : CBasePage(owner, PageId::addressBooks, core::DialogId::kAddressBookPage) {
    fontControlIds = {1006, 1007, kDestinationEdit, kChooseButton};
    // The base's default buttons and Skip.
    visible = enabled = Button::kNext | Button::kCancel | Button::kSkip | Button::kBack;
    list = CreateCheckList(kBookListId, kListPlaceHolder);
    if (QPushButton* choose = chooseButton())
        connect(choose, &QPushButton::clicked, this, &CAddressBookPage::Choose);
}

QLineEdit* CAddressBookPage::destinationEdit() const {
    return FindControl<QLineEdit>(*this, kDestinationEdit);
}

QPushButton* CAddressBookPage::chooseButton() const {
    return FindControl<QPushButton>(*this, kChooseButton);
}

void CAddressBookPage::LoadControls() {
    if (QLineEdit* edit = destinationEdit())
        edit->setText(ToQString(choice.destination));
}

// Counts rows, not ticks: three books with one ticked still go to a directory, unless the job asks
// for one file. The answer holds only once the list is filled.
bool CAddressBookPage::SingleBookMode() const {
    return list->count() == 1 || frame.job().oneAddressBook;
}

std::string CAddressBookPage::FirstEntry() const {
    return list->count() > 0 ? list->GetText(0) : std::string();
}

// Coming from any other page leaves the rows, their ticks and the destination as they were.
void CAddressBookPage::OnEnterPage(PageId from) {
    CBasePage::OnEnterPage(from);
    if (from != PageId::mailboxes)
        return;
    list->clear();
    catalogue.rootDir = frame.job().eudoraDir;
    reported = 0;
    // The catalogue may already hold failures from an earlier listing, so only those added by this
    // one are shown: with two before and three after, just index 2.
    const size_t failuresBefore = catalogue.searchFailures.size();
    eudora::ListNicknameFiles(catalogue, *this);
    for (size_t i = failuresBefore; i < catalogue.searchFailures.size(); ++i)
        core::ShowFailure(catalogue.searchFailures[i]);
    // Must follow the listing, because both SingleBookMode and FirstEntry read the filled list.
    choice.destination = DestinationOnEntry(
        choice, SingleBookMode(), platform::CurrentDriveMap().windowsDirectory(), FirstEntry());
    LoadControls();
}

QWidget* CAddressBookPage::FirstFocus() const {
    return list->count() > 0 ? list : nullptr;
}

// Each entry keeps the position discovery reported it at (discovery lists
// every file it reports, in order), so that its path is taken from there
// and never looked up by its display name.
void CAddressBookPage::OnNicknameFile(std::string_view displayName) {
    // Counted before the row is added: a file whose row could not be added still uses up its
    // position, and later rows keep matching theirs.
    const auto position = static_cast<uint32_t>(reported++);
    const int index = list->AddString(std::string(kTwoSpaces) + std::string(displayName));
    if (index < 0)
        return;
    list->SetItemData(index, position);
    list->Enable(index, true);
    list->SetCheck(index, CCheckListBox::kTicked);
}

void CAddressBookPage::Choose() {
    if (SingleBookMode())
        ChooseFile();
    else
        ChooseDirectory();
}

// Cancelling the dialog leaves both the destination and userChose untouched.
void CAddressBookPage::ChooseFile() {
    const std::optional<std::string> file =
        ChooseSaveFile(this, core::TextId::kAddressBookFilter, SingleBookFileName(FirstEntry()),
                       core::LoadText(core::TextId::kLdiExtension), choice.destination);
    if (!file)
        return;
    choice.destination = *file;
    choice.userChose = true;
    LoadControls();
}

void CAddressBookPage::ChooseDirectory() {
    DirectoriesDialog chooser(core::LoadText(core::TextId::kSaveAddressBooksIn), choice.destination,
                              this);
    // An accepted dialog without a path counts as a cancelled one.
    if (chooser.exec() != QDialog::Accepted || chooser.currentPath().empty())
        return;
    choice.destination = chooser.currentPath();
    // A directory destination ends with a backslash, which the chooser's path may lack.
    core::AddTrailingBackslash(choice.destination);
    choice.userChose = true;
    LoadControls();
}

// Builds the request from the ticked rows, marks the step done in the job, and starts the
// conversion. With nothing ticked the task still starts, with an empty file list.
PageAnswer CAddressBookPage::OnNext() {
    core::ImportJob& job = frame.job();
    addressbook::AddressBookRequest request;
    for (int i = 0; i < list->count(); ++i) {
        if (list->GetCheck(i) == CCheckListBox::kUnticked)
            continue;
        // The row's number leads to its path in the catalogue; a number beyond the catalogue's
        // list adds nothing.
        const size_t position = list->GetItemData(i);
        if (position < catalogue.nicknameFileList.Count())
            request.nicknameFiles.push_back(catalogue.nicknameFileList.ValueAt(position));
    }
    job.addressBookDir = choice.destination;
    job.addressBooksDone = true;
    frame.report().addressBooks.clear();
    // Until its end says otherwise: a signal may end the wizard meanwhile.
    frame.results().addressBooks = {ImportEnd::stopped, request.nicknameFiles.size()};
    request.eudoraDir = job.eudoraDir;
    request.destination = choice.destination;
    request.collision = core::CollisionAnswer::ask;
    request.prompter = frame.prompter();
    request.modern = frame.modernCounts() != nullptr;
    // The request is moved away here, so the number of chosen files had to be taken from it above.
    conversion = addressbook::StartAddressBookConversion(std::move(request));
    // A short conversion may be over when StartJob returns, and the page is left at once. While
    // one is running the page stays, and OnJobFinished goes forward later.
    switch (frame.StartJob(*conversion, core::TextId::kConvertingAddressBooks)) {
        case JobStart::failed:
            EndConversion(false);
            return kStay;
        case JobStart::finished:
            EndConversion(true);
            return kGoOn;
        case JobStart::running:
            break;
    }
    return kStay;
}

// What the conversion did goes to the frame's results, for the done page;
// the rest of its outcome is returned.
addressbook::AddressBookOutcome CAddressBookPage::RecordConversion(bool success) {
    // The outcome is taken before the task that holds it is destroyed. The book reports then move
    // into the frame's results, so callers read them there and use the returned outcome for its
    // failure.
    addressbook::AddressBookOutcome outcome = conversion->TakeOutcome();
    conversion.reset();
    ImportResults& results = frame.results();
    results.report.addressBooks = std::move(outcome.addressBooks);
    results.addressBooks.end = EndOf(success, outcome.failure.has_value());
    return outcome;
}

// Why the conversion stopped, or how far a stopped one came, to the user.
void CAddressBookPage::EndConversion(bool success) {
    // Nothing is left to report when the conversion has already been recorded and let go.
    if (!conversion)
        return;
    const addressbook::AddressBookOutcome outcome = RecordConversion(success);
    const ImportResults& results = frame.results();
    // A failure is shown in preference to the count of books written; an end that is neither
    // failed nor stopped shows nothing.
    if (outcome.failure)
        core::ShowFailure(*outcome.failure);
    else if (results.addressBooks.end == ImportEnd::stopped)
        platform::PresentMessage(
            core::kApplicationName,
            core::FormatText(
                core::TextId::kAddressBooksWrittenOf,
                WrittenOfChosen(AddressBooksWritten(results.report), results.addressBooks)));
}

// Records the conversion as unsuccessful and discards the returned outcome, so no message appears.
void CAddressBookPage::LetGoOfJob() {
    if (conversion)
        (void)RecordConversion(false);
}

// The results are recorded before the frame goes forward, since a later page shows them. After an
// unsuccessful end the user stays here.
void CAddressBookPage::OnJobFinished(bool success) {
    EndConversion(success);
    CBasePage::OnJobFinished(success);
    if (success)
        frame.GoForward(false);
}

}  // namespace wizard
