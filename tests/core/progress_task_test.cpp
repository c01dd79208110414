/*
 * Drives a task through the runner that steps it to its end, and checks the number of steps, the
 * percentages shown and the closing call on the meter. A task that counts its steps and a meter
 * that stores its calls make these visible. Failure and interrupt are the two early ends, and both
 * must still finish the meter. A separate table covers the percentage arithmetic.
 */
#include "core/progress_task.h"

#include <gtest/gtest.h>

#include <csignal>
#include <utility>
#include <vector>

#include "core/text_ids.h"
#include "platform/system.h"

namespace {

constexpr uint16_t kTitle = core::TextId::kImportingMailboxes;

// A task of a fixed number of steps that can fail at one of them.
class CountingTask : public core::ProgressTask {
  public:
    // A failAt of 0 means no failure, since the step counter is already 1 when it is first
    // compared. The number of steps must not be 0, because GetPercent divides by it.
    CountingTask(int steps, int failAt) : steps_(steps), failAt_(failAt) {}

    bool Step(bool& done) override {
        // Counted before the failure check, so a failing step is included: failAt 2 leaves stepped
        // at 2.
        ++stepped;
        if (stepped == failAt_)
            return false;
        done = stepped >= steps_;
        return true;
    }
    int GetPercent() override { return stepped * 100 / steps_; }

    int stepped = 0;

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

class RunToEndTest : public ::testing::Test {
  protected:
    // A noted interrupt outlives the test that raised it and would stop the run of the next one.
    void TearDown() override { platform::ForgetInterrupt(); }

    RecordingMeter meter;
};

TEST_F(RunToEndTest, EverySliceRunsWithItsPercentageAndTheLineIsCleared) {
    CountingTask task(3, 0);
    EXPECT_TRUE(core::RunToEnd(task, kTitle, &meter));
    EXPECT_EQ(task.stepped, 3);
    // The percentage is read after each step, so the first one shown is 33 and not 0.
    EXPECT_EQ(meter.shown,
              (std::vector<std::pair<uint16_t, int>>{{kTitle, 33}, {kTitle, 66}, {kTitle, 100}}));
    EXPECT_EQ(meter.finished, 1);

    CountingTask quiet(2, 0);
    EXPECT_TRUE(core::RunToEnd(quiet, kTitle, nullptr));
    EXPECT_EQ(quiet.stepped, 2);
}

TEST_F(RunToEndTest, AFailedSliceEndsTheRun) {
    CountingTask task(5, 2);
    EXPECT_FALSE(core::RunToEnd(task, kTitle, &meter));
    EXPECT_EQ(task.stepped, 2);
    // The second of five steps fails, so 40 is never shown.
    EXPECT_EQ(meter.shown, (std::vector<std::pair<uint16_t, int>>{{kTitle, 20}}));
    EXPECT_EQ(meter.finished, 1);
}

TEST_F(RunToEndTest, AnInterruptStopsTheRunBetweenSlices) {
    // Has to come before the raise, as the default action of SIGINT ends the process.
    platform::InstallInterruptHandler();
    class InterruptedTask : public CountingTask {
      public:
        InterruptedTask() : CountingTask(5, 0) {}
        bool Step(bool& done) override {
            // The signal arrives inside the second step, which still completes; the runner stops
            // before a third, hence stepped is 2.
            if (stepped == 1)
                std::raise(SIGINT);
            return CountingTask::Step(done);
        }
    } task;
    EXPECT_FALSE(core::RunToEnd(task, kTitle, &meter));
    EXPECT_EQ(task.stepped, 2);
    EXPECT_EQ(meter.finished, 1);
}

TEST(PercentOfTest, ComputesAsTheRunsDo) {
    struct Case {
        uint64_t done;
        uint64_t total;
        int percent;
    };
    // A total of 0 counts as complete and a surplus is capped at 100. 999 of 1000 gives 99 but 198
    // of 199 already gives 100, so 100 alone does not show that everything is done.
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
