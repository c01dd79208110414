/*
 * Polls the caller's check from a timer while the dialog is on the screen. The constructor only
 * connects things; showEvent starts the first wait, and Look either starts the next one or closes
 * the dialog.
 */
#include "wizard/suite_running_dialog.h"

#include <QPushButton>
#include <QTimer>

#include "wizard/dialog_builder.h"

namespace wizard {
namespace {

constexpr uint16_t kTemplate = 426;
constexpr uint16_t kCancelButton = 2;

}  // namespace

SuiteRunningDialog::SuiteRunningDialog(std::function<bool()> check, int first, int later)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      isSuiteRunning(std::move(check)),
      timer(new QTimer(this)),
      firstLook(first),
      laterLook(later) {
    // The templates are compiled in, and the tests build every one.
    (void)BuildFromTemplate(kTemplate, *this);
    if (auto* cancel = qobject_cast<QPushButton*>(FindControl(*this, kCancelButton)))
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Each wait is started by hand after the check has returned, so a slow check cannot make looks
    // pile up.
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this] { Look(); });
    // Keeps a pending look from running after Cancel.
    connect(this, &QDialog::finished, timer, &QTimer::stop);
}

void SuiteRunningDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    timer->start(firstLook);
}

void SuiteRunningDialog::Look() {
    if (isSuiteRunning()) {
        timer->start(laterLook);
        return;
    }
    // Gives the same result code as Cancel, so a caller cannot tell the two apart by it.
    reject();
}

}  // namespace wizard
