/*
 * Checks how a sliced task is run to its end, handed over or stopped, and who releases it. The
 * tests put a counting task on the stack, wrap it in a TaskPtr and pass it to RunWithProgress or
 * DriveTask; letting go of the pointer ends in Release, which here just counts, so nothing tries
 * to free stack memory. A recording meter and runner, installed through global setters, note what
 * the core reports and hands on. The fixtures undo those settings after each test.
 */
#include "core/progress_task.h"

#include <gtest/gtest.h>

#include <csignal>
#include <utility>
#include <vector>

#include "core/collision.h"
#include "core/text_ids.h"
#include "platform/system.h"

namespace {

constexpr uint16_t kTitle = core::TextId::kImportingMailboxes;

// A task of a fixed number of steps that can fail at one of them.
class CountingTask : public core::ProgressTask {
  public:
    // failAt counts from 1, because Step raises the count before it compares; 0 therefore means no
    // failure. steps must not be 0, since GetPercent divides by it.
    CountingTask(int steps, int failAt) : steps_(steps), failAt_(failAt) {}

    bool Step(bool& done) override {
        ++stepped;
        if (stepped == failAt_)
            return false;
        done = stepped >= steps_;
        return true;
    }
    void Release() override { ++released; }
    int GetPercent() override { return stepped * 100 / steps_; }

    int stepped = 0;
    int released = 0;

  private:
    int steps_;
    int failAt_;
};

class RecordingMeter : public core::ProgressMeter {
  public:
    void Show(uint16_t titleId, int percent) override { shown.emplace_back(titleId, percent); }
    void Finish() override { ++finished; }

    std::vector<std::pair<uint16_t, int>> shown;
    int finished = 0;
};

// release() gives up ownership without calling Release, so a test can tell a task that was handed
// over (released stays 0) from one that ran and was let go.
class RecordingRunner : public core::ProgressRunner {
  public:
    bool RunWithProgress(core::TaskPtr<> task, uint16_t titleId) override {
        received = task.release();
        title = titleId;
        return true;
    }

    core::ProgressTask* received = nullptr;  // kept, not released
    uint16_t title = 0;
};

class ProgressTaskTest : public ::testing::Test {
  protected:
    void SetUp() override { previousMeter = core::SetProgressMeter(&meter); }
    // The meter dies with the fixture and a runner with its test body, so neither may stay
    // installed.
    void TearDown() override {
        core::SetProgressMeter(previousMeter);
        core::SetProgressRunner(nullptr);
    }

