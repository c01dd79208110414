// The wizard's windows drawn after a dark desktop scheme has set the
// application's colours: every text stands out from what is behind it, and
// no wrapped text is cut by its rectangle.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "core/import_job.h"
#include "core/progress_task.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/support/temp_drive.h"
#include "tests/wizard/manual_clock.h"
#include "wizard/base_page.h"
#include "wizard/check_list_box.h"
#include "wizard/collision_dialogs.h"
#include "wizard/directory_chooser.h"
#include "wizard/idle_processing.h"
#include "wizard/progress_dialog.h"
#include "wizard/suite_running_dialog.h"
#include "wizard/ui_palette.h"
#include "wizard/wizard_frame.h"
#include "wizard/wizard_start.h"

namespace {

using wizard::PageId;

// What text needs against its background to be read by most people.
constexpr double kReadableContrast = 4.5;
// Inside a control's frame or bevel.
constexpr int kInset = 3;

// Relative luminance, from 0 for black to 1 for white; alpha is ignored. Each channel is first
// made linear, then weighted by how bright the eye finds it. The grey 53, 53, 53 gives about
// 0.036.
double Luminance(QRgb pixel) {
    auto channel = [](int value) {
        const double c = value / 255.0;
        // The straight branch serves channel values 0 to 10, the power curve those from 11 up.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) +
           0.0722 * channel(qBlue(pixel));
}

// The ratio of the lighter to the darker, so the order of the arguments does not matter. It runs
// from 1 for equal colours to 21 for black and white (1.05 / 0.05); the added 0.05 also keeps
// black from dividing by zero. White on the grey 53, 53, 53 gives about 12.3.
double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The background is the commonest colour of the area; the text is what
// stands out most from it.
double TextContrast(const QImage& image, const QRect& area) {
    // Keys are made opaque, so pixels that differ only in alpha count as one colour.
    std::map<QRgb, int> counts;
    // QRect's bottom and right are the last row and column inside it, hence <= in both loops.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    }
    QRgb background = 0;
    int most = 0;
    for (const auto& [colour, count] : counts) {
        // Strictly greater, so on a tie the colour with the lowest value stays, as the map is
        // walked in ascending order.
        if (count > most) {
            most = count;
            background = colour;
        }
    }
    // 1.0 is a colour against itself: an area of one colour returns it and fails the 4.5 limit.
    // Taking the best ignores the paler edge pixels of smoothed letters, but a frame line would
    // count as text too, which is why TextArea trims the frame away.
    double best = 1.0;
    for (const auto& entry : counts)
        best = std::max(best, Contrast(entry.first, background));
    return best;
}

// Tells whether there is any text to measure. A label that holds only a picture has an empty text
// and is left out, as is any widget of a kind not tried here; without this, blank areas would fail
// the contrast check.
bool ShowsText(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        return !label->text().isEmpty();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        return !button->text().isEmpty();
    if (const auto* edit = qobject_cast<const QLineEdit*>(&widget))
        return !edit->text().isEmpty();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(&widget))
        return !edit->toPlainText().isEmpty();
    if (const auto* combo = qobject_cast<const QComboBox*>(&widget))
        return !combo->currentText().isEmpty();
    if (const auto* list = qobject_cast<const wizard::CCheckListBox*>(&widget))
        return list->count() > 0;
    return false;
}

// Where a control's text stands: inside its frame, and for a check list to
// the right of the boxes, on its first line (the lines below are alike).
QRect TextArea(const QWidget& widget, const QWidget& window) {
    // In the window's coordinates, because the picture measured is a grab of the whole window.
    QRect area(widget.mapTo(&window, QPoint(0, 0)), widget.size());
    if (const auto* list = qobject_cast<const wizard::CCheckListBox*>(&widget)) {
        // Needs at least one item; ShowsText has already turned empty lists away.
        const QRect line = list->ItemRect(0);
        area = QRect(list->viewport()->mapTo(&window, line.topLeft()), line.size());
        // setLeft moves only the left edge, so the line gets narrower and its right end stays put.
        area.setLeft(area.left() + wizard::CCheckListBox::CheckWidth() + 2);
        return area;
    }
    if (qobject_cast<const QLabel*>(&widget) != nullptr)
        return area;
    // Takes 3 pixels off each side: 80 by 20 becomes 74 by 14. A control too small for that gives
    // an empty area, which the caller skips.
    return area.adjusted(kInset, kInset, -kInset, -kInset);
}

// Every enabled control of the window that shows a text.
void ExpectReadable(QWidget& window, const std::string& name) {
    SCOPED_TRACE(name);
    // Lets pending show and layout events run, so that the grab sees the controls in their places.
    QApplication::processEvents();
    const QImage image = window.grab().toImage();
    int checked = 0;
    for (QWidget* child : window.findChildren<QWidget*>()) {
        // isVisibleTo asks about the parents up to the window, so controls on a hidden page are
        // passed over. Disabled controls are left out, as greyed text is meant to be faint.
        if (!child->isVisibleTo(&window) || !child->isEnabled() || !ShowsText(*child))
            continue;
        // Clipped to the picture, since pixels outside it cannot be read.
        const QRect area = TextArea(*child, window).intersected(image.rect());
        if (area.isEmpty())
            continue;
        ++checked;
        EXPECT_GE(TextContrast(image, area), kReadableContrast)
            << child->metaObject()->className() << " " << child->objectName().toStdString();
    }
    // Without this, a window in which no control qualified would pass unmeasured.
    EXPECT_GT(checked, 0);
}

// Each wrapped text of the window has the lines it needs.
void ExpectTextsWhole(QWidget& window, const std::string& name) {
    SCOPED_TRACE(name);
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&window) || !label->wordWrap() || label->text().isEmpty())
            continue;
        // The height the text needs when wrapped at the label's present width must fit the height
        // the label has; a text wrapping to three lines in a label two lines high fails.
        EXPECT_LE(label->heightForWidth(label->width()), label->height())
            << label->text().toStdString();
    }
}

