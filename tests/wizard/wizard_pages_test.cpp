/*
 * Drives the wizard's mailbox, address book, settings and done pages against a small Eudora tree
 * laid out on a temporary drive, and checks what they show, store and write. The fixture fills one
 * import job and builds one frame from it; a test enters a page with a given predecessor, presses
 * its controls and then looks at the job, the frame's results, the captured messages and the
 * drive. Dialogs block their caller, so the answer to one is scheduled on a timer before the call
 * that opens it. With engine hooks in place an import runs in idle slices and has to be pumped to
 * its end; without them Next returns when the work is done.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTimer>
#include <filesystem>

#include "core/folder_name.h"
#include "core/import_job.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/resource_store.h"
#include "platform/system.h"
#include "resources/program_resources.h"
#include "tests/support/captured_messages.h"
#include "tests/support/message_texts.h"
#include "tests/support/temp_drive.h"
#include "wizard/address_book_page.h"
#include "wizard/check_list_box.h"
#include "wizard/collision_dialogs.h"
#include "wizard/directory_chooser.h"
#include "wizard/engine_hooks.h"
#include "wizard/finish_page.h"
#include "wizard/idle_processing.h"
#include "wizard/mailbox_page.h"
#include "wizard/message_box_presenter.h"
#include "wizard/settings_page.h"
#include "wizard/ui_palette.h"
#include "wizard/wizard_frame.h"

namespace {

using wizard::PageId;

// The report of a mailbox of the folder Eudora in the profile P.
core::MailboxReport MailboxOf(const std::string& name, core::TargetAction action,
                              uint32_t messages) {
    // With the name In the target becomes C:\P\Mail\Eudora.sbd\In, which lies in the profile that
    // SetUp puts on the drive, so its host path can be computed too.
    core::MailboxReport box;
    box.name = name;
    box.target = "C:\\P\\Mail\\Eudora.sbd\\" + name;
    box.action = action;
    box.messages = messages;
    return box;
}

// The report of an address book written into C:\AddrBks.
core::AddressBookReport AddressBookOf(const std::string& name, uint32_t entries) {
    core::AddressBookReport book;
    book.target = "C:\\AddrBks\\" + name;
    book.entries = entries;
    return book;
}

// The members are destroyed in reverse order, so the frame goes before the palette, the idle
// queue, the job and the drive it was built on. Tests change the job after the frame exists and
// enter a page again to see the effect.
class WizardPagesTest : public ::testing::Test {
  protected:
    // Runs once before the first test. Resources are installed ahead of the texts, and without the
    // texts the expected strings the tests build from text ids could not be compared.
    static void SetUpTestSuite() {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
    }

    // Lays out two mailboxes: In at the top and Mail three folders down, under A, B and C, which
    // hold no mailbox of their own. The count of 2 in the import tests comes from these two.
    void SetUp() override {
        drive.Write("EUDORA/In.mbx", "");
        drive.Write("EUDORA/descmap.pce", "In,In.mbx,S,N\r\nA,A.fol,F,N\r\n");
        drive.Write("EUDORA/A.fol/descmap.pce", "B,B.fol,F,N\r\n");
        // C.fol gets no descmap.pce of its own, yet its Mail.mbx has to appear in the list.
        drive.Write("EUDORA/A.fol/B.fol/descmap.pce", "C,C.fol,F,N\r\n");
        drive.Write("EUDORA/A.fol/B.fol/C.fol/Mail.mbx", "");
        // One nickname file means one address book, which puts the address book page in its single
        // book mode until a test adds a second file.
        drive.Write("EUDORA/nndbase.txt", "alias ann ann@example.org\r\n");
        drive.Write("P/prefs.js", "user_pref(\"a\", 1);\r\n");
        drive.MakeDirectory("P/Mail");
        job.eudoraDir = "C:\\EUDORA\\";
        job.profileName = "Ann";
        job.profileDirectory = "C:\\P\\";
        job.mailDirectory = "C:\\P\\Mail\\";
        frame = std::make_unique<wizard::WizardFrame>(job, idle, palette);
        ASSERT_TRUE(frame->created());
    }

    // Next on the mailboxes page with the target of In there already, the
    // question about it answered so; the title of the question.
    std::string ImportAnsweringForIn(core::CollisionAnswer answer) {
        // The text is one an import would not write, so a caller can tell from it whether the file
        // was left alone.
        drive.Write("P/Mail/Eudora.sbd/In", "kept\r\n");
        // The hooks must outlive the run, which goes on in idle slices after OnNext has returned;
        // they go away when this method returns.
        const wizard::EngineHooks hooks(*frame);
        frame->show();
        auto& page = Enter<wizard::CMailboxPage>(PageId::mailboxes, PageId::directories);
        // The question comes from a later slice of the run: answer it when it is up.
        std::string asked;
        // A repeating timer rather than a single shot, since it isn't known at which tick the
        // question will be up. It keeps firing inside the dialog's own event loop, where the test
        // itself is blocked.
        QTimer answering;
        answering.setInterval(10);
        QObject::connect(&answering, &QTimer::timeout, [&asked, &answering, answer] {
            // The cast gives null both when no modal window is up and when it is of another kind;
            // the next tick then tries again.
            auto* question =
                qobject_cast<wizard::CollisionDialog*>(QApplication::activeModalWidget());
            if (question == nullptr)
                return;
            // Stopped before the click, so that one question is answered at most. The title is
            // also read first, while the dialog is certain to be open.
            answering.stop();
            asked = question->windowTitle().toStdString();
            question->ButtonFor(answer)->click();
        });
        answering.start();
        // Next stays on the page even when the import will succeed: the run itself moves the frame
        // on later, which is why callers look at currentPage afterwards.
        EXPECT_EQ(page.OnNext(), wizard::kStay);
        wizard::RunUntilIdle(idle, 10000);
        // Objects given to deleteLater wait for an event loop to take them; this deletes them now,
        // before the test looks at the frame. If no question came up, the returned title is empty
        // and the caller's comparison fails.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return asked;
    }

    // Shows a page and enters it as the wizard would. The page type must be the one that belongs
    // to the id, as the cast isn't checked. The predecessor matters: the address book page scans
    // again when entered from the mailboxes page but keeps its check marks when entered from the
    // settings page.
    template <class Page>
    Page& Enter(PageId id, PageId from) {
        auto* page = static_cast<Page*>(frame->page(id));
        frame->ShowPage(page);
        page->OnEnterPage(from);
        return *page;
    }

    testing_support::TempDrive drive;
    core::ImportJob job;
    wizard::IdleProcessing idle;
    wizard::UiPalette palette;
    std::unique_ptr<wizard::WizardFrame> frame;
    testing_support::CapturedMessages messages;
};

TEST_F(WizardPagesTest, MailboxListShowsTheTreeAndTheFolderNameIsChecked) {
    auto& page = Enter<wizard::CMailboxPage>(PageId::mailboxes, PageId::directories);
    wizard::CCheckListBox& list = *page.mailboxList();
    std::vector<std::string> texts;
    for (int i = 0; i < list.count(); ++i)
        texts.push_back(list.GetText(i));
    // The indent gives the depth: two spaces at the top level and four more for each folder above,
    // so Mail under A, B and C has 2 + 3 * 4 = 14.
    EXPECT_EQ(texts, (std::vector<std::string>{"  In", "  A", "      B", "          C",
                                               "              Mail"}));
    // Row 1 is the folder A, which can't be chosen and carries no mark; row 4 is the mailbox Mail,
    // checked from the start.
    EXPECT_FALSE(list.IsEnabled(1));
    EXPECT_EQ(list.GetCheck(1), 0);
    EXPECT_EQ(list.GetCheck(4), 1);

    // NINECHARS has nine characters and is refused, while EIGHTCHR further down has eight and
    // passes, so the two names stand on either side of the limit.
    const struct {
        const char* typed;
        PageId stays;
        std::string message;
    } cases[] = {
        {"NINECHARS", PageId::mailboxes,
         testing_support::MessageText(core::TextId::kFolderNameTooLong)},
        {"", PageId::mailboxes, testing_support::MessageText(core::TextId::kEnterFolderName)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.Clear();
        page.folderEdit()->setText(c.typed);
        EXPECT_EQ(page.OnNext(), wizard::kStay);
        EXPECT_EQ(messages.texts(), std::vector<std::string>{c.message});
        // A refused name must not reach the job, where later pages would take it for the folder of
        // the import.
        EXPECT_TRUE(job.folderName.empty());
    }
    // A name the command line refuses is refused here too, with its reason.
    for (const char* refused : {"a:b", "IN.sbd", " lead", "..", "tab\tin"}) {
        SCOPED_TRACE(refused);
        messages.Clear();
        page.folderEdit()->setText(refused);
        EXPECT_EQ(page.OnNext(), wizard::kStay);
        // Fatal on failure, since the first message is read by index below.
        ASSERT_EQ(messages.texts().size(), 1u);
        // The expected reason comes from the shared name check itself, so page and command line
        // can't drift apart in what they say. It must not be empty, or the message would refuse a
        // name without telling why.
        const std::string reason = core::FolderNameProblemText(core::CheckFolderName(refused));
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(messages.texts()[0],
                  core::FormatText(core::TextId::kFolderNameRefused, refused, reason));
        EXPECT_TRUE(job.folderName.empty());
        // The whole name is left selected, so that typing replaces it.
        EXPECT_EQ(page.folderEdit()->selectedText(), page.folderEdit()->text());
    }
    // Nothing checked: nothing runs, the page stays, but the folder is named.
    for (int i = 0; i < list.count(); ++i)
        list.SetCheck(i, 0);
    messages.Clear();
    page.folderEdit()->setText("EIGHTCHR");
    EXPECT_EQ(page.OnNext(), wizard::kStay);
    EXPECT_TRUE(messages.texts().empty());
    EXPECT_EQ(job.folderName, "EIGHTCHR");
    // With no mailbox chosen the name is stored in the job, but no directory is made for it.
    EXPECT_FALSE(drive.Exists("P/Mail/EIGHTCHR.sbd"));
}

// The over-long folder name is a warning, with the exclamation icon; the
// empty one a plain message.
TEST_F(WizardPagesTest, TooLongAFolderNameIsWarnedAboutWithItsIcon) {
    auto& page = Enter<wizard::CMailboxPage>(PageId::mailboxes, PageId::directories);
    wizard::MessageBoxPresenter boxes(frame.get());
    // The presenter is global and this one lives on the stack, so the earlier one is kept and put
    // back before the test ends.
    platform::MessagePresenter* before = platform::SetMessagePresenter(&boxes);
    const struct {
        const char* typed;
        QMessageBox::Icon icon;
    } cases[] = {{"NINECHARS", QMessageBox::Warning}, {"", QMessageBox::NoIcon}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        page.folderEdit()->setText(c.typed);
        // Starts as an icon neither case expects, so a box that didn't appear fails the comparison
        // below.
        QMessageBox::Icon shown = QMessageBox::Critical;
        // Queued before OnNext because the message box blocks inside it; the shot fires in the
        // box's own event loop, reads the icon and closes the box so that OnNext can return.
        QTimer::singleShot(0, [&shown] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = box->icon();
            box->accept();
        });
        EXPECT_EQ(page.OnNext(), wizard::kStay);
        EXPECT_EQ(shown, c.icon);
    }
    platform::SetMessagePresenter(before);
}

// With a single book the destination is a file, C:\Nickname.ldi; with two it is a directory,
// C:\AddrBks\. The page settles this anew when it is entered from the mailboxes page.
TEST_F(WizardPagesTest, OneAddressBookGoesToAFileNamedAfterIt) {
    auto& page = Enter<wizard::CAddressBookPage>(PageId::addressBooks, PageId::mailboxes);
    ASSERT_EQ(page.bookList()->count(), 1);
    EXPECT_EQ(page.bookList()->GetText(0), "  Nickname");
    EXPECT_TRUE(page.SingleBookMode());
    EXPECT_EQ(page.destinationEdit()->text().toStdString(), "C:\\Nickname.ldi");

    // A second nickname file appears while the page already exists, so entering it again must scan
    // the Eudora directory afresh.
    drive.Write("EUDORA/Nickname/Family.txt", "alias bob bob@example.org\r\n");
    Enter<wizard::CAddressBookPage>(PageId::addressBooks, PageId::mailboxes);
    EXPECT_FALSE(page.SingleBookMode());
    EXPECT_EQ(page.destination(), "C:\\AddrBks\\");
    // Back from the settings page changes nothing.
    page.bookList()->SetCheck(1, 0);
    Enter<wizard::CAddressBookPage>(PageId::addressBooks, PageId::settings);
    // Row 1 is Family. Had the page scanned again, its mark would be back and Family.ldi would be
    // written below.
    EXPECT_EQ(page.bookList()->GetCheck(1), 0);

    EXPECT_EQ(page.OnNext(), wizard::kGoOn);  // no progress window here: done at once
    EXPECT_TRUE(job.addressBooksDone);
    EXPECT_TRUE(drive.Exists("AddrBks/Nickname.ldi"));
    EXPECT_FALSE(drive.Exists("AddrBks/Family.ldi"));
}

// Goes through both forms of Choose: the directory chooser while there are two books, then the
// save dialog after one has been removed.
TEST_F(WizardPagesTest, ChooseOffersTheDirectoryChooserOrTheFileSaveDialog) {
    drive.Write("EUDORA/Nickname/Family.txt", "alias bob bob@example.org\r\n");
    drive.MakeDirectory("BOOKS");
    auto& page = Enter<wizard::CAddressBookPage>(PageId::addressBooks, PageId::mailboxes);
    ASSERT_EQ(page.destination(), "C:\\AddrBks\\");
    std::string openedAt;
    QTimer::singleShot(0, [&openedAt] {
        auto* chooser = qobject_cast<wizard::DirectoriesDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        openedAt = chooser->currentPath();  // C:\AddrBks\ does not exist yet
        // The row is found by its text, not by a fixed index, because the root also holds the
        // directories the fixture made. Double clicking acts on the current row and enters BOOKS
        // before the dialog is accepted.
        wizard::DirectoryListBox& list = *chooser->directoryList();
        for (int i = 0; i < list.count(); ++i) {
            if (list.lines().lines()[static_cast<size_t>(i)].text == "BOOKS")
                list.setCurrentRow(i);
        }
        chooser->OnDirectoryDoubleClicked();
        chooser->accept();
    });
    page.chooseButton()->click();
    // The suggested directory is missing, so the chooser falls back to its parent, C:\.
    EXPECT_EQ(openedAt, "C:\\");
    // The destination ends in a backslash, which marks it as a directory; a file destination such
    // as C:\Nickname.ldi has none.
    EXPECT_EQ(page.destination(), "C:\\BOOKS\\");
    EXPECT_EQ(page.destinationEdit()->text().toStdString(), "C:\\BOOKS\\");

    // One book left: the chosen directory does not fit, and Choose offers a file.
    std::filesystem::remove(drive.Host("EUDORA/Nickname/Family.txt"));
    Enter<wizard::CAddressBookPage>(PageId::addressBooks, PageId::mailboxes);
    EXPECT_EQ(page.destination(), "C:\\Nickname.ldi");
    QTimer::singleShot(0, [this] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        // The dialog works with host paths, so the page has to turn the chosen one back into
        // C:\BOOKS\Mine.ldi.
        dialog->selectFile(QString::fromStdString(drive.Host("BOOKS/Mine.ldi")));
        // QFileDialog makes accept protected; it is public in QDialog, hence the call through the
        // base class.
        static_cast<QDialog*>(dialog)->accept();
    });
    page.chooseButton()->click();
    EXPECT_EQ(page.destination(), "C:\\BOOKS\\Mine.ldi");
}

// Three rounds: no settings file, settings found but import left off, and import chosen. The
// backup prefs.old shows whether prefs.js was rewritten.
TEST_F(WizardPagesTest, SettingsAreShownAndImportedOnlyWhenChosen) {
    auto& page = Enter<wizard::CSettingsPage>(PageId::settings, PageId::addressBooks);
    EXPECT_EQ(page.settingsBox()->toPlainText().toStdString(),
              testing_support::MessageText(core::TextId::kNoEudoraSettings));
    EXPECT_FALSE(page.importButton()->isEnabled());
    EXPECT_TRUE(page.doNotImportButton()->isChecked());
    EXPECT_EQ(page.OnNext(), wizard::kGoOn);

    drive.Write("EUDORA/eudora.ini",
                "[Settings]\r\nPOPAccount=ann@pop.example.org\r\nSMTPServer=smtp.example.org\r\n");
    Enter<wizard::CSettingsPage>(PageId::settings, PageId::addressBooks);
    EXPECT_EQ(page.settingsText(),
              "Mail server user name: ann\r\nIncoming mail server: pop.example.org\r\n"
              "Outgoing mail (SMTP) server: smtp.example.org\r\n");
    EXPECT_TRUE(page.importButton()->isEnabled());
    // Finding settings makes the import possible but doesn't choose it; the user has to.
    EXPECT_TRUE(page.doNotImportButton()->isChecked());
    EXPECT_EQ(page.OnNext(), wizard::kGoOn);
    EXPECT_FALSE(drive.Exists("P/prefs.old"));

    page.importButton()->click();
    EXPECT_EQ(page.OnNext(), wizard::kGoOn);
    const std::string prefs = drive.Read("P/prefs.js");
    EXPECT_NE(prefs.find("smtp.example.org"), std::string::npos);
    EXPECT_NE(prefs.find("pop.example.org"), std::string::npos);
    // The preferences as they were before the change are kept beside the new ones.
    EXPECT_TRUE(drive.Exists("P/prefs.old"));
}

TEST_F(WizardPagesTest, ExistingMailboxIsAskedAboutAndASkipIsNamedAfterTheDonePage) {
    EXPECT_EQ(ImportAnsweringForIn(core::CollisionAnswer::skip), "Mailbox already exists");
    EXPECT_EQ(frame->currentPage()->pageId(), PageId::addressBooks);
    // In was skipped and keeps its text, while the run went on to write Mail, three folders down.
    EXPECT_EQ(drive.Read("P/Mail/Eudora.sbd/In"), "kept\r\n");
    EXPECT_TRUE(drive.Exists("P/Mail/Eudora.sbd/A.sbd/B.sbd/C.sbd/Mail"));

    messages.Clear();
    auto& done = Enter<wizard::CFinishPage>(PageId::done, PageId::settings);
    ASSERT_EQ(messages.texts().size(), 1u);
    // The message is the heading followed by a line for the skipped mailbox with its target, each
    // ended by CR LF.
    EXPECT_EQ(messages.texts()[0], core::LoadText(core::TextId::kSkippedHeading) + "\r\n" +
                                       core::FormatText(core::TextId::kSkippedMailbox, "In",
                                                        "C:\\P\\Mail\\Eudora.sbd\\In") +
                                       "\r\n");
    // A skip is no stop: the import ended as asked, and the page says so.
    EXPECT_EQ(done.shownText(1025),
              core::FormatText(core::TextId::kImportedIntoProfile, job.profileName));
    // One of the two chosen mailboxes was written, so Details says 1 of 2, gives the host path of
    // Mail and leaves out the target of In.
    const std::string details = wizard::FinishDetailsText(frame->results());
    EXPECT_NE(details.find(core::FormatText(core::TextId::kCountOf, "1", "2")), std::string::npos)
        << details;
    EXPECT_NE(details.find(drive.Host("P/Mail/Eudora.sbd/A.sbd/B.sbd/C.sbd/Mail")),
              std::string::npos)
        << details;
    EXPECT_EQ(details.find("Eudora.sbd\\In"), std::string::npos) << details;
    // Back and forth again: the skip was said once.
    messages.Clear();
    Enter<wizard::CSettingsPage>(PageId::settings, PageId::done);
    Enter<wizard::CFinishPage>(PageId::done, PageId::settings);
    EXPECT_TRUE(messages.texts().empty());
}

// Cancel in the question stops the import as Stop does: the page says how
// many of the chosen mailboxes were written, and the done page that the
// import is not whole.
TEST_F(WizardPagesTest, AStoppedImportSaysHowFarItCame) {
    messages.Clear();
    EXPECT_EQ(ImportAnsweringForIn(core::CollisionAnswer::cancel), "Mailbox already exists");
    EXPECT_EQ(frame->currentPage()->pageId(), PageId::mailboxes);
    // In comes first in the run, so cancelling at its question leaves 0 of the 2 written.
    EXPECT_EQ(messages.texts(), std::vector<std::string>{core::FormatText(
                                    core::TextId::kMailboxesWrittenOf,
                                    core::FormatText(core::TextId::kCountOf, "0", "2"))});
    EXPECT_EQ(frame->results().mailboxes.end, wizard::ImportEnd::stopped);
    EXPECT_EQ(drive.Read("P/Mail/Eudora.sbd/In"), "kept\r\n");

    // A stop makes the profile line speak of a partial import, where the skip in the test above
    // still left it whole.
    auto& done = Enter<wizard::CFinishPage>(PageId::done, PageId::settings);
    EXPECT_EQ(done.shownText(1025),
              core::FormatText(core::TextId::kPartImportedIntoProfile, job.profileName));
    EXPECT_EQ(done.shownText(1026), core::LoadText(core::TextId::kNoMailboxesImported));
}

TEST_F(WizardPagesTest, DonePageSaysWhatWasImportedAndWhatWasNot) {
    auto& page = Enter<wizard::CFinishPage>(PageId::done, PageId::settings);
    // These texts are spelled out instead of loaded by id, so the stored wording and the way names
    // are put into it are checked as well.
    EXPECT_EQ(page.shownText(1025),
              "Selected Eudora items have been imported into Quillpost user profile \"Ann\".");
    EXPECT_EQ(page.shownText(1026), "No mailboxes were imported.");
    EXPECT_EQ(page.shownText(1006), "Converted address books can be found in:");
    EXPECT_EQ(page.shownText(1028), "No Address Books were converted!");
    EXPECT_EQ(page.shownText(1027),
              "Your original Eudora mail and settings have not been modified.");
    // The job gives the folder and directory names and the report gives what was written. Entering
    // the page again must rebuild its lines from both.
    job.folderName = "Eudora";
    job.addressBooksDone = true;
    job.addressBookDir = "C:\\AddrBks\\";
    // A mailbox that was created counts as imported even with 0 messages in it.
    frame->report().mailboxes.push_back(MailboxOf("In", core::TargetAction::created, 0));
    frame->report().addressBooks.push_back(AddressBookOf("nndbase.ldi", 0));
    Enter<wizard::CFinishPage>(PageId::done, PageId::settings);
    EXPECT_EQ(page.shownText(1026),
              "Imported Eudora mailboxes and folders can be found in the Postrider mail folder "
              "named, \"Eudora\".");
    EXPECT_EQ(page.shownText(1028), "\"C:\\AddrBks\\\"");
}

// The done page's lines and Details after imports cut short or whole: only
// what was written is named, with its count and its host path.
TEST_F(WizardPagesTest, DonePageCountsOnlyWhatWasWritten) {
    using wizard::ImportEnd;
    job.folderName = "Eudora";
    job.addressBooksDone = true;
    job.addressBookDir = "C:\\AddrBks\\";
    wizard::ImportResults& results = frame->results();
    // Three outcomes, of which the first alone wrote a file, so the number written is 1 throughout
    // this test.
    results.report.mailboxes = {MailboxOf("In", core::TargetAction::created, 12),
                                MailboxOf("Work", core::TargetAction::notWritten, 0),
                                MailboxOf("Old", core::TargetAction::skipped, 0)};
    // Details must show these as 3 with a status, 1 with a priority and 0 with a label.
    results.report.mailboxes[0].marks = core::MarkCounts{3, 1, 0};
    results.report.addressBooks = {AddressBookOf("nndbase.ldi", 5)};
    results.report.addressBooks[0].groupsWithoutMembers = 2;
    results.report.addressBooks[0].mergedEntries = 1;
    results.report.settings.written = true;
    results.report.settings.prefsPath = "C:\\P\\prefs.js";
    results.report.settings.backupPath = "C:\\P\\prefs.old.1";
    results.report.settings.lines = {"a", "b", "c"};
    const auto countOf = [](const char* written, const char* chosen) {
        return core::FormatText(core::TextId::kCountOf, written, chosen);
    };
    const std::string partProfile =
        core::FormatText(core::TextId::kPartImportedIntoProfile, job.profileName);
    const std::string wholeProfile =
        core::FormatText(core::TextId::kImportedIntoProfile, job.profileName);
    // The profile line is the whole one when both parts finished; a stop or a failure in either
    // makes it the partial one. A part that didn't finish gives its count, and one that did names
    // just the place.
    const struct {
        ImportEnd mailboxes;
        ImportEnd addressBooks;
        std::string profile;
        std::string mailboxLine;
        std::string addressBookLine;
    } cases[] = {
        {ImportEnd::finished, ImportEnd::finished, wholeProfile,
         core::FormatText(core::TextId::kMailboxesImportedInto, "Eudora"), "\"C:\\AddrBks\\\""},
        {ImportEnd::stopped, ImportEnd::finished, partProfile,
         core::FormatText(core::TextId::kSomeMailboxesImportedInto, countOf("1", "300"), "Eudora"),
         "\"C:\\AddrBks\\\""},
        {ImportEnd::finished, ImportEnd::failed, partProfile,
         core::FormatText(core::TextId::kMailboxesImportedInto, "Eudora"),
         core::FormatText(core::TextId::kSomeAddressBooksIn, "C:\\AddrBks\\", countOf("1", "2"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mailboxLine + " / " + c.addressBookLine);
        // The second value is how many were chosen. The number written is counted from the report,
        // so 300 chosen with one mailbox created reads as 1 of 300.
        results.mailboxes = {c.mailboxes, 300};
        results.addressBooks = {c.addressBooks, 2};
        const wizard::FinishLines lines = wizard::FinishLinesOf(job, results);
        EXPECT_EQ(lines.profile, c.profile);
        EXPECT_EQ(lines.mailboxes, c.mailboxLine);
        EXPECT_EQ(lines.addressBooks, c.addressBookLine);
    }

    // Uses the ends and totals the last case left behind: 300 mailboxes and 2 address books
    // chosen.
    const std::string details = wizard::FinishDetailsText(results);
    // Each entry must be found as one piece. Where lines are joined with a line break, this also
    // checks that they follow one another directly. The list text joins two items, so three are
    // made by nesting: status and priority first, then that pair with the label.
    for (const std::string& named : {
             core::FormatText(core::TextId::kDetailsMailboxes, countOf("1", "300")),
             core::FormatText(core::TextId::kDetailsMailbox, "In", "12") + "\n" +
                 core::FormatText(
                     core::TextId::kDetailsFromTable,
                     core::FormatText(
                         core::TextId::kDetailsListed,
                         core::FormatText(
                             core::TextId::kDetailsListed,
                             core::FormatText(core::TextId::kDetailsWithStatus, "3"),
                             core::FormatText(core::TextId::kDetailsWithPriority, "1")),
                         core::FormatText(core::TextId::kDetailsWithLabel, "0"))) +
                 "\n",
             drive.Host("P/Mail/Eudora.sbd/In"),
             core::FormatText(core::TextId::kDetailsAddressBooks, countOf("1", "2")),
             core::FormatText(core::TextId::kDetailsAddressBook, "nndbase.ldi", "5") + "\n" +
                 core::FormatText(core::TextId::kDetailsGroupsLeftOut, "2") + "\n" +
                 core::FormatText(core::TextId::kDetailsEntriesMerged, "1") + "\n",
             core::FormatText(
                 core::TextId::kDetailsPlace,
                 "C:\\AddrBks\\nndbase.ldi (" + drive.Host("AddrBks/nndbase.ldi") + ")"),
             core::FormatText(core::TextId::kDetailsSettings, "3"),
             core::FormatText(core::TextId::kDetailsPlace,
                              "C:\\P\\prefs.js (" + drive.Host("P/prefs.js") + ")"),
             core::FormatText(core::TextId::kDetailsPrefsBackup, "prefs.old.1"),
             core::FormatText(core::TextId::kDetailsPlace,
                              "C:\\P\\prefs.old.1 (" + drive.Host("P/prefs.old.1") + ")"),
         }) {
        EXPECT_NE(details.find(named), std::string::npos) << named << "\n" << details;
    }
    EXPECT_EQ(details.find("Work"), std::string::npos) << details;
    // The search is case sensitive, so the backup name prefs.old.1 doesn't count as the skipped
    // mailbox Old.
    EXPECT_EQ(details.find("Old"), std::string::npos) << details;

    // Outside the modern form, and with no group left out or entry merged,
    // those lines are not there.
    results.report.mailboxes[0].marks.reset();
    results.report.addressBooks[0].groupsWithoutMembers = 0;
    results.report.addressBooks[0].mergedEntries = 0;
    const std::string plain = wizard::FinishDetailsText(results);
    for (const uint16_t left :
         {core::TextId::kDetailsFromTable, core::TextId::kDetailsGroupsLeftOut,
          core::TextId::kDetailsEntriesMerged}) {
        const std::string text = core::FormatText(left, "");
        EXPECT_EQ(plain.find(text), std::string::npos) << text << "\n" << plain;
    }

    // Nothing run: each part says so.
    EXPECT_EQ(wizard::FinishDetailsText(wizard::ImportResults{}),
              core::LoadText(core::TextId::kNoMailboxesImported) + "\n" +
                  core::LoadText(core::TextId::kNoAddressBooksConverted) + "\n" +
                  core::LoadText(core::TextId::kNoSettingsWritten) + "\n");
}

// The check box shows the form the program was started with (--modern) and
// the import follows what it shows.
TEST_F(WizardPagesTest, TheModernFormIsTheCheckBoxesChoice) {
    const wizard::EngineHooks hooks(*frame);
    auto& page = Enter<wizard::CMailboxPage>(PageId::mailboxes, PageId::directories);
    ASSERT_NE(page.modernFormBox(), nullptr);
    EXPECT_FALSE(page.modernFormBox()->isChecked());
    // The form is set on the frame, and the page takes it over into its check box when it is
    // entered again.
    frame->UseModernForm();
    Enter<wizard::CMailboxPage>(PageId::mailboxes, PageId::addressBooks);
    EXPECT_TRUE(page.modernFormBox()->isChecked());
    page.modernFormBox()->click();
    // The frame has counts while the modern form is on and null while it is off, so the two clicks
    // show that the box reaches the frame in both directions.
    EXPECT_EQ(frame->modernCounts(), nullptr);
    page.modernFormBox()->click();
    ASSERT_NE(frame->modernCounts(), nullptr);
    page.OnNext();
    wizard::RunUntilIdle(idle, 60000);
    EXPECT_EQ(frame->currentPage()->pageId(), PageId::addressBooks);
    // The report lists the mailboxes In and Mail; the folders A, B and C add no entries.
    EXPECT_EQ(frame->report().mailboxes.size(), 2u);
}

// Open folder hands the mail folder's host path to the opener as its one
// argument: a stand-in xdg-open first on PATH writes down what it was given.
TEST_F(WizardPagesTest, OpenFolderGivesTheHostPathToTheOpenerAsOneArgument) {
    // The space in the name would split the path in two if it passed through a shell unquoted.
    job.folderName = "My mail";
    drive.MakeDirectory("P/Mail/My mail.sbd");
    drive.MakeDirectory("bin");
    const std::string said = drive.Host("said");
    // Writes the number of arguments and the first one, as in 1|path. The text goes to a .new file
    // that is then renamed, so the loop below, which waits for the final name, can't read a
    // half-written file.
    drive.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + said +
                                    ".new' && mv '" + said + ".new' '" + said + "'\n");
    std::filesystem::permissions(drive.Host("bin/xdg-open"), std::filesystem::perms::owner_all);
    const std::string path = platform::GetEnvironment("PATH").value_or("");
    setenv("PATH", (drive.Host("bin") + ":" + path).c_str(), 1);
    auto& page = Enter<wizard::CFinishPage>(PageId::done, PageId::settings);
    const bool started = page.OpenFolder();
    // Put back before the fatal check, so that a failure here doesn't leave the changed PATH to
    // later tests.
    setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(started);
    // The opener runs as a process of its own and may finish after OpenFolder returns; the wait is
    // at most 200 * 25 ms = 5 s.
    for (int wait = 0; wait < 200 && !std::filesystem::exists(said); ++wait)
        QThread::msleep(25);
    EXPECT_EQ(drive.Read("said"), "1|" + drive.Host("P/Mail/My mail.sbd"));
    EXPECT_TRUE(messages.texts().empty());
}

TEST_F(WizardPagesTest, AnOpenerThatCannotBeStartedIsSaid) {
    const std::string path = platform::GetEnvironment("PATH").value_or("");
    // The directory doesn't exist, so no opener can be found through PATH. The call must then
    // return false and leave exactly one message.
    setenv("PATH", drive.Host("nowhere").c_str(), 1);
    auto& page = Enter<wizard::CFinishPage>(PageId::done, PageId::settings);
    const bool started = page.OpenFolder();
    setenv("PATH", path.c_str(), 1);
    EXPECT_FALSE(started);
    EXPECT_EQ(messages.texts().size(), 1u);
}

}  // namespace
