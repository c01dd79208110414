// The whole wizard, clicked through as a user would on a copy of the demo
// drive, against the unattended run of the same choices on another copy:
// both leave the same files. Set PRIMPORT_SCREENSHOTS to a directory to get
// a picture of every step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/import_job.h"
#include "core/messages.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/drive_map.h"
#include "platform/resource_store.h"
#include "platform/system.h"
#include "resources/program_resources.h"
#include "tests/support/captured_messages.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_drive.h"
#include "tests/wizard/demo_drive.h"
#include "tests/wizard/manual_clock.h"
#include "tests/wizard/ui_events.h"
#include "wizard/base_page.h"
#include "wizard/check_list_box.h"
#include "wizard/engine_hooks.h"
#include "wizard/finish_page.h"
#include "wizard/idle_processing.h"
#include "wizard/mailbox_page.h"
#include "wizard/progress_dialog.h"
#include "wizard/settings_page.h"
#include "wizard/ui_palette.h"
#include "wizard/wizard_frame.h"
#include "wizard/wizard_view.h"

namespace {

namespace fs = std::filesystem;
using wizard::PageId;

constexpr int kIdleMilliseconds = 60000;
// The unattended run of what the wizard is told below: every mailbox but
// Out into the folder Eudora, both address books into C:\AddrBks\, and the
// settings.
constexpr char kUnattended[] =
    "-c -eSrc 'C:\\EUDORA' -user demo -fldr Eudora -excl Out -bDst 'C:\\AddrBks\\' -iset";

// Every file below a directory with its bytes, by its path there.
std::map<std::string, std::string> FilesBelow(const std::string& root) {
    // A directory is entered with a trailing slash and no bytes, so an empty directory still
    // counts in the comparison, and a directory can't pass for a file of the same name.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).string();
        if (entry.is_directory()) {
            files[relative + "/"] = "";
            continue;
        }
        // Binary, so that line ends reach the map untranslated: the test's last check looks for
        // '\r' in a mailbox.
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        // An empty file inserts nothing and sets the fail bit of bytes, which does no harm here,
        // since str() still gives "". A file that can't be opened ends up as "" too.
        bytes << in.rdbuf();
        files[relative] = bytes.str();
    }
    return files;
}

// The parameter: the program's --modern, which the wizard follows too; that
// run also converts four mailboxes at once (--jobs 4), which must not change
// a byte of what the unattended run of one job writes.
class WizardEndToEndTest : public ::testing::TestWithParam<bool> {
  protected:
    // Run once for both values of the parameter. The resources go in before the texts are loaded.
    static void SetUpTestSuite() {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
    }

    // Does nothing without the environment variable, nor in the modern run, whose pictures would
    // carry the same numbers and names as the default run's. The directory has to exist already: a
    // picture that can't be saved fails the expectation, but the test goes on.
    void Screenshot(QWidget& window, const std::string& name) {
        const std::optional<std::string> directory =
            platform::GetEnvironment("PRIMPORT_SCREENSHOTS");
        if (!directory || GetParam())
            return;
        // Pending layout and paint events are handled first, so the picture shows the page as it
        // now stands.
        QApplication::processEvents();
        const std::string path = *directory + "/" + std::to_string(++shots) + "-" + name + ".png";
        EXPECT_TRUE(window.grab().save(QString::fromStdString(path))) << path;
    }

    // googletest builds a new fixture for each test, so the numbers start over: "1-welcome.png",
    // "2-directories.png".
    int shots = 0;
};

