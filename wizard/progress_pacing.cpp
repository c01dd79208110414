/*
 * Steps a job within a time budget and keeps the percentage and item to show for it. While job_ is
 * set, IdleStep works; once EndJob has cleared it, a further call answers from stopped_ alone.
 */
#include "wizard/progress_pacing.h"

#include <algorithm>
#include <chrono>

#include "core/progress_task.h"

namespace wizard {
namespace {

class SteadySeconds : public SecondsClock {
  public:
    int64_t NowSeconds() override {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration_cast<std::chrono::seconds>(now).count();
    }
};

class SteadyMilliseconds : public MillisecondsClock {
  public:
    int64_t NowMilliseconds() override {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    }
};

}  // namespace

SecondsClock& MonotonicSeconds() {
    static SteadySeconds clock;
    return clock;
}

MillisecondsClock& MonotonicMilliseconds() {
    static SteadyMilliseconds clock;
    return clock;
}

ProgressPacing::ProgressPacing(core::ProgressTask& job, MillisecondsClock& clock)
    : job_(&job), clock_(clock) {}

void ProgressPacing::EndJob() {
    job_ = nullptr;
}

ProgressPacing::Outcome ProgressPacing::IdleStep() {
    if (job_ == nullptr)
        return stopped_ ? Outcome::failed : Outcome::finished;
    const int64_t start = clock_.NowMilliseconds();
    bool done = false;
    // The budget is checked after a step: one ending at 49 ms is followed by another, one ending
    // at 50 ms is the last.
    do {
        if (!job_->Step(done)) {
            EndJob();
            stopped_ = true;
            return Outcome::failed;
        }
    } while (!done && clock_.NowMilliseconds() - start < kBudgetMilliseconds);
    if (done) {
        EndJob();
        shownPercent_ = 100;
        // Still working, so that the full bar can be painted; the next call finds no job and
        // returns finished.
        return Outcome::working;
    }
    // A job that falls from 55 to 40 percent leaves the bar at 55.
    shownPercent_ = std::max(shownPercent_, std::clamp(job_->GetPercent(), 0, 100));
    item_ = job_->CurrentItem();
    return Outcome::working;
}

void ProgressPacing::Stop() {
    EndJob();
    stopped_ = true;
}

}  // namespace wizard
