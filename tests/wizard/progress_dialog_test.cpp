/*
 * Drives the progress window by hand. A scripted job goes to a WizardProgressRunner, which leaves
 * a ProgressDialog as the idle task, and each OnIdle call then stands for one turn of the event
 * loop. The clock spends the whole budget at every reading, so one call runs one slice and the
 * tests can count calls. The outcome comes back through a callback into a list. Posted deletions
 * are sent explicitly, as no event loop runs here.
 */
#include "wizard/progress_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <string>
#include <vector>

#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/wizard/manual_clock.h"

namespace {

using testing_support::ManualMilliseconds;

// A job of a number of slices, each on the next of its items.
class OneSliceJob : public core::ProgressTask {
  public:
    explicit OneSliceJob(int slices = 1) : slices_(slices) {}
    bool Step(bool& done) override {
        // With slices_ at 3, the calls leave stepped at 1, 2 and 3 and the third sets done. The
        // return is true throughout, so a failure in these tests comes from Stop, not from the
        // job.
        done = ++stepped >= slices_;
        return true;
    }
    // Fixed at 50, so a bar showing 100 cannot have taken it from the job.
    int GetPercent() override { return 50; }
    core::ProgressItem CurrentItem() const override {
        return {name + std::to_string(stepped), static_cast<size_t>(stepped),
                static_cast<size_t>(slices_), core::TextId::kMailboxCount};
    }
    int stepped = 0;
    std::string name = "Work\\Box";

  private:
    int slices_;
};

class ProgressDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::InstallResources(&resources::ProgramResources());
        mainWindow.resize(456, 334);
        mainWindow.show();
    }

    wizard::ProgressDialog* Run(core::ProgressTask& job, uint16_t titleId) {
        wizard::WizardProgressRunner runner(
            idle, [this](bool success) { finished.push_back(success); }, &mainWindow, clock);
        runner.RunWithProgress(job, titleId);
        // The runner ends with this function while the dialog lives on as the idle task. The cast
        // gives null when the idle task is absent or of another kind, so callers assert on it
        // first.
        return dynamic_cast<wizard::ProgressDialog*>(idle.idleTask());
    }

    QWidget mainWindow;
    wizard::IdleProcessing idle;
    ManualMilliseconds clock = testing_support::OneSlicePerCall();
    // One entry for each report, so a second report of the same end would show as an extra
    // element.
    std::vector<bool> finished;
};

TEST_F(ProgressDialogTest, WindowEndsOneCallAfterTheJobWithTheBarFull) {
    OneSliceJob job(3);
    wizard::ProgressDialog* dialog = Run(job, core::TextId::kImportingMailboxes);
    ASSERT_NE(dialog, nullptr);
    QPointer<wizard::ProgressDialog> watched(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isEnabled());
    EXPECT_FALSE(mainWindow.isEnabled());
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Importing Mailboxes...");
    for (int pass = 0; pass < 3; ++pass)
        idle.OnIdle();
    EXPECT_TRUE(finished.empty());
    // Three slices took three calls: the bar is already full, but the end is reported only by the
    // fourth call.
    EXPECT_EQ(dialog->shownPercent(), 100);
    idle.OnIdle();
    EXPECT_EQ(finished, std::vector<bool>{true});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

TEST_F(ProgressDialogTest, NamesTheItemInHandAndCountsThem) {
    OneSliceJob job(300);
    wizard::ProgressDialog* dialog = Run(job, core::TextId::kImportingMailboxes);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->shownItemName(), "") << "no item before the first call";
    EXPECT_EQ(dialog->shownItemCount(), "");
    idle.OnIdle();
    idle.OnIdle();
    EXPECT_EQ(dialog->shownItemName().toStdString(), "Work\\Box2");
    EXPECT_EQ(dialog->shownItemCount().toStdString(), "Mailbox 2 of 300");

    // A name too long for the line loses its middle; the tooltip has it whole.
    job.name = "Work\\" + std::string(200, 'x') + "\\Archive";
    idle.OnIdle();
    const QString shown = dialog->shownItemName();
    EXPECT_TRUE(shown.startsWith("Work\\xx")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("\\Archive3")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    bool tipWhole = false;
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        tipWhole = tipWhole || label->toolTip().toStdString() == job.name + "3";
    EXPECT_TRUE(tipWhole);
    // The job is a local and idle belongs to the fixture, so the dialog is stopped before the job
    // goes out of scope.
    dialog->Stop();
}

TEST_F(ProgressDialogTest, StopTellsThePageOfAFailureAndStepsTheJobNoMore) {
    OneSliceJob job(100);
    wizard::ProgressDialog* dialog = Run(job, core::TextId::kConvertingAddressBooks);
    ASSERT_NE(dialog, nullptr);
    idle.OnIdle();
    dialog->findChild<QPushButton*>()->click();
    EXPECT_EQ(finished, std::vector<bool>{false});
    EXPECT_EQ(idle.idleTask(), nullptr);
    // The click alone reported the failure, with no idle call between. This count must still hold
    // after one more OnIdle.
    const int stepped = job.stepped;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    idle.OnIdle();
    EXPECT_EQ(job.stepped, stepped);
}

}  // namespace