// A dark scheme of the kind a desktop theme hands out, for the whole
// application and for the labels in particular.
QPalette DarkDesktop() {
    QPalette dark;
    const QColor window(53, 53, 53);
    // setColor without a group sets the active, inactive and disabled colours alike.
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base})
        dark.setColor(role, window);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text,
                                     QPalette::HighlightedText, QPalette::ToolTipText})
        dark.setColor(role, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    return dark;
}

// Palette and style belong to the whole application, so each test saves them, sets the dark scheme
// and the wizard's own look over it, and puts them back afterwards.
class ReadableColoursTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
    }

    void SetUp() override {
        savedPalette = QApplication::palette();
        // The name is kept, not the pointer, because the application deletes its style object when
        // another replaces it.
        savedStyle = QApplication::style()->name();
        QApplication::setPalette(DarkDesktop());
        // A palette set for a class wins over the general one for its widgets, so labels need
        // overriding separately. Both come before SetUpApplication, which has to prevail over
        // them.
        QApplication::setPalette(DarkDesktop(), "QLabel");
        wizard::SetUpApplication(*qApp);

        drive.Write("EUDORA/In.mbx", "");
        drive.Write("EUDORA/Out.mbx", "");
        drive.Write("EUDORA/nndbase.txt", "alias ann ann@example.org\r\n");
        drive.Write("EUDORA/eudora.ini", "[Settings]\r\nSMTPServer=smtp.example.org\r\n");
        drive.MakeDirectory("EUDORA/Attach");
        job.eudoraDir = "C:\\EUDORA\\";
        job.profileName = "Ann";
        frame = std::make_unique<wizard::WizardFrame>(job, idle, palette);
        ASSERT_TRUE(frame->created());
    }

    // The application's own colours back for the tests after this one.
    void TearDown() override {
        // The window goes first, so that restoring style and palette does not restyle its widgets.
        frame.reset();
        QApplication::setStyle(QStyleFactory::create(savedStyle));
        QApplication::setPalette(savedPalette);
        for (const char* themed : wizard::kThemedPaletteClasses)
            QApplication::setPalette(savedPalette, themed);
        // Tooltips keep a palette of their own, which the calls above do not restore.
        QToolTip::setPalette(savedPalette);
    }

    QPalette savedPalette;
    QString savedStyle;
    testing_support::TempDrive drive;
    core::ImportJob job;
    wizard::IdleProcessing idle;
    wizard::UiPalette palette;
    // Declared last, so it is destroyed before the job, idle object and palette it was built with.
    std::unique_ptr<wizard::WizardFrame> frame;
};

