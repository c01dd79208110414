#include "wizard/progress_pacing.h"

#include <algorithm>
#include <chrono>
#include <utility>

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

}  // namespace

SecondsClock& MonotonicSeconds() {
    static SteadySeconds clock;
    return clock;
}

ProgressPacing::ProgressPacing(core::ProgressTask& job, SecondsClock& clock)
    : job_(&job), clock_(clock) {}

int ProgressPacing::TimeCap(int64_t now) const {
    const int64_t cap = kPercentPerSecond * (now - startSeconds_);
    return static_cast<int>(std::clamp<int64_t>(cap, 0, 100));
}

void ProgressPacing::EndJob() {
    job_ = nullptr;
}

// The bar catches up with the job before the job runs again, so a slow
// clock holds the job back rather than letting the bar lag behind it.
ProgressPacing::Outcome ProgressPacing::IdleStep() {
    const int64_t now = clock_.NowSeconds();
    if (!started_) {
        startSeconds_ = now;
        started_ = true;
    }
    if (shownPercent_ < jobPercent_) {
        shownPercent_ = std::max(shownPercent_, std::min(jobPercent_, TimeCap(now)));
        return Outcome::working;
    }
    if (job_ == nullptr)
        return stopped_ ? Outcome::failed : Outcome::finished;
    bool done = false;
    if (!job_->Step(done)) {
        done = true;
        stopped_ = true;
    }
    if (!done) {
        jobPercent_ = std::clamp(job_->GetPercent(), 0, 100);
        return Outcome::working;
    }
    EndJob();
    if (stopped_)
        return Outcome::failed;
    jobPercent_ = 100;
    return Outcome::working;
}

void ProgressPacing::Stop() {
    EndJob();
    stopped_ = true;
}

}  // namespace wizard
