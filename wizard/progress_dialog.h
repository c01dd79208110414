// The modeless progress window: it runs an engine's job in slices from idle
// calls, shows its percentage in the bar and the item it is on with their
// count below, keeps the main window disabled, and tells the current page
// when the job has ended. Stop (also Enter and Escape) ends the job early; a
// stopping signal abandons it.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "core/progress_task.h"
#include "wizard/idle_processing.h"
#include "wizard/progress_pacing.h"

class QLabel;
class QPushButton;

namespace wizard {

class ProgressDialog : public QDialog, public IdleTask {
    Q_OBJECT

  public:
    // Told once, when the job has ended: true when it succeeded.
    using JobFinished = std::function<void(bool success)>;

    // A window of its own, not a child of the main window: Qt disables the
    // children of a disabled window, and this one must stay usable.
    // job is stepped until it ends or Stop; its owner keeps it until then.
    ProgressDialog(core::ProgressTask& job, const std::string& title, IdleProcessing& idle,
                   JobFinished jobFinished, MillisecondsClock& clock);
    ~ProgressDialog() override;

    // Between slices, a stopping signal abandons the job.
    void IdleStep(bool& done) override;
    // Lets go of the job as Stop does, but tells no page: the program ends.
    void Abandon() override;
    // The Stop button.
    void Stop();

    int shownPercent() const { return pacing_.shownPercent(); }
    // The item's name and its count ("Mailbox 3 of 300"), as shown.
    QString shownItemName() const;
    QString shownItemCount() const;

    // Escape and Enter: Stop.
    void reject() override;
    void accept() override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void EndDialog();
    void ShowItem(const core::ProgressItem& item);

    ProgressPacing pacing_;
    IdleProcessing& idle_;
    JobFinished jobFinished_;
    QPushButton* stop_ = nullptr;
    QLabel* itemName_ = nullptr;
    QLabel* itemCount_ = nullptr;
    core::ProgressItem shownItem_;
    QRect bar_;
    bool ended_ = false;
};

// Shows the progress window for the engines' jobs in the wizard: the job is
// handed to a new ProgressDialog over the main window, which becomes the
// idle task.
class WizardProgressRunner {
  public:
    WizardProgressRunner(IdleProcessing& idle, ProgressDialog::JobFinished jobFinished,
                         QWidget* mainWindow, MillisecondsClock& clock = MonotonicMilliseconds());

    // Steps task under the progress window titled titleId; the owner keeps
    // the task until the window tells of its end.
    void RunWithProgress(core::ProgressTask& task, uint16_t titleId);

  private:
    IdleProcessing& idle_;
    ProgressDialog::JobFinished jobFinished_;
    QWidget* mainWindow_;
    MillisecondsClock& clock_;
};

}  // namespace wizard
