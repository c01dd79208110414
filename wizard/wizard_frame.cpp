/*
 * Builds the main window and moves the user through its pages. The constructor works out the
 * geometry, creates all pages hidden, then adds the button bar and the step list, and enters the
 * first page. The bar's commands call GoForward and GoBack, which turn the current page's answer
 * into a target number; Navigate shows that page, tells it where the user came from and sets the
 * focus. Sizes come from the layout resources, with fallback values set beforehand.
 */
#include "wizard/wizard_frame.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "core/resources.h"
#include "core/text_ids.h"
#include "wizard/base_page.h"
#include "wizard/page_factory.h"
#include "wizard/steps_view.h"
#include "wizard/ui_palette.h"
#include "wizard/wizard_view.h"

namespace wizard {
namespace {

constexpr char kTitle[] = "Lumivard Import Utility for Eudora";

// What a thin border and a caption took of the window on the original
// system: one pixel each side, and a caption of 20 pixels with its line.
constexpr int kBorder = 1;
constexpr int kCaption = 20;

// Only the element at index is read, so it alone gets the fallback, which stands if the load
// writes nothing there.
int16_t LayoutValue(uint16_t id, int index, int16_t fallback) {
    int16_t values[4] = {0, 0, 0, 0};
    values[index] = fallback;
    (void)core::LoadLayoutValues(id, values);
    return values[index];
}

// The values are left, top, right and bottom; the fallbacks give 456 by 334.
QSize MainWindowSize() {
    int16_t values[4] = {50, 50, 506, 384};
    (void)core::LoadLayoutValues(core::LayoutId::kMainWindow, values);
    return QSize(values[2] - values[0], values[3] - values[1]);
}

int StepListWidth() {
    return LayoutValue(core::LayoutId::kStepList, 0, 140);
}

int ButtonBarHeight() {
    int16_t values[4] = {0, 0, 0, 52};
    (void)core::LoadLayoutValues(core::LayoutId::kButtonBar, values);
    return values[3] - values[1];
}

}  // namespace

QRect MainWindowRect(const QSize& desktop) {
    const QSize size = MainWindowSize();
    // The halves of (left - right) and (top - bottom): negative, toward zero.
    const int halfWidth = -size.width() / 2;
    // With the fallback size on 640 x 480 the corner is 320 - 228 = 92 and 240 - 167 = 73.
    const int halfHeight = -size.height() / 2;
    return QRect(desktop.width() / 2 + halfWidth, desktop.height() / 2 + halfHeight, size.width(),
                 size.height());
}

QPoint MainWindowPosition(const QRect& available) {
    // On an area 400 wide starting at 0, a window 456 wide would be centred at 200 - 228 = -28;
    // the maximum below brings it back to 0.
    const QPoint centred = available.topLeft() + MainWindowRect(available.size()).topLeft();
    return {std::max(available.left(), centred.x()), std::max(available.top(), centred.y())};
}

QSize MainWindowClientSize() {
    const QSize outer = MainWindowSize();
    // The fallback size of 456 by 334 leaves 454 by 313.
    return QSize(outer.width() - 2 * kBorder, outer.height() - kCaption - kBorder);
}

WizardFrame::WizardFrame(core::ImportJob& job, IdleProcessing& idle, UiPalette& palette)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      importJob(job),
      idleProcessing(idle),
      uiPalette(palette) {
    setWindowTitle(QString::fromLatin1(kTitle));
    const QSize client = MainWindowClientSize();
    // Qt's fixed size is that of the client area, while move places the outer corner, frame
    // included.
    setFixedSize(client);
    QScreen* screen = QGuiApplication::primaryScreen();
    move(MainWindowPosition(screen != nullptr ? screen->availableGeometry()
                                              : QRect(0, 0, 640, 480)));

    const int barHeight = ButtonBarHeight();
    // A QRect made from two points includes both, hence the - 1. With the fallbacks it runs from
    // (140, 0) to (453, 260), so it is 314 wide and 261 high.
    area = QRect(QPoint(StepListWidth(), 0),
                 QPoint(client.width() - 1, client.height() - barHeight - 1));
    // Needs area, which centres the pages.
    CreatePages();

    WizardView::Commands commands;
    commands.next = [this] { GoForward(true); };
    commands.skip = [this] { GoForward(false); };
    commands.back = [this] { GoBack(); };
    commands.close = [this] { close(); };
    bar = new WizardView(this, palette, std::move(commands));
    bar->setGeometry(0, client.height() - barHeight, client.width(), barHeight);
    bar->show();

    steps = new StepsView(this, palette);
    steps->setGeometry(0, 0, StepListWidth(), client.height() - barHeight);
    steps->show();

    // Comes last because ShowPage uses the step list and FocusCurrentPage uses the bar.
    // OnEnterPage is called directly, with none, as no page was left.
    ShowPage(pages[0]);
    pages[0]->OnEnterPage(PageId::none);
    FocusCurrentPage();
}

WizardFrame::~WizardFrame() = default;

JobStart WizardFrame::StartJob(core::ProgressTask& task, uint16_t titleId) {
    if (hooks != nullptr)
        return hooks->Start(task, titleId);
    // Without hooks the call returns only after the task has ended, so the answer is never that it
    // is still running.
    return core::RunToEnd(task, titleId, nullptr) ? JobStart::finished : JobStart::failed;
}

core::CollisionPrompter* WizardFrame::prompter() const {
    return hooks != nullptr ? &hooks->prompter() : nullptr;
}

void WizardFrame::CreatePages() {
    for (int i = 0; i < kPageCount; ++i) {
        CBasePage* created = CreatePage(PageAt(i), *this);
        created->hide();
        // The fonts are taken from the first page before any page's OnInitialUpdate, so that every
        // page can use them there.
        if (i == 0)
            uiPalette.CreatePageFonts(*created);
        created->OnInitialUpdate();
        const QSize size = created->templateSize();
        created->setGeometry(area.left() + (area.width() - size.width()) / 2,
                             area.top() + (area.height() - size.height()) / 2, size.width(),
                             size.height());
        pages[static_cast<size_t>(i)] = created;
    }
}

CBasePage* WizardFrame::page(PageId id) const {
    // An id without a page has an index outside the array and yields nullptr.
    const int index = PageIndex(id);
    if (index < 0 || index >= kPageCount)
        return nullptr;
    return pages[static_cast<size_t>(index)];
}

void WizardFrame::ShowPage(CBasePage* shown) {
    shown->show();
    // Showing the current page again leaves previous alone, so it still names the page that was
    // left last.
    if (current != nullptr && current != shown) {
        current->hide();
        previous = current;
    }
    current = shown;
    steps->SetCurrentStep(PageIndex(shown->pageId()));
}

void WizardFrame::GoForward(bool check) {
    if (current == nullptr)
        return;
    // Skip does not ask the page at all and counts as the answer to go on.
    const PageAnswer answer = check ? current->OnNext() : kGoOn;
    Navigate(NavigationTarget(current->pageId(), answer, Direction::forward));
}

void WizardFrame::GoBack() {
    if (current == nullptr)
        return;
    Navigate(NavigationTarget(current->pageId(), current->OnBack(), Direction::back));
}

// Without a target, or with a number that belongs to no page, the current page stays and is not
// entered again.
void WizardFrame::Navigate(std::optional<int> target) {
    if (!target)
        return;
    const std::optional<PageId> id = PageOfNumber(*target);
    if (!id)
        return;
    ShowPage(page(*id));
    // Must follow ShowPage, which has just stored the page left in previous.
    current->OnEnterPage(previous != nullptr ? previous->pageId() : PageId::none);
    FocusCurrentPage();
}

void WizardFrame::FocusCurrentPage() {
    if (current == nullptr)
        return;
    QWidget* first = current->FirstFocus();
    // Visibility is tested relative to this window because the constructor calls this while the
    // window itself is still hidden; isVisible would be false for every control then.
    if (first == nullptr || !first->isVisibleTo(this) || !first->isEnabled())
        first = bar->defaultButton();
    if (first != nullptr)
        first->setFocus(Qt::OtherFocusReason);
}

bool WizardFrame::created() const {
    for (const CBasePage* each : pages) {
        if (each == nullptr || !each->built())
            return false;
    }
    return true;
}

void WizardFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), uiPalette.LightGreyBrush());
}

// Keys the focused control leaves alone: Return presses the default button,
// Escape closes the wizard as Cancel does.
void WizardFrame::keyPressEvent(QKeyEvent* event) {
    QPushButton* target = nullptr;
    // The Enter key of the number pad carries KeypadModifier, so that modifier is let through;
    // Shift or Ctrl with these keys goes to the base class.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            target = bar->defaultButton();
        else if (event->key() == Qt::Key_Escape)
            target = bar->closeButton();
    }
    if (target == nullptr) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Qt's click does nothing on a disabled button, so a key cannot do what the mouse could not.
    target->click();
}

void WizardFrame::closeEvent(QCloseEvent* event) {
    // The bar's close command calls close() and so passes this test as well.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    event->accept();
}

// Choosing the modern form again keeps the counts gathered so far, and leaving it discards them.
// UseModernForm, by contrast, starts new counts.
void WizardFrame::ChooseModernForm(bool modern) {
    if (!modern)
        modernForm.reset();
    else if (!modernForm)
        modernForm.emplace();
}

}  // namespace wizard
