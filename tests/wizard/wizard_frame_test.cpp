/*
 * Checks the wizard's main window, its step list, button bar and search dialog by their geometry,
 * their pixels, the order of pages and what reaches the import job. The fixture lays out a small
 * drive and builds a frame over a job, an idle queue and a palette that the tests can look into.
 * Pages change through GoForward and GoBack; entering the directories page from the welcome page
 * starts a search, which advances when the tests run the idle work. Small subclasses count notices
 * and paints where the number of calls is the rule under test.
 */
#include "wizard/wizard_frame.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "core/import_job.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/support/captured_messages.h"
#include "tests/support/message_texts.h"
#include "tests/support/temp_drive.h"
#include "tests/wizard/manual_clock.h"
#include "wizard/artwork.h"
#include "wizard/base_page.h"
#include "wizard/dialog_builder.h"
#include "wizard/idle_processing.h"
#include "wizard/page_navigation.h"
#include "wizard/search_dialog.h"
#include "wizard/search_page.h"
#include "wizard/steps_view.h"
#include "wizard/ui_palette.h"
#include "wizard/wizard_view.h"

namespace {

using wizard::PageId;
using wizard::Button::kBack;
using wizard::Button::kCancel;
using wizard::Button::kFinished;
using wizard::Button::kNext;
using wizard::Button::kSkip;

// The mask of the bar's buttons that are shown (or enabled).
wizard::ButtonMask Shown(const wizard::WizardView& bar, bool enabled) {
    // isHidden tells of the button's own state, where isVisible would also be false under a hidden
    // window. isEnabled does take in the parents: while the frame is disabled the enabled mask
    // comes out as 0, whatever the bar has set.
    wizard::ButtonMask mask = 0;
    for (wizard::ButtonMask bit : {kNext, kCancel, kSkip, kBack, kFinished}) {
        const QPushButton* button = bar.button(bit);
        if (enabled ? button->isEnabled() : !button->isHidden())
            mask = static_cast<wizard::ButtonMask>(mask | bit);
    }
    return mask;
}

// The rows of the step list's teal band: it stands just left of the
// highlighted step's text.
std::vector<int> TealRows(wizard::StepsView& steps) {
    // Colours are compared exactly, and image rows are taken as widget rows, which holds at a
    // device pixel ratio of 1. Without a highlighted step the result is empty, so callers assert
    // on that before using front() and back().
    const QImage image = steps.grab().toImage();
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        if (QColor(image.pixel(7, y)) == QColor(0, 128, 128))
            rows.push_back(y);
    }
    return rows;
}

// Presses a "Choose..." button and picks the host file in the file dialog.
void ChooseFile(QWidget& page, uint16_t button, const std::string& hostPath) {
    // Queued before the click, because click() doesn't return until the file dialog is closed; the
    // dialog's own event loop runs this.
    QTimer::singleShot(0, [hostPath] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString(hostPath));
        // QFileDialog makes accept() protected while QDialog has it public; called through the
        // base it is still the file dialog's version that runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    auto* push = wizard::FindControl<QPushButton>(page, button);
    ASSERT_NE(push, nullptr);
    push->click();
}

class WizardFrameTest : public ::testing::Test {
  protected:
    // Once for the suite, the resources before the texts that are loaded after them.
    static void SetUpTestSuite() {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
    }

    // The drive has to be complete before the frame is built on it. It holds one Eudora directory,
    // a profile Ann named as the current user, and a bare QUILL directory without a program in it,
    // which is why the first Next on the directories page fails until a test adds one.
    void SetUp() override {
        drive.Write("EUDORA/IN.MBX", "x");
        drive.Write("EUDORA/OUT.MBX", "x");
        drive.Write("WINDOWS/lmvd.ini",
                    "[Users]\r\nAnn=C:\\P\\ANN\r\n[Users Additional Info]\r\nCurrentUser=Ann\r\n");
        drive.Write("P/ANN/prefs.js", "user_pref(\"mail.check\", true);\r\n");
        drive.MakeDirectory("P/ANN/Mail");
        drive.MakeDirectory("QUILL");
        frame = std::make_unique<wizard::WizardFrame>(job, idle, palette);
        ASSERT_TRUE(frame->created());
        frame->show();
    }