TEST_P(WizardEndToEndTest, ClickedThroughTheWizardGivesTheFilesOfTheUnattendedRun) {
    std::map<std::string, std::string> byWizard;
    {
        // The inner block ends the wizard and its drive before the second drive is laid out; only
        // byWizard outlives it. The drive is declared first and so goes last, after the frame, and
        // job, idle and palette also outlast the frame that is built from them.
        testing_support::TempDrive drive;
        wizard_testing::LayOutDemoDrive(drive);
        core::ImportJob job;
        wizard::IdleProcessing idle;
        wizard::UiPalette palette;
        wizard::WizardFrame frame(job, idle, palette);
        ASSERT_TRUE(frame.created());
        if (GetParam()) {
            frame.UseModernForm();
            frame.UseJobs(4);
        }
        const wizard::EngineHooks hooks(frame);
        testing_support::CapturedMessages messages;
        frame.show();
        // An ASSERT in a lambda returns from the lambda, not from the test, so the page check
        // after a press is what ends the test. The click merely starts longer work; RunUntilIdle
        // carries it through. No event loop is running, so windows given to deleteLater go when
        // their events are sent by hand.
        auto press = [&frame, &idle](wizard::ButtonMask button) {
            QPushButton* push = frame.buttonBar().button(button);
            ASSERT_TRUE(push->isVisible() && push->isEnabled());
            push->click();
            wizard::RunUntilIdle(idle, kIdleMilliseconds);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        auto current = [&frame] { return frame.currentPage()->pageId(); };

        Screenshot(frame, "welcome");
        press(wizard::Button::kNext);
        ASSERT_EQ(current(), PageId::directories);
        Screenshot(frame, "directories");
        press(wizard::Button::kNext);
        // If the page refused to move on, its first message is printed as the reason; the guard is
        // for a page that stayed without one.
        ASSERT_EQ(current(), PageId::mailboxes)
            << (messages.texts().empty() ? "" : messages.texts()[0]);

        // The page id asserted just above is what allows the static_cast; the settings and done
        // pages are handled the same way.
        auto* mailboxes = static_cast<wizard::CMailboxPage*>(frame.currentPage());
        EXPECT_EQ(mailboxes->modernFormBox()->isChecked(), GetParam());
        wizard::CCheckListBox* list = mailboxes->mailboxList();
        std::vector<std::string> entries;
        // The indent shows the depth, two spaces and four more per level: "  Work" is at the top,
        // "      Archive" in it, and "          Budget" in Archive.
        for (int i = 0; i < list->count(); ++i)
            entries.push_back(list->GetText(i));
        EXPECT_EQ(entries, (std::vector<std::string>{"  In", "  Out", "  Work", "      Projects",
                                                     "      Archive", "          Budget"}));
        // The text must include the indent. A negative index means no such entry and must not
        // reach ItemRect.
        const int out = list->FindStringExact(0, "  Out");
        ASSERT_GE(out, 0);
        // A scroll area takes its mouse input through the viewport, and the click lands 4 pixels
        // inside the entry's corner. The entry starts out checked, so this one click clears it, as
        // -excl Out does in the other run.
        wizard_testing::Click(list->viewport(), list->ItemRect(out).topLeft() + QPoint(4, 4));
        EXPECT_EQ(list->GetCheck(out), 0);
        EXPECT_EQ(mailboxes->folderEdit()->text().toStdString(), "Eudora");
        Screenshot(frame, "mailboxes");
        press(wizard::Button::kNext);
        ASSERT_EQ(current(), PageId::addressBooks);
        // The folder name and, below, the address book directory are the pages' own proposals,
        // left unedited. They have to agree with -fldr and -bDst in kUnattended, so a change to
        // one side needs the same change to the other.
        EXPECT_EQ(job.folderName, "Eudora");

        Screenshot(frame, "address-books");
        press(wizard::Button::kNext);
        ASSERT_EQ(current(), PageId::settings);
        EXPECT_EQ(job.addressBookDir, "C:\\AddrBks\\");

        auto* settings = static_cast<wizard::CSettingsPage*>(frame.currentPage());
        // The page starts on not importing, so the import button has to be clicked to match -iset.
        EXPECT_TRUE(settings->doNotImportButton()->isChecked());
        settings->importButton()->click();
        Screenshot(frame, "settings");
        press(wizard::Button::kNext);
        ASSERT_EQ(current(), PageId::done);

        auto* done = static_cast<wizard::CFinishPage*>(frame.currentPage());
        EXPECT_EQ(done->shownText(1025),
                  "Selected Eudora items have been imported into Quillpost user profile \"demo\".");
        EXPECT_EQ(done->shownText(1026),
                  "Imported Eudora mailboxes and folders can be found in the Postrider mail folder "
                  "named, \"Eudora\".");
        EXPECT_EQ(done->shownText(1028), "\"C:\\AddrBks\\\"");
        Screenshot(frame, "done");
        // Verify proves every target of the run under the progress window;
        // the proof's window is closed when it is up.
        QTimer closing;
        // A modal window that blocks in its own event loop can be closed only from inside that
        // loop, which a timer can do. It is started before the click and stops itself before
        // closing the window, so a later tick can't close another.
        closing.setInterval(10);
        QObject::connect(&closing, &QTimer::timeout, [&closing] {
            if (QWidget* window = QApplication::activeModalWidget()) {
                closing.stop();
                window->close();
            }
        });
        closing.start();
        done->verifyButton()->click();
        // Looked at between the click and the idle run, while the proof is still the idle task.
        // The cast gives null both for no task and for a task of another kind.
        const auto* proving = dynamic_cast<wizard::ProgressDialog*>(idle.idleTask());
        ASSERT_NE(proving, nullptr);
        EXPECT_EQ(proving->windowTitle().toStdString(), "Proving the import...");
        EXPECT_FALSE(frame.isEnabled());
        wizard::RunUntilIdle(idle, kIdleMilliseconds);
        ASSERT_TRUE(done->lastProof().has_value());
        EXPECT_TRUE(frame.isEnabled());
        EXPECT_TRUE(done->lastProof()->Holds());
        size_t proven = 0;
        for (const verify::ProofResult& result : done->lastProof()->results)
            proven += result.verdict == verify::Verdict::proven ? 1 : 0;
        // In, Projects and Budget are the three mailboxes, Out being unchecked and Work and
        // Archive being folders; with two address books and the settings that makes 6.
        EXPECT_EQ(proven, 3u + 2u + 1u);  // mailboxes, address books, settings
        // The streamed part is evaluated only on a failure, when there is a first message to
        // index.
        EXPECT_TRUE(messages.texts().empty()) << messages.texts()[0];
        byWizard = FilesBelow(drive.root());
    }

    testing_support::TempDrive drive;
    wizard_testing::LayOutDemoDrive(drive);
    // The modern run's command line begins "--modern --jobs 1 -c", so the wizard's four jobs are
    // held against a single one in the same form.
    const testing_support::Outcome unattended = testing_support::RunProgram(
        drive, std::string(GetParam() ? "--modern " : "") + "--jobs 1 " + kUnattended);
    ASSERT_EQ(unattended.status, 0) << unattended.output;
    const std::map<std::string, std::string> byProgram = FilesBelow(drive.root());
    // Two runs that both wrote nothing would agree with each other, so a few results of the
    // choices are looked for by name first.
    EXPECT_TRUE(
        byWizard.contains("Quillpost/Users/demo/Mail/Eudora.sbd/Work.sbd/Archive.sbd/Budget"));
    EXPECT_FALSE(byWizard.contains("Quillpost/Users/demo/Mail/Eudora.sbd/Out"));
    EXPECT_TRUE(byWizard.contains("AddrBks/Family.ldi"));
    EXPECT_TRUE(byWizard.contains("Quillpost/Users/demo/prefs.old"));
    // Every path of the program's run must be in the wizard's with the same bytes; the equal sizes
    // checked after the loop then rule out extra files. The ASSERT comes before at(), which throws
    // on a missing path.
    for (const auto& [path, bytes] : byProgram) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(byWizard.contains(path));
        EXPECT_EQ(byWizard.at(path), bytes);
    }
    EXPECT_EQ(byWizard.size(), byProgram.size());
    // The two sides are compared with each other: the modern form must have no '\r' in the
    // mailbox, and the default form must have at least one.
    EXPECT_EQ(
        byWizard.at("Quillpost/Users/demo/Mail/Eudora.sbd/In").find('\r') == std::string::npos,
        GetParam());
}

