#include "wizard/progress_pacing.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/progress_task.h"

#include "tests/wizard/manual_clock.h"

namespace {

using Outcome = wizard::ProgressPacing::Outcome;
using testing_support::ManualMilliseconds;
constexpr int64_t kBudget = wizard::ProgressPacing::kBudgetMilliseconds;

// A job of a fixed number of slices, each taking sliceMilliseconds of the
// clock, that reports its share of slices done and can fail at one of them.
class ScriptedJob : public core::ProgressTask {
  public:
    ScriptedJob(ManualMilliseconds& clock, int slices, int64_t sliceMilliseconds, int failAt = 0)
        : clock_(clock), slices_(slices), sliceMilliseconds_(sliceMilliseconds), failAt_(failAt) {}
    bool Step(bool& done) override {
        ++stepped;
        clock_.now += sliceMilliseconds_;
        if (stepped == failAt_)
            return false;
        done = stepped >= slices_;
        return true;
    }
    int GetPercent() override { return stepped * 100 / slices_; }
    core::ProgressItem CurrentItem() const override {
        return {"Box" + std::to_string(stepped), static_cast<size_t>(stepped),
                static_cast<size_t>(slices_), 1030};
    }

    int stepped = 0;

  private:
    ManualMilliseconds& clock_;
    int slices_;
    int64_t sliceMilliseconds_;
    int failAt_;
};

// The slices each idle call ran, and the outcome of the last call.
std::vector<int> SlicesPerCall(wizard::ProgressPacing& pacing, const ScriptedJob& job,
                               Outcome& outcome) {
    std::vector<int> slices;
    for (int call = 0; call < 100; ++call) {
        const int before = job.stepped;
        outcome = pacing.IdleStep();
        slices.push_back(job.stepped - before);
        if (outcome != Outcome::working)
            break;
    }
    return slices;
}

TEST(ProgressPacingTest, EachCallRunsSlicesForItsBudget) {
    const struct {
        int slices;
        int64_t sliceMilliseconds;
        std::vector<int> perCall;  // the last call only tells of the end
    } cases[] = {
        {12, 10, {5, 5, 2, 0}},           // five slices of 10 ms fill a budget
        {3, 0, {3, 0}},                   // slices that take no time: all in one call
        {3, kBudget + 30, {1, 1, 1, 0}},  // a slice that overruns is one call's
        {4, kBudget - 1, {2, 2, 0}},      // one more slice starts just before the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sliceMilliseconds);
        ManualMilliseconds clock;
        ScriptedJob job(clock, c.slices, c.sliceMilliseconds);
        wizard::ProgressPacing pacing(job, clock);
        Outcome outcome = Outcome::working;
        EXPECT_EQ(SlicesPerCall(pacing, job, outcome), c.perCall);
        EXPECT_EQ(outcome, Outcome::finished);
        EXPECT_EQ(job.stepped, c.slices);
    }
}

TEST(ProgressPacingTest, BarAndItemFollowTheJobAndTheBarIsFullBeforeTheEnd) {
    ManualMilliseconds clock;
    ScriptedJob job(clock, 10, 25);  // two slices a call
    wizard::ProgressPacing pacing(job, clock);
    EXPECT_EQ(pacing.item().number, 0u);
    ASSERT_EQ(pacing.IdleStep(), Outcome::working);
    EXPECT_EQ(pacing.shownPercent(), 20);
    EXPECT_EQ(pacing.item(), (core::ProgressItem{"Box2", 2, 10, 1030}));
    for (int call = 0; call < 4; ++call)
        ASSERT_EQ(pacing.IdleStep(), Outcome::working);
    EXPECT_EQ(pacing.shownPercent(), 100) << "painted full before the window ends";
    EXPECT_EQ(pacing.IdleStep(), Outcome::finished);
    EXPECT_EQ(job.stepped, 10);
}

TEST(ProgressPacingTest, BarNeverGoesBack) {
    ManualMilliseconds clock;
    class FallingJob : public ScriptedJob {
      public:
        explicit FallingJob(ManualMilliseconds& clock) : ScriptedJob(clock, 10, kBudget) {}
        int GetPercent() override { return stepped == 1 ? 60 : 10; }
    } job(clock);
    wizard::ProgressPacing pacing(job, clock);
    std::vector<int> bar;
    while (pacing.IdleStep() == Outcome::working)
        bar.push_back(pacing.shownPercent());
    EXPECT_EQ(bar.front(), 60);
    for (size_t i = 1; i < bar.size(); ++i)
        EXPECT_LE(bar[i - 1], bar[i]) << "call " << i;
    EXPECT_EQ(bar.back(), 100);
}

TEST(ProgressPacingTest, FailedSliceEndsTheCallAndTheJob) {
    ManualMilliseconds clock;
    ScriptedJob job(clock, 5, 10, 3);
    wizard::ProgressPacing pacing(job, clock);
    EXPECT_EQ(pacing.IdleStep(), Outcome::failed);
    EXPECT_TRUE(pacing.stopped());
    EXPECT_EQ(pacing.IdleStep(), Outcome::failed);
    EXPECT_EQ(job.stepped, 3);
}

// Stop comes between two idle calls: the next call runs no slice.
TEST(ProgressPacingTest, StopBetweenCallsEndsTheJobAsAFailure) {
    ManualMilliseconds clock;
    ScriptedJob job(clock, 50, 10);
    wizard::ProgressPacing pacing(job, clock);
    EXPECT_EQ(pacing.IdleStep(), Outcome::working);
    EXPECT_EQ(job.stepped, 5);
    pacing.Stop();
    EXPECT_EQ(pacing.IdleStep(), Outcome::failed);
    EXPECT_EQ(job.stepped, 5);
}

}  // namespace