    // Windows that went with deleteLater go now: the tests run no event loop.
    void TearDown() override { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    PageId Current() const { return frame->currentPage()->pageId(); }

    // The order matters: the frame is built from job, idle and palette, and as the last member it
    // is destroyed before them. TearDown runs while all of these still exist.
    testing_support::TempDrive drive;
    core::ImportJob job;
    wizard::IdleProcessing idle;
    wizard::UiPalette palette;
    std::unique_ptr<wizard::WizardFrame> frame;
};

TEST(MainWindowTest, CentredInTheAvailableAreaAndNeverAboveIt) {
    // Half of what is left over on each side: (640 - 456) / 2 = 92 and (480 - 334) / 2 = 73. An
    // odd pixel is dropped, so 641 x 481 gives the same place.
    EXPECT_EQ(wizard::MainWindowRect(QSize(640, 480)), QRect(92, 73, 456, 334));
    EXPECT_EQ(wizard::MainWindowRect(QSize(641, 481)), QRect(92, 73, 456, 334));
    EXPECT_EQ(wizard::MainWindowRect(QSize(1024, 768)), QRect(284, 217, 456, 334));
    // In the area the desktop's panels leave, and never above or left of
    // it: 800 x 600 at scale 2 is 400 x 300, smaller than the window.
    const struct {
        QRect available;
        QPoint position;
    } placements[] = {
        {QRect(0, 0, 640, 480), QPoint(92, 73)},        {QRect(0, 32, 1024, 736), QPoint(284, 233)},
        {QRect(1920, 0, 1024, 768), QPoint(2204, 217)}, {QRect(0, 0, 400, 300), QPoint(0, 0)},
        {QRect(48, 27, 400, 273), QPoint(48, 27)},
    };
    // The area's own corner is added to the centring: with a panel of 32 rows on top, y is 32 +
    // (736 - 334) / 2 = 233. In 400 x 300 the centring would give -28 and -17, so the window is
    // held at the area's corner instead.
    for (const auto& placement : placements) {
        EXPECT_EQ(wizard::MainWindowPosition(placement.available), placement.position)
            << placement.available.x() << "," << placement.available.y();
    }
}

TEST_F(WizardFrameTest, FixedWindowWithSixCentredPagesAndTheWelcomePageFirst) {
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Lumivard Import Utility for Eudora"));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(frame->minimumSize(), frame->maximumSize());
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowMinMaxButtonsHint);
    const QRect area = frame->pageArea();
    // The step list takes the 140 columns on the left and the button bar the 52 rows at the
    // bottom. QRect's right() and bottom() are the last pixel inside, hence the - 1.
    EXPECT_EQ(area.left(), 140);
    EXPECT_EQ(area.top(), 0);
    EXPECT_EQ(area.right(), frame->width() - 1);
    EXPECT_EQ(area.bottom(), frame->height() - 52 - 1);
    for (int i = 0; i < wizard::kPageCount; ++i) {
        const wizard::CBasePage* page = frame->page(wizard::PageAt(i));
        ASSERT_NE(page, nullptr);
        SCOPED_TRACE(i);
        // Centred by its template; a page with controls of the program's own
        // below the template's grows down from there.
        const QSize size = page->templateSize();
        EXPECT_EQ(page->width(), size.width());
        EXPECT_GE(page->height(), size.height());
        EXPECT_LE(page->geometry().bottom(), area.bottom());
        EXPECT_EQ(page->x(), area.left() + (area.width() - size.width()) / 2);
        EXPECT_EQ(page->y(), area.top() + (area.height() - size.height()) / 2);
        EXPECT_EQ(page->isVisible(), i == 0);
    }
    EXPECT_EQ(Current(), PageId::welcome);
    // Rows are a sixth of the list's height less 20, from y = 10.
    const std::vector<int> tealRows = TealRows(frame->stepList());
    ASSERT_FALSE(tealRows.empty());
    EXPECT_GE(tealRows.front(), 10);
    EXPECT_LT(tealRows.back(), 10 + (frame->stepList().height() - 20) / 6);
    // The welcome picture stands, opaque and at its own size, at the top-left
    // corner of its place-holder.
    const QImage picture = wizard::LoadBitmapResource(core::BitmapId::kWelcome);
    ASSERT_EQ(picture.size(), QSize(240, 90));
    wizard::CBasePage* welcome = frame->page(PageId::welcome);
    const QImage shown = welcome->grab().toImage();
    const QPoint corner = welcome->control(1017)->geometry().topLeft();
    // As on the original page, the picture is wider than its place-holder
    // and the page cuts its right edge.
    ASSERT_GE(shown.height(), corner.y() + 90);
    // Picture columns run from 0 to 239, and the second term is the page's last column counted
    // from the picture's left edge. The smaller of them is in both images. Rows need no such
    // limit, as the assertion above makes sure that all 90 are there.
    const int lastColumn = std::min(239, shown.width() - 1 - corner.x());
    for (const QPoint& at : {QPoint(0, 0), QPoint(120, 45), QPoint(lastColumn, 89)})
        EXPECT_EQ(shown.pixel(corner + at), picture.pixel(at)) << at.x() << "," << at.y();
    EXPECT_EQ(Shown(frame->buttonBar(), false), kNext | kCancel);
    EXPECT_EQ(Shown(frame->buttonBar(), true), kNext | kCancel);
}