// Stop in the progress window once a mailbox is whole, then Skip on every
// page: the mailboxes page says how many of the chosen were written, and the
// done page says the import is not whole and names only those.
TEST(WizardStopTest, StopThenSkipsAndTheDonePageNamesOnlyWhatWasWritten) {
    // A plain TEST has no fixture to prepare the resources, so it does so itself.
    platform::InstallResources(&resources::ProgramResources());
    ASSERT_TRUE(core::LoadProgramTexts());
    testing_support::TempDrive drive;
    wizard_testing::LayOutDemoDrive(drive);
    core::ImportJob job;
    wizard::IdleProcessing idle;
    wizard::UiPalette palette;
    wizard::WizardFrame frame(job, idle, palette);
    ASSERT_TRUE(frame.created());
    testing_support::ManualMilliseconds clock = testing_support::OneSlicePerCall();
    const wizard::EngineHooks hooks(frame, clock);
    testing_support::CapturedMessages messages;
    frame.show();
    // Doesn't check the button first: click() on a disabled button does nothing, and the page
    // assertions would then fail.
    auto press = [&frame, &idle](wizard::ButtonMask button) {
        frame.buttonBar().button(button)->click();
        wizard::RunUntilIdle(idle, kIdleMilliseconds);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    auto current = [&frame] { return frame.currentPage()->pageId(); };
    press(wizard::Button::kNext);
    press(wizard::Button::kNext);
    ASSERT_EQ(current(), PageId::mailboxes);
    // Clicked directly, since press would run the import to its end and leave nothing to stop.
    frame.buttonBar().button(wizard::Button::kNext)->click();
    auto* progress = dynamic_cast<wizard::ProgressDialog*>(idle.idleTask());
    ASSERT_NE(progress, nullptr);
    // Slices until the first mailbox waits whole in its temporary file and
    // the next one is begun in another.
    for (int slice = 0; slice < 10000 && wizard_testing::TemporaryFilesBelow(drive.root()) < 2;
         ++slice)
        idle.OnIdle();
    // The loop gives up after 10000 slices, so an import that makes no headway fails here instead
    // of hanging.
    ASSERT_EQ(wizard_testing::TemporaryFilesBelow(drive.root()), 2u);
    progress->Stop();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(current(), PageId::mailboxes);

    const core::RunReport& report = frame.report();
    const size_t written = wizard::MailboxesWritten(report);
    EXPECT_GE(written, 1u);
    EXPECT_LT(written, 4u);  // In, Out, Projects, Budget
    // Out stays checked in this test, hence 4. The finished phrase, made from "1" and "4" if one
    // was written, is put into both the message and the done page's text, so the two must give the
    // same count.
    const std::string countOf =
        core::FormatText(core::TextId::kCountOf, std::to_string(written), "4");
    EXPECT_EQ(messages.texts(), std::vector<std::string>{
                                    core::FormatText(core::TextId::kMailboxesWrittenOf, countOf)});
    // Checked both ways: a mailbox reported as written has its target on the drive, and one that
    // isn't reported so has left none.
    for (const core::MailboxReport& box : report.mailboxes) {
        SCOPED_TRACE(box.name);
        EXPECT_EQ(fs::exists(platform::HostPathOf(box.target)), wizard::Written(box.action));
    }

    // From the mailboxes page over address books and settings to the done page.
    press(wizard::Button::kSkip);
    press(wizard::Button::kSkip);
    press(wizard::Button::kSkip);
    ASSERT_EQ(current(), PageId::done);
    auto* done = static_cast<wizard::CFinishPage*>(frame.currentPage());
    EXPECT_EQ(done->shownText(1025),
              core::FormatText(core::TextId::kPartImportedIntoProfile, "demo"));
    EXPECT_EQ(done->shownText(1026),
              core::FormatText(core::TextId::kSomeMailboxesImportedInto, countOf, "Eudora"));
    EXPECT_EQ(done->shownText(1028), core::LoadText(core::TextId::kNoAddressBooksConverted));
    const std::string details = wizard::FinishDetailsText(frame.results());
    for (const core::MailboxReport& box : report.mailboxes) {
        const std::string line =
            core::FormatText(core::TextId::kDetailsMailbox, box.name, std::to_string(box.messages));
        // Also both ways: a line for an unwritten mailbox fails as surely as a missing line for a
        // written one.
        EXPECT_EQ(details.find(line) != std::string::npos, wizard::Written(box.action))
            << line << "\n"
            << details;
    }
}

// Bool() gives false and true, so the two runs are named Default and Modern.
INSTANTIATE_TEST_SUITE_P(Forms, WizardEndToEndTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& form) {
                             return form.param ? "Modern" : "Default";
                         });

}  // namespace