    RecordingMeter meter;
    core::ProgressMeter* previousMeter = nullptr;
};

TEST_F(ProgressTaskTest, RunnerTakesTheTaskOver) {
    RecordingRunner runner;
    EXPECT_EQ(core::SetProgressRunner(&runner), nullptr);
    CountingTask task(3, 0);
    EXPECT_TRUE(core::RunWithProgress(core::TaskPtr<>(&task), kTitle));
    EXPECT_EQ(runner.received, &task);
    EXPECT_EQ(runner.title, kTitle);
    EXPECT_EQ(task.stepped, 0);
    EXPECT_EQ(task.released, 0);
}

TEST_F(ProgressTaskTest, WithoutRunnerTheTaskIsSteppedToItsEndAndReleasedOnce) {
    CountingTask task(4, 0);
    EXPECT_TRUE(core::RunWithProgress(core::TaskPtr<>(&task), 122));
    EXPECT_EQ(task.stepped, 4);
    EXPECT_EQ(task.released, 1);
    // Four steps give 25, 50 and 75 but no 100: the last step ends the run without a report,
    // unlike the unattended DriveTask below, which also shows 100.
    EXPECT_EQ(meter.shown,
              (std::vector<std::pair<uint16_t, int>>{{122, 25}, {122, 50}, {122, 75}}));
    EXPECT_EQ(meter.finished, 1);
}

TEST_F(ProgressTaskTest, FailedStepEndsTheRunAndStillReleases) {
    CountingTask task(5, 2);
    EXPECT_FALSE(core::RunWithProgress(core::TaskPtr<>(&task), kTitle));
    EXPECT_EQ(task.stepped, 2);
    EXPECT_EQ(task.released, 1);
    EXPECT_EQ(meter.finished, 1);
    EXPECT_FALSE(core::RunWithProgress(nullptr, kTitle));
}

TEST_F(ProgressTaskTest, ReportsGoToTheInstalledMeterOnly) {
    core::ReportProgress(kTitle, 40);
    core::FinishProgress();
    EXPECT_EQ(meter.shown, (std::vector<std::pair<uint16_t, int>>{{kTitle, 40}}));
    EXPECT_EQ(meter.finished, 1);
    core::SetProgressMeter(nullptr);
    core::ReportProgress(kTitle, 50);
    core::FinishProgress();
    EXPECT_EQ(meter.shown.size(), 1u);
}

// The engines' way of running a task: unattended every slice here,
// interactively the first slice and then the runner.
class DriveTaskTest : public ProgressTaskTest {
  protected:
    void TearDown() override {
        // A raised SIGINT could otherwise still count and stop the next unattended run.
        platform::ForgetInterrupt();
        ProgressTaskTest::TearDown();
    }
};

TEST_F(DriveTaskTest, UnattendedRunsEverySliceAndReleases) {
    const core::RunMode mode = core::RunMode::unattended;
    CountingTask task(3, 0);
    bool finished = false;
    EXPECT_TRUE(core::DriveTask(core::TaskPtr<>(&task), kTitle, mode, finished));
    EXPECT_TRUE(finished);
    EXPECT_EQ(task.stepped, 3);
    EXPECT_EQ(task.released, 1);
    EXPECT_EQ(meter.shown,
              (std::vector<std::pair<uint16_t, int>>{{kTitle, 33}, {kTitle, 66}, {kTitle, 100}}));
    EXPECT_EQ(meter.finished, 1);

    CountingTask failing(3, 2);
    // finished is still true from the first run, so the false checked below must have been written
    // by this call.
    EXPECT_FALSE(core::DriveTask(core::TaskPtr<>(&failing), kTitle, mode, finished));
    EXPECT_FALSE(finished);
    EXPECT_EQ(failing.released, 1);
}

TEST_F(DriveTaskTest, InteractivelyTheRunnerTakesOverAfterTheFirstSlice) {
    const core::RunMode mode = core::RunMode::interactive;
    RecordingRunner runner;
    core::SetProgressRunner(&runner);
    CountingTask task(3, 0);
    bool finished = true;
    EXPECT_TRUE(core::DriveTask(core::TaskPtr<>(&task), 122, mode, finished));
    EXPECT_FALSE(finished);
    EXPECT_EQ(task.stepped, 1);
    EXPECT_EQ(task.released, 0);
    EXPECT_EQ(runner.received, &task);

    CountingTask quick(1, 0);
    // The runner is still installed, but it does not release what it takes, so one release shows
    // that a task done in its first slice stays out of its hands.
    EXPECT_TRUE(core::DriveTask(core::TaskPtr<>(&quick), 122, mode, finished));
    EXPECT_TRUE(finished);
    EXPECT_EQ(quick.released, 1);
}

TEST_F(DriveTaskTest, AnInterruptStopsAnUnattendedRunBetweenSlices) {
    const core::RunMode mode = core::RunMode::unattended;
    platform::InstallInterruptHandler();
    class InterruptedTask : public CountingTask {
      public:
        InterruptedTask() : CountingTask(5, 0) {}
        bool Step(bool& done) override {
            // stepped is 1 at the start of the second call. The handler installed above keeps
            // SIGINT from ending the process, the step completes, and the run stops before a
            // third: two steps of five.
            if (stepped == 1)
                std::raise(SIGINT);
            return CountingTask::Step(done);
        }
    } task;
    bool finished = true;
    EXPECT_FALSE(core::DriveTask(core::TaskPtr<>(&task), kTitle, mode, finished));
    EXPECT_FALSE(finished);
    EXPECT_EQ(task.stepped, 2);
    EXPECT_EQ(task.released, 1);
    EXPECT_EQ(meter.finished, 1);
}

TEST(PercentOfTest, ComputesAsTheRunsDo) {
    struct Case {
        uint64_t done;
        uint64_t total;
        int percent;
    };
    // A total of 0 counts as finished, and results stop at 100. 198 of 199 is about 99.5 percent
    // yet expected as 100, which fits dividing the total by 100 first: 199 / 100 is 1, and 198 / 1
    // is capped.
    const Case cases[] = {
        {0, 0, 100},
        {5, 0, 100},
        {25, 50, 50},
        {999, 1000, 99},
        {0, 1000, 0},
        {1000, 1000, 100},
        {5000, 1000, 100},
        {150, 99, 100},
        {98, 99, 98},
        {199, 199, 100},
        {198, 199, 100},
        {1, 3, 33},
        {0xFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFull, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.done) + " of " + std::to_string(c.total));
        EXPECT_EQ(core::PercentOf(c.done, c.total), c.percent);
    }
}

}  // namespace