TEST_F(WizardFrameTest, ButtonBarHasItsEtchedLineAndButtonsAtTheirPlaces) {
    wizard::WizardView& bar = frame->buttonBar();
    EXPECT_EQ(bar.geometry(), QRect(0, frame->height() - 52, frame->width(), 52));
    // The client area is 454 wide, so the line is 426 long, as on the
    // original window.
    ASSERT_EQ(bar.width(), 454);
    const QImage image = bar.grab().toImage();
    const QColor white(255, 255, 255);
    const QColor darkGrey(64, 64, 64);
    const QColor lightGrey(192, 192, 192);
    // The line is two rows: white at y = 5 from x = 14 to 440, and dark grey above it from 15 to
    // 440, which is 426 pixels. The grey samples at 13, 441 and (14, 4) are background and fix
    // where each row begins and where the white one ends.
    EXPECT_EQ(QColor(image.pixel(13, 5)), lightGrey);
    for (int x = 14; x <= 440; ++x)
        ASSERT_EQ(QColor(image.pixel(x, 5)), white) << x;
    EXPECT_EQ(QColor(image.pixel(441, 5)), lightGrey);
    EXPECT_EQ(QColor(image.pixel(14, 4)), lightGrey);
    for (int x = 15; x <= 440; ++x)
        ASSERT_EQ(QColor(image.pixel(x, 4)), darkGrey) << x;
    // Back ends where Next begins, 174 + 76 = 250. Finished covers x = 286 to 371 and so overlaps
    // the places of Next (250 to 325) and Cancel (346 to 421); it can't be shown along with them.
    EXPECT_EQ(bar.button(kNext)->geometry(), QRect(250, 20, 76, 24));
    EXPECT_EQ(bar.button(kBack)->geometry(), QRect(174, 20, 76, 24));
    EXPECT_EQ(bar.button(kCancel)->geometry(), QRect(346, 20, 76, 24));
    EXPECT_EQ(bar.button(kSkip)->geometry(), QRect(30, 20, 76, 24));
    EXPECT_EQ(bar.button(kFinished)->geometry(), QRect(286, 20, 86, 24));
}

