// The stopping signals in the wizard: mid-import, the job is let go of
// between slices and its temporary files go with it; the program then ends
// with 128 plus the signal's number, as an unattended run does.
#include "wizard/interrupt_watch.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QPushButton>
#include <memory>

#include "core/import_job.h"
#include "core/resources.h"
#include "platform/resource_store.h"
#include "platform/system.h"
#include "resources/program_resources.h"
#include "tests/support/captured_messages.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_drive.h"
#include "tests/wizard/demo_drive.h"
#include "tests/wizard/manual_clock.h"
#include "wizard/base_page.h"
#include "wizard/engine_hooks.h"
#include "wizard/idle_processing.h"
#include "wizard/progress_dialog.h"
#include "wizard/ui_palette.h"
#include "wizard/wizard_frame.h"
#include "wizard/wizard_view.h"

namespace {

constexpr int kIdleMilliseconds = 60000;
constexpr int kMaxSlices = 10000;

using wizard_testing::TemporaryFilesBelow;

class InterruptWatchTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
    }
    void TearDown() override {
        platform::ForgetInterrupt();
        signal(SIGTERM, SIG_DFL);
    }
};

TEST_F(InterruptWatchTest, TermMidImportLetsGoOfTheJobAndItsTemporaryFiles) {
    testing_support::TempDrive drive;
    wizard_testing::LayOutDemoDrive(drive);
    core::ImportJob job;
    wizard::IdleProcessing idle;
    wizard::UiPalette palette;
    auto frame = std::make_unique<wizard::WizardFrame>(job, idle, palette);
    ASSERT_TRUE(frame->created());
    testing_support::ManualMilliseconds clock = testing_support::OneSlicePerCall();
    auto hooks = std::make_unique<wizard::EngineHooks>(*frame, clock);
    testing_support::CapturedMessages messages;
    platform::InstallInterruptHandler();
    int ended = 0;
    wizard::InterruptWatch watch(idle, [&ended] { ++ended; });
    frame->show();
    for (int page = 0; page < 2; ++page) {
        frame->buttonBar().button(wizard::Button::kNext)->click();
        wizard::RunUntilIdle(idle, kIdleMilliseconds);
    }
    ASSERT_EQ(frame->currentPage()->pageId(), wizard::PageId::mailboxes);
    frame->buttonBar().button(wizard::Button::kNext)->click();
    ASSERT_NE(dynamic_cast<wizard::ProgressDialog*>(idle.idleTask()), nullptr);

    // Slices until one has left a finished mailbox waiting in its temporary
    // file; then the signal, as from kill.
    for (int slice = 0; slice < kMaxSlices && TemporaryFilesBelow(drive.root()) == 0; ++slice) {
        ASSERT_NE(idle.idleTask(), nullptr);
        idle.OnIdle();
    }
    ASSERT_GT(TemporaryFilesBelow(drive.root()), 0u);
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_EQ(ended, 0);
    watch.Check();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(idle.idleTask(), nullptr);
    EXPECT_EQ(platform::InterruptSignal(), SIGTERM);
    // The program then ends: the page lets go of its job, what the job did
    // kept for the summary; then the pages go.
    frame->currentPage()->LetGoOfJob();
    const wizard::ImportResults& results = frame->results();
    EXPECT_EQ(results.mailboxes.end, wizard::ImportEnd::stopped);
    EXPECT_EQ(results.mailboxes.chosen, 4u);  // In, Out, Projects, Budget
    EXPECT_GT(results.report.mailboxes.size(), 0u);
    EXPECT_EQ(TemporaryFilesBelow(drive.root()), 0u);
    hooks.reset();
    frame.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TemporaryFilesBelow(drive.root()), 0u);
    EXPECT_TRUE(messages.texts().empty());
}

// The program itself, on the offscreen platform: once it has caught the
// signals (its SigCgt mask in /proc holds SIGTERM), SIGTERM ends it with 143
// and its line on standard error; a kill by the signal itself would say
// nothing.
TEST_F(InterruptWatchTest, TheWizardEndsWithTheSignalsStatus) {
    testing_support::TempDrive drive;
    wizard_testing::LayOutDemoDrive(drive);
    const std::string script =
        "QT_QPA_PLATFORM=offscreen " + testing_support::ProgramCommand(drive, "") +
        " 2>&1 & pid=$!\n"
        "for i in $(seq 300); do\n"
        "  mask=$(awk '/^SigCgt/ {print $2}' /proc/$pid/status 2>/dev/null)\n"
        "  [ -n \"$mask\" ] && [ $(( 0x$mask & 0x4000 )) -ne 0 ] && break\n"
        "  sleep 0.05\n"
        "done\n"
        "kill -TERM $pid; wait $pid; echo \"exit=$?\"";
    const testing_support::Outcome outcome = testing_support::RunScript(script);
    EXPECT_EQ(outcome.status, 128 + SIGTERM) << outcome.output;
    EXPECT_FALSE(outcome.output.empty());
}

}  // namespace
