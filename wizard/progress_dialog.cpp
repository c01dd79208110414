/*
 * Runs a core::ProgressTask behind a modeless window. WizardProgressRunner creates the dialog,
 * shows it and then registers it as the idle task; from there each IdleStep lets ProgressPacing
 * work for a while and refreshes what changed. The run ends through EndDialog, which reports to
 * jobFinished_, or through Abandon, which reports nothing; ended_ makes whichever comes second
 * return without effect.
 */
#include "wizard/progress_dialog.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <string>
#include <utility>

#include "core/messages.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/system.h"
#include "wizard/ansi_text.h"
#include "wizard/dialog_builder.h"
#include "wizard/ui_helpers.h"

namespace wizard {
namespace {

const QColor kNavy(0, 0, 128);
constexpr uint16_t kStopButton = 2;
constexpr uint16_t kBarPlaceHolder = 1035;
constexpr uint16_t kItemName = 1036;
constexpr uint16_t kItemCount = 1037;

// "Mailbox 3 of 300": text id with the number, and the count.
std::string CountText(uint16_t id, size_t number, size_t count) {
    return core::FormatText(id, std::to_string(number)) + ' ' +
           core::FormatText(core::TextId::kCountTotal, std::to_string(count));
}

}  // namespace

ProgressDialog::ProgressDialog(core::ProgressTask& job, const std::string& title,
                               IdleProcessing& idle, JobFinished jobFinished,
                               MillisecondsClock& clock)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      pacing_(job, clock),
      idle_(idle),
      jobFinished_(std::move(jobFinished)) {
    setAttribute(Qt::WA_DeleteOnClose);
    // Without the template the control pointers stay null, which is why later uses of them are
    // checked.
    if (BuildFromTemplate(core::DialogId::kProgress, *this)) {
        stop_ = FindControl<QPushButton>(*this, kStopButton);
        // Only the placeholder's rectangle is kept; paintEvent draws the bar there itself.
        bar_ = FindControl(*this, kBarPlaceHolder)->geometry();
        itemName_ = FindControl<QLabel>(*this, kItemName);
        itemCount_ = FindControl<QLabel>(*this, kItemCount);
    }
    setWindowTitle(ToQString(title));
    if (stop_ != nullptr) {
        stop_->setDefault(true);
        connect(stop_, &QPushButton::clicked, this, &ProgressDialog::Stop);
    }
}

ProgressDialog::~ProgressDialog() {
    // Covers a window destroyed without passing through EndDialog or Abandon.
    idle_.ClearIdleTask(this);
}

void ProgressDialog::IdleStep(bool& done) {
    done = false;
    if (platform::InterruptRequested()) {
        done = true;
        Abandon();
        return;
    }
    const int before = pacing_.shownPercent();
    const ProgressPacing::Outcome outcome = pacing_.IdleStep();
    if (pacing_.shownPercent() != before)
        update(bar_);
    if (pacing_.item() != shownItem_)
        ShowItem(pacing_.item());
    if (outcome == ProgressPacing::Outcome::working)
        return;
    done = true;
    EndDialog();
}

// A long name loses its middle, where a path is least telling; the whole
// name is in the tooltip.
void ProgressDialog::ShowItem(const core::ProgressItem& item) {
    shownItem_ = item;
    if (itemName_ == nullptr || itemCount_ == nullptr)
        return;
    // Item number 0 stands for no item and empties both labels.
    const bool shown = item.number > 0;
    const QString name = shown ? ToQString(item.name) : QString();
    itemName_->setText(
        itemName_->fontMetrics().elidedText(name, Qt::ElideMiddle, itemName_->width()));
    itemName_->setToolTip(name);
    itemCount_->setText(shown ? ToQString(CountText(item.countTextId, item.number, item.count))
                              : QString());
    FitWrappedText(*itemName_);
    FitWrappedText(*itemCount_);
}

QString ProgressDialog::shownItemName() const {
    return itemName_ != nullptr ? itemName_->text() : QString();
}

QString ProgressDialog::shownItemCount() const {
    return itemCount_ != nullptr ? itemCount_->text() : QString();
}

void ProgressDialog::Abandon() {
    if (ended_)
        return;
    ended_ = true;
    idle_.ClearIdleTask(this);
    // Drops the pointer to the job, so nothing here touches it once its owner lets go of it.
    pacing_.Stop();
    hide();
    deleteLater();
}

void ProgressDialog::Stop() {
    // Must come before EndDialog, which reads stopped() to report the run as unsuccessful.
    pacing_.Stop();
    EndDialog();
}

// QDialog also calls this when a visible window is closed, so closing it ends the job like the
// Stop button.
void ProgressDialog::reject() {
    Stop();
}

void ProgressDialog::accept() {
    Stop();
}

// The page hears of the end before the window goes, so that it can enable
// the main window and move on.
void ProgressDialog::EndDialog() {
    if (ended_)
        return;
    // Set before the callback, so that a Stop arriving while jobFinished_ runs cannot report the
    // end twice.
    ended_ = true;
    idle_.ClearIdleTask(this);
    const bool success = !pacing_.stopped();
    if (jobFinished_)
        jobFinished_(success);
    hide();
    // Deletion waits for the event loop because this can run inside IdleStep or the button's
    // clicked signal, which still use the object.
    deleteLater();
}

void ProgressDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // A one pixel pen draws a rectangle one pixel wider and higher than its size; the adjustment
    // keeps the frame inside bar_.
    painter.drawRect(bar_.adjusted(0, 0, -1, -1));
    const int percent = pacing_.shownPercent();
    if (percent <= 0)
        return;
    // The frame takes a pixel on each side: a bar 202 wide has 200 to fill, and 37 percent gives
    // 200 * 37 / 100 = 74.
    const int32_t fillWidth = (static_cast<int32_t>(bar_.width() - 2) * percent) / 100;
    painter.fillRect(QRect(bar_.left() + 1, bar_.top() + 1, fillWidth, bar_.height() - 2), kNavy);
}

WizardProgressRunner::WizardProgressRunner(IdleProcessing& idle,
                                           ProgressDialog::JobFinished jobFinished,
                                           QWidget* mainWindow, MillisecondsClock& clock)
    : idle_(idle), jobFinished_(std::move(jobFinished)), mainWindow_(mainWindow), clock_(clock) {}

void WizardProgressRunner::RunWithProgress(core::ProgressTask& task, uint16_t titleId) {
    // No delete follows, since the window deletes itself at its end. It gets a copy of
    // jobFinished_, so the runner can serve further jobs.
    auto* dialog = new ProgressDialog(task, core::LoadText(titleId), idle_, jobFinished_, clock_);
    ShowModelessOverMain(*dialog, mainWindow_);
    idle_.SetIdleTask(dialog);
}

}  // namespace wizard