TEST_F(WizardFrameTest, SearchRunsOnlyWhenTheDirectoriesPageIsEnteredFromTheWelcomePage) {
    // True is the way of the Next button, with the page's checks; false, further down, is that of
    // Skip.
    frame->GoForward(true);
    EXPECT_EQ(Current(), PageId::directories);
    ASSERT_NE(wizard::SearchDialog::Running(), nullptr);
    EXPECT_FALSE(frame->isEnabled());
    // The dialog must stay usable while the frame is disabled, or the search could not be stopped.
    EXPECT_TRUE(wizard::SearchDialog::Running()->isEnabled());
    // The shown mask is asked for, since the enabled one is 0 under a disabled frame.
    EXPECT_EQ(Shown(frame->buttonBar(), false), kNext | kCancel | kBack);
    wizard::RunUntilIdle(idle, 10000);
    EXPECT_EQ(wizard::SearchDialog::Running(), nullptr);
    EXPECT_TRUE(frame->isEnabled());
    auto* search = static_cast<wizard::CSearchPage*>(frame->page(PageId::directories));
    EXPECT_EQ(search->choices().eudoraDirectories.entries,
              (std::vector<std::string>{"C:\\EUDORA\\"}));
    EXPECT_EQ(search->choices().profiles.Selected(), "Ann");

    // Skip runs no check: the job is untouched.
    frame->GoForward(false);
    EXPECT_EQ(Current(), PageId::mailboxes);
    EXPECT_TRUE(job.eudoraDir.empty());
    frame->GoBack();
    EXPECT_EQ(Current(), PageId::directories);
    // Coming back from the mailboxes page starts no new search; entering again from the welcome
    // page, below, does. Back on the welcome page itself leaves the page as it is.
    EXPECT_EQ(wizard::SearchDialog::Running(), nullptr);
    frame->GoBack();
    EXPECT_EQ(Current(), PageId::welcome);
    frame->GoBack();
    EXPECT_EQ(Current(), PageId::welcome);
    frame->GoForward(true);
    EXPECT_NE(wizard::SearchDialog::Running(), nullptr);
    // Lets the second search finish, so that the test doesn't end with its dialog still at work.
    wizard::RunUntilIdle(idle, 10000);
}

TEST_F(WizardFrameTest, NextRunsTheDirectoriesChecksAndStaysOnAFailure) {
    frame->GoForward(true);
    wizard::RunUntilIdle(idle, 10000);
    testing_support::CapturedMessages messages;
    // The second Next is the one that meets the page's checks: with no program below QUILL it
    // gives exactly one message and the page stays.
    frame->GoForward(true);
    EXPECT_EQ(Current(), PageId::directories);
    ASSERT_EQ(messages.texts().size(), 1u);
    EXPECT_EQ(messages.texts()[0],
              testing_support::MessageText(core::TextId::kInvalidInstallDirectory));

    auto* search = static_cast<wizard::CSearchPage*>(frame->page(PageId::directories));
    drive.Write("QUILL/PROGRAM/LUMIVARD.EXE", "x");
    drive.Write("OTHER/BIN/LUMIVARD.EXE", "x");
    // A chosen file is added to the list and selected, so after two choices the index is 1. The
    // entry is the directory above the one that holds the program: OTHER/BIN/LUMIVARD.EXE becomes
    // C:\OTHER\.
    ChooseFile(*search, 1012, drive.Host("QUILL/PROGRAM/LUMIVARD.EXE"));
    ChooseFile(*search, 1012, drive.Host("OTHER/BIN/LUMIVARD.EXE"));
    auto* installs = wizard::FindControl<QComboBox>(*search, 1011);
    ASSERT_NE(installs, nullptr);
    ASSERT_EQ(installs->count(), 2);
    EXPECT_EQ(installs->currentIndex(), 1);
    EXPECT_EQ(installs->itemText(1), QStringLiteral("C:\\OTHER\\"));
    // The entry at the chosen position is taken, whatever the list shows.
    installs->setItemText(0, QStringLiteral("C:\\OTHER\\"));
    installs->setCurrentIndex(0);
    // Drops the message of the failed attempt, so that the check below speaks for this one alone.
    messages.Clear();
    frame->GoForward(true);
    EXPECT_EQ(Current(), PageId::mailboxes);
    EXPECT_TRUE(messages.texts().empty());
    EXPECT_EQ(job.profileName, "Ann");
    EXPECT_EQ(job.eudoraDir, "C:\\EUDORA\\");
}