TEST_F(ReadableColoursTest, EveryPageReadsOnADarkDesktopWithNoTextCut) {
    frame->show();
    // from[i] is the page before page i, so i = 2 enters the mailboxes page from the directories
    // page. It needs an entry for each of the kPageCount pages.
    const PageId from[] = {PageId::none,      PageId::welcome,      PageId::directories,
                           PageId::mailboxes, PageId::addressBooks, PageId::settings};
    for (int i = 0; i < wizard::kPageCount; ++i) {
        wizard::CBasePage* page = frame->page(wizard::PageAt(i));
        frame->ShowPage(page);
        // The directories page is drawn as the search leaves it, without
        // searching.
        if (page->pageId() != PageId::directories)
            page->OnEnterPage(from[i]);
        else
            page->wizard::CBasePage::OnEnterPage(from[i]);
        // Contrast is measured over the whole frame, the button bar included; wrapped texts are
        // checked on the page alone.
        ExpectReadable(*frame, "page " + std::to_string(i + 1));
        ExpectTextsWhole(*page, "page " + std::to_string(i + 1));
    }
}

// A job on the third of twelve mailboxes, for the progress window.
class ThirdOfTwelve : public core::ProgressTask {
  public:
    bool Step(bool& done) override {
        // Never done, so the progress window stays until the test stops it.
        done = false;
        return true;
    }
    int GetPercent() override { return 25; }
    core::ProgressItem CurrentItem() const override {
        return {"Work\\Projects\\Quarterly", 3, 12, core::TextId::kMailboxCount};
    }
};

TEST_F(ReadableColoursTest, EveryDialogReadsOnADarkDesktopWithNoTextCut) {
    ThirdOfTwelve task;
    testing_support::ManualMilliseconds clock = testing_support::OneSlicePerCall();
    // Held by a plain pointer, as the window is deleted through the posted deletion sent at the
    // end of the test.
    auto* progress =
        new wizard::ProgressDialog(task, "Importing Mailboxes...", idle, nullptr, clock);
    bool done = false;
    // One step gives the window its item name and count; before it those labels are empty and
    // would be skipped by the check.
    progress->IdleStep(done);
    ASSERT_FALSE(progress->shownItemName().isEmpty());
    wizard::MailboxExistsDialog mailboxExists("Work\\Projects");
    wizard::AddressBookExistsDialog addressBookExists("C:\\AddrBks\\nndbase.ldi");
    wizard::SuiteRunningDialog suiteRunning([] { return true; });
    wizard::DirectoriesDialog directories("Save address books in directory:", "C:\\EUDORA",
                                          nullptr);
    wizard::NewFolderDialog newFolder("C:\\EUDORA", nullptr);
    QMessageBox message(QMessageBox::NoIcon, "Postrider Import Utility",
                        "Unable to open file: C:\\X", QMessageBox::Ok);
    const std::pair<QDialog*, const char*> dialogs[] = {
        {&mailboxExists, "mailbox exists"},
        {&addressBookExists, "address book exists"},
        {&suiteRunning, "suite running"},
        {&directories, "directories"},
        {&newFolder, "new folder"},
        {&message, "message"},
        {progress, "progress"},
    };
    for (const auto& [dialog, name] : dialogs) {
        dialog->show();
        ExpectReadable(*dialog, name);
        ExpectTextsWhole(*dialog, name);
        dialog->hide();
    }
    // The task is a local, so the progress window is stopped and its deletion carried out before
    // the task goes out of scope.
    progress->Stop();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
