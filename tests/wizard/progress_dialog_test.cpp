#include "wizard/progress_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/wizard/manual_clock.h"

namespace {

using testing_support::ManualClock;

class OneSliceJob : public core::ProgressTask {
  public:
    explicit OneSliceJob(int slices = 1) : slices_(slices) {}
    bool Step(bool& done) override {
        done = ++stepped >= slices_;
        return true;
    }
    int GetPercent() override { return 50; }
    int stepped = 0;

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

    wizard::WizardProgressRunner Runner() {
        return wizard::WizardProgressRunner(
            idle, [this](bool success) { finished.push_back(success); }, &mainWindow, clock);
    }

    // Runs the idle processing until the dialog has gone, advancing the
    // clock a second after every few passes.
    void RunUntilEnded(int maxSeconds) {
        for (int second = 0; second < maxSeconds && idle.idleTask() != nullptr; ++second) {
            for (int pass = 0; pass < 5 && idle.idleTask() != nullptr; ++pass)
                idle.OnIdle();
            ++clock.now;
        }
    }

    QWidget mainWindow;
    wizard::IdleProcessing idle;
    ManualClock clock;
    std::vector<bool> finished;
};

TEST_F(ProgressDialogTest, JobDoneAtOnceKeepsTheWindowUpWhileTheBarFills) {
    OneSliceJob job;
    wizard::WizardProgressRunner runner = Runner();
    runner.RunWithProgress(job, core::TextId::kImportingMailboxes);
    auto* dialog = dynamic_cast<wizard::ProgressDialog*>(idle.idleTask());
    ASSERT_NE(dialog, nullptr);
    QPointer<wizard::ProgressDialog> watched(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isEnabled());
    EXPECT_FALSE(mainWindow.isEnabled());
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Importing Mailboxes...");
    RunUntilEnded(3);
    EXPECT_TRUE(finished.empty());
    EXPECT_EQ(dialog->shownPercent(), 66);
    RunUntilEnded(10);
    EXPECT_EQ(finished, std::vector<bool>{true});
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

TEST_F(ProgressDialogTest, StopTellsThePageOfAFailureAndStepsTheJobNoMore) {
    OneSliceJob job(100);
    wizard::WizardProgressRunner runner = Runner();
    runner.RunWithProgress(job, core::TextId::kConvertingAddressBooks);
    auto* dialog = dynamic_cast<wizard::ProgressDialog*>(idle.idleTask());
    ASSERT_NE(dialog, nullptr);
    idle.OnIdle();
    dialog->findChild<QPushButton*>()->click();
    EXPECT_EQ(finished, std::vector<bool>{false});
    EXPECT_EQ(idle.idleTask(), nullptr);
    const int stepped = job.stepped;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    idle.OnIdle();
    EXPECT_EQ(job.stepped, stepped);
}

}  // namespace
