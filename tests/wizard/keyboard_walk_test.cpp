// The wizard driven by the keyboard alone: where the focus starts on each
// page, the order Tab follows, and what Return, Escape and Space press.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <memory>
#include <string>
#include <vector>

#include "core/import_job.h"
#include "core/resources.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/support/captured_messages.h"
#include "tests/support/temp_drive.h"
#include "tests/wizard/ui_events.h"
#include "wizard/base_page.h"
#include "wizard/dialog_builder.h"
#include "wizard/finish_page.h"
#include "wizard/idle_processing.h"
#include "wizard/mailbox_page.h"
#include "wizard/ui_palette.h"
#include "wizard/wizard_frame.h"
#include "wizard/wizard_view.h"

namespace {

namespace Button = wizard::Button;
using wizard::PageId;
using wizard_testing::Key;

// The longest the disk search of the small drive may take.
constexpr int kSearchMilliseconds = 20000;
// Tab stops no page has more of.
constexpr int kMostStops = 16;

class KeyboardWalkTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
    }

    void SetUp() override {
        drive.Write("EUDORA/In.mbx", "");
        drive.Write("EUDORA/Out.mbx", "");
        drive.Write("EUDORA/nndbase.txt", "alias ann ann@example.org\r\n");
        drive.Write("EUDORA/Nickname/Work.txt", "alias bob bob@example.org\r\n");
        drive.Write("EUDORA/eudora.ini", "[Settings]\r\nSMTPServer=smtp.example.org\r\n");
        job.eudoraDir = "C:\\EUDORA\\";
        job.profileName = "Ann";
        frame = std::make_unique<wizard::WizardFrame>(job, idle, palette);
        ASSERT_TRUE(frame->created());
        frame->show();
        frame->activateWindow();
        QApplication::processEvents();
    }

    void Enter(PageId id, PageId from) {
        frame->ShowPage(frame->page(id));
        frame->currentPage()->OnEnterPage(from);
        frame->FocusCurrentPage();
    }

    QWidget* focus() const { return frame->focusWidget(); }
    QPushButton* bar(wizard::ButtonMask bit) const { return frame->buttonBar().button(bit); }
    QWidget* control(int id) const { return frame->currentPage()->control(id); }

    void Press(int key) { Key(focus(), key); }

    // The controls Tab visits from the focus until it is back there.
    std::vector<QWidget*> TabStops() {
        std::vector<QWidget*> stops{focus()};
        for (int i = 0; i < kMostStops; ++i) {
            Press(Qt::Key_Tab);
            if (focus() == stops.front())
                return stops;
            stops.push_back(focus());
        }
        ADD_FAILURE() << "Tab never came back";
        return stops;
    }

    testing_support::TempDrive drive;
    core::ImportJob job;
    wizard::IdleProcessing idle;
    wizard::UiPalette palette;
    std::unique_ptr<wizard::WizardFrame> frame;
    testing_support::CapturedMessages messages;
};

// Each page: where the focus starts, then Tab through the page's own
// controls and the bar's buttons left to right.
TEST_F(KeyboardWalkTest, FocusStartsWhereTheUserTypesAndTabGoesLeftToRight) {
    ASSERT_EQ(focus(), bar(Button::kNext));
    EXPECT_EQ(TabStops(), (std::vector<QWidget*>{bar(Button::kNext), bar(Button::kCancel)}));

    const auto next = bar(Button::kNext);
    const auto back = bar(Button::kBack);
    const auto skip = bar(Button::kSkip);
    const auto cancel = bar(Button::kCancel);
    const auto finished = bar(Button::kFinished);

    Enter(PageId::directories, PageId::mailboxes);
    EXPECT_EQ(focus(), next);
    EXPECT_EQ(TabStops(),
              (std::vector<QWidget*>{next, cancel, control(1008), control(1009), control(1011),
                                     control(1012), control(1014), back}));

    Enter(PageId::mailboxes, PageId::directories);
    QWidget* mailboxes = frame->currentPage()->findChild<QWidget*>("129");
    EXPECT_EQ(focus(), mailboxes);
    QWidget* modern = static_cast<wizard::CMailboxPage*>(frame->currentPage())->modernFormBox();
    EXPECT_EQ(TabStops(),
              (std::vector<QWidget*>{mailboxes, control(1015), modern, skip, back, next, cancel}));

    Enter(PageId::addressBooks, PageId::mailboxes);
    QWidget* books = frame->currentPage()->findChild<QWidget*>("130");
    EXPECT_EQ(focus(), books);
    EXPECT_EQ(TabStops(), (std::vector<QWidget*>{books, control(1019), control(1020), skip, back,
                                                 next, cancel}));

    Enter(PageId::settings, PageId::addressBooks);
    EXPECT_EQ(focus(), control(1023));  // "Do not import any settings", the choice made
    EXPECT_EQ(TabStops(),
              (std::vector<QWidget*>{control(1023), control(1024), skip, back, next, cancel}));

    Enter(PageId::done, PageId::settings);
    EXPECT_EQ(focus(), finished);
    auto* done = static_cast<wizard::CFinishPage*>(frame->currentPage());
    EXPECT_EQ(TabStops(),
              (std::vector<QWidget*>{finished, done->detailsButton(), done->verifyButton(),
                                     done->openFolderButton(), back}));
}

TEST_F(KeyboardWalkTest, ReturnPressesNextAndEscapeCancels) {
    // Return on the welcome page is Next: the disk search runs.
    Press(Qt::Key_Return);
    EXPECT_EQ(frame->currentPage()->pageId(), PageId::directories);
    wizard::RunUntilIdle(idle, kSearchMilliseconds);
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_EQ(focus(), bar(Button::kNext));

    // From the list of the mailboxes page, Return is Next too (its check
    // stops at the empty folder name).
    Enter(PageId::mailboxes, PageId::directories);
    control(1015)->setProperty("text", QString());
    messages.Clear();
    Press(Qt::Key_Return);
    EXPECT_EQ(messages.texts().size(), 1u);
    EXPECT_EQ(frame->currentPage()->pageId(), PageId::mailboxes);

    // A focused button takes Return itself.
    Enter(PageId::settings, PageId::addressBooks);
    bar(Button::kBack)->setFocus();
    Press(Qt::Key_Return);
    EXPECT_EQ(frame->currentPage()->pageId(), PageId::addressBooks);

    Press(Qt::Key_Escape);
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(KeyboardWalkTest, ReturnOnTheDonePageIsFinished) {
    Enter(PageId::done, PageId::settings);
    Press(Qt::Key_Enter);
    EXPECT_FALSE(frame->isVisible());
}

// Tab, Tab from the address-book list reaches "Choose...", one more Skip,
// and Space on it moves on.
TEST_F(KeyboardWalkTest, TabTabSpaceFromTheBookListSkips) {
    Enter(PageId::addressBooks, PageId::mailboxes);
    Press(Qt::Key_Tab);
    Press(Qt::Key_Tab);
    ASSERT_EQ(focus(), control(1020));
    Press(Qt::Key_Tab);
    ASSERT_EQ(focus(), bar(Button::kSkip));
    Press(Qt::Key_Space);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->currentPage()->pageId(), PageId::settings);
}

}  // namespace
