#include "wizard/progress_pacing.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/progress_task.h"

#include "tests/wizard/manual_clock.h"

namespace {

using Outcome = wizard::ProgressPacing::Outcome;

using testing_support::ManualClock;

// A job of a fixed number of slices that reports a given percentage after
// each unfinished slice, and can fail at one of them.
class ScriptedJob : public core::ProgressTask {
  public:
    ScriptedJob(int slices, int percent, int failAt = 0)
        : slices_(slices), percent_(percent), failAt_(failAt) {}
    bool Step(bool& done) override {
        ++stepped;
        if (stepped == failAt_)
            return false;
        done = stepped >= slices_;
        return true;
    }
    int GetPercent() override {
        ++percentAsked;
        return percent_;
    }

    int stepped = 0;
    int percentAsked = 0;

  private:
    int slices_;
    int percent_;
    int failAt_;
};

// Runs idle calls, a few per second of the clock, and records the bar each
// time it changes, until the window ends.
std::vector<int> BarValues(wizard::ProgressPacing& pacing, ManualClock& clock, Outcome& outcome) {
    std::vector<int> bar{pacing.shownPercent()};
    for (int second = 0; second < 20; ++second, ++clock.now) {
        for (int call = 0; call < 5; ++call) {
            outcome = pacing.IdleStep();
            if (pacing.shownPercent() != bar.back())
                bar.push_back(pacing.shownPercent());
            if (outcome != Outcome::working)
                return bar;
        }
    }
    return bar;
}

TEST(ProgressPacingTest, JobDoneInItsFirstSliceStillFillsTheBarOverFourSeconds) {
    ManualClock clock;
    ScriptedJob job(1, 0);
    wizard::ProgressPacing pacing(job, clock);
    Outcome outcome = Outcome::working;
    const int64_t start = clock.now;
    EXPECT_EQ(BarValues(pacing, clock, outcome), (std::vector<int>{0, 33, 66, 99, 100}));
    EXPECT_EQ(outcome, Outcome::finished);
    EXPECT_EQ(clock.now - start, 4);
    EXPECT_EQ(job.stepped, 1);
    EXPECT_EQ(job.percentAsked, 0);  // never asked once it had ended
}

TEST(ProgressPacingTest, BarFollowsTheJobButNeverRunsAheadOfTheClock) {
    ManualClock clock;
    ScriptedJob job(3, 50);
    wizard::ProgressPacing pacing(job, clock);
    // Second 0: the job reports 50 but the cap is 0.
    EXPECT_EQ(pacing.IdleStep(), Outcome::working);
    EXPECT_EQ(pacing.IdleStep(), Outcome::working);
    EXPECT_EQ(pacing.shownPercent(), 0);
    EXPECT_EQ(job.stepped, 1);  // held back until the bar catches up
    clock.now += 1;
    EXPECT_EQ(pacing.IdleStep(), Outcome::working);
    EXPECT_EQ(pacing.shownPercent(), 33);
    clock.now += 1;
    EXPECT_EQ(pacing.IdleStep(), Outcome::working);
    EXPECT_EQ(pacing.shownPercent(), 50);
    EXPECT_EQ(pacing.IdleStep(), Outcome::working);
    EXPECT_EQ(job.stepped, 2);
}

TEST(ProgressPacingTest, BarNeverGoesBack) {
    ManualClock clock;
    class FallingJob : public ScriptedJob {
      public:
        FallingJob() : ScriptedJob(10, 0) {}
        int GetPercent() override { return stepped == 1 ? 60 : 10; }
    } job;
    wizard::ProgressPacing pacing(job, clock);
    Outcome outcome = Outcome::working;
    const std::vector<int> bar = BarValues(pacing, clock, outcome);
    for (size_t i = 1; i < bar.size(); ++i)
        EXPECT_LE(bar[i - 1], bar[i]) << "second " << i;
    EXPECT_EQ(bar.back(), 100);
    EXPECT_EQ(outcome, Outcome::finished);
}

TEST(ProgressPacingTest, FailedSliceEndsAtOnce) {
    ManualClock clock;
    ScriptedJob job(5, 20, 2);
    wizard::ProgressPacing pacing(job, clock);
    EXPECT_EQ(pacing.IdleStep(), Outcome::working);
    clock.now += 1;
    EXPECT_EQ(pacing.IdleStep(), Outcome::working);  // the bar to 20
    EXPECT_EQ(pacing.IdleStep(), Outcome::failed);
    EXPECT_TRUE(pacing.stopped());
    EXPECT_EQ(pacing.IdleStep(), Outcome::failed);
    EXPECT_EQ(job.stepped, 2);
}

TEST(ProgressPacingTest, StopEndsTheJobAndTheEndIsAFailure) {
    ManualClock clock;
    ScriptedJob job(5, 20);
    wizard::ProgressPacing pacing(job, clock);
    EXPECT_EQ(pacing.IdleStep(), Outcome::working);
    pacing.Stop();
    clock.now += 5;
    Outcome outcome = pacing.IdleStep();
    while (outcome == Outcome::working)
        outcome = pacing.IdleStep();
    EXPECT_EQ(outcome, Outcome::failed);
    EXPECT_EQ(job.stepped, 1);
}

}  // namespace