// Tells how often the page heard of the end of a job.
class CountingPage : public wizard::CBasePage {
  public:
    // A page needs an id and a template, so it borrows those of the mailbox page; it is a separate
    // object from the frame's own pages.
    explicit CountingPage(wizard::WizardFrame& owner)
        : CBasePage(owner, PageId::mailboxes, core::DialogId::kMailboxPage) {}
    // Counts first and then hands on to the base, so the page otherwise behaves as usual.
    void OnJobFinished(bool success) override {
        ++told;
        CBasePage::OnJobFinished(success);
    }
    int told = 0;
};

TEST_F(WizardFrameTest, SearchIconTurnsWithTheSecondAndStopTellsThePageOnce) {
    // Enough files that the search is still going after the nine steps below, each of which
    // asserts that it isn't done.
    for (int i = 0; i < 300; ++i)
        drive.Write("MANY/F" + std::to_string(i), "x");
    CountingPage page(*frame);
    std::vector<std::string> eudora;
    std::vector<std::string> install;
    testing_support::ManualClock clock(100);
    wizard::SearchDialog* dialog =
        wizard::SearchDialog::Start(*frame, page, eudora, install, clock);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(frame->isEnabled());
    auto* iconControl = wizard::FindControl<QLabel>(*dialog, 1018);
    ASSERT_NE(iconControl, nullptr);
    // -1: the template's own icon, then the five search icons in turn.
    const QImage templateIcon = iconControl->pixmap().toImage();
    auto iconImage = [&templateIcon](int icon) {
        if (icon < 0)
            return templateIcon;
        // Sent through a QPixmap as the label's picture is, because comparing two QImages also
        // compares their pixel formats.
        return QPixmap::fromImage(wizard::LoadIconResource(
                                      static_cast<uint16_t>(core::IconId::kSearchFirst + icon)))
            .toImage();
    };
    // Each pair is the clock's second and the icon expected after one step. The icon moves on by
    // one whenever the second has changed, however far: from 102 to 104 it goes from 1 to 2. A
    // repeated second leaves it alone, and after 4 it returns to 0.
    const std::vector<std::pair<int64_t, int>> turns = {
        {100, -1}, {100, -1}, {101, 0}, {101, 0}, {102, 1}, {104, 2}, {105, 3}, {106, 4}, {107, 0},
    };
    for (const auto& [now, icon] : turns) {
        clock.now = now;
        bool done = false;
        dialog->IdleStep(done);
        ASSERT_FALSE(done);
        EXPECT_EQ(iconControl->pixmap().toImage(), iconImage(icon)) << now;
    }
    // Turns null when the dialog is destroyed, which shows at the end that sending the deferred
    // deletes really frees it.
    QPointer<wizard::SearchDialog> watched(dialog);
    auto* stop = wizard::FindControl<QPushButton>(*dialog, 1);
    ASSERT_NE(stop, nullptr);
    // Stop ends the search but the dialog is still there until the deferred deletes are sent, so
    // close() reaches a dialog that has already ended. That second ending must not tell the page
    // again.
    stop->click();
    dialog->close();
    EXPECT_EQ(page.told, 1);
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_EQ(idle.idleTask(), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

TEST_F(WizardFrameTest, EscapeEndsTheSearchAndTellsThePageOnce) {
    CountingPage page(*frame);
    std::vector<std::string> eudora;
    std::vector<std::string> install;
    testing_support::ManualClock clock;
    wizard::SearchDialog* dialog =
        wizard::SearchDialog::Start(*frame, page, eudora, install, clock);
    // Another way out than the Stop button, with the same result: one notice and an enabled frame.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog, &escape);
    EXPECT_EQ(page.told, 1);
    EXPECT_TRUE(frame->isEnabled());
    // Already null although no deferred delete has been sent: Running() follows the search, not
    // the life of the dialog object.
    EXPECT_EQ(wizard::SearchDialog::Running(), nullptr);
}

TEST_F(WizardFrameTest, CancelAndFinishedCloseTheWindowButNotWhileAJobRuns) {
    for (wizard::ButtonMask bit : {kCancel, kFinished}) {
        frame->show();
        // A disabled frame is how a running job shows, as in the search tests, and close() must
        // then be refused.
        frame->setEnabled(false);
        EXPECT_FALSE(frame->close());
        EXPECT_TRUE(frame->isVisible());
        frame->setEnabled(true);
        // The welcome page doesn't show Finished, so the bar is told to show and enable the button
        // of this pass before it is clicked.
        frame->buttonBar().ShowButtons(bit);
        frame->buttonBar().EnableButtons(bit);
        frame->buttonBar().button(bit)->click();
        // Closing may only hide the window: the fixture's unique_ptr owns it, and the second pass
        // shows it again.
        EXPECT_FALSE(frame->isVisible()) << bit;
    }
}

// Paints counted, for the repaint rule of the step list.
class CountingSteps : public wizard::StepsView {
  public:
    using StepsView::StepsView;
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        StepsView::paintEvent(event);
    }
};

TEST(StepsViewTest, RepaintsOnlyWhenTheStepChangesAndHighlightsOneStep) {
    platform::InstallResources(&resources::ProgramResources());
    ASSERT_TRUE(core::LoadProgramTexts());
    // Needed only as the model for the palette's fonts; the bold one is measured further down.
    QWidget page;
    ASSERT_TRUE(wizard::BuildFromTemplate(core::DialogId::kIntroPage, page));
    wizard::UiPalette palette;
    palette.CreatePageFonts(page);
    CountingSteps steps(nullptr, palette);
    steps.resize(140, 261);
    steps.show();
    // Delivers the first paint, so that the count taken next is a settled base.
    QApplication::processEvents();
    const int first = steps.paints;
    // The list already stands at step 0, so setting it again must cause no paint.
    steps.SetCurrentStep(0);
    QApplication::processEvents();
    EXPECT_EQ(steps.paints, first);
    const int shownStep = wizard::PageIndex(PageId::mailboxes);
    steps.SetCurrentStep(shownStep);
    QApplication::processEvents();
    // More than before, not exactly one more, since how many paints the platform delivers isn't
    // fixed. The counts are read before TealRows, whose grab() paints the widget as well.
    EXPECT_GT(steps.paints, first);

    // Rows are (261 - 20) / 6 = 40 pixels high from y = 10; only the row
    // of the mailboxes page has teal.
    const std::vector<int> tealRows = TealRows(steps);
    // With the mailboxes page at index 2 its row runs from y = 90 to 129, and the whole band has
    // to lie in it.
    ASSERT_FALSE(tealRows.empty());
    EXPECT_GE(tealRows.front(), 10 + shownStep * 40);
    EXPECT_LT(tealRows.back(), 10 + (shownStep + 1) * 40);
    // The band is as high as the bold font plus 2, so its size follows the font and isn't a fixed
    // number.
    EXPECT_EQ(static_cast<int>(tealRows.size()), QFontMetrics(palette.BoldFont()).height() + 2);
    // The separator: two black columns at the right, 18 pixels from the ends.
    const QImage image = steps.grab().toImage();
    // Black from y = 18 to 242: the first 18 rows, 0 to 17, and the last 18, 243 to 260, stay
    // free. Column 137, checked after the loop, is background, so the line is just two wide.
    for (int x : {138, 139}) {
        EXPECT_EQ(QColor(image.pixel(x, 18)), QColor(Qt::black));
        EXPECT_EQ(QColor(image.pixel(x, 261 - 19)), QColor(Qt::black));
        EXPECT_NE(QColor(image.pixel(x, 17)), QColor(Qt::black));
        EXPECT_NE(QColor(image.pixel(x, 261 - 18)), QColor(Qt::black));
    }
    EXPECT_EQ(QColor(image.pixel(137, 100)), QColor(192, 192, 192));
}

}  // namespace
