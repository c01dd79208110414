// How the progress window runs its job: one slice per idle call, and a bar
// that never runs ahead of 33 per cent per second since the first call, never
// goes back, and is full before the window closes.
#pragma once

#include <cstdint>

#include "core/progress_task.h"

namespace wizard {

// Whole seconds from a fixed point; tests give their own.
class SecondsClock {
  public:
    virtual ~SecondsClock() = default;
    virtual int64_t NowSeconds() = 0;
};

// A monotonic clock, so that a change of the system time cannot stall the bar.
SecondsClock& MonotonicSeconds();

class ProgressPacing {
  public:
    static constexpr int kPercentPerSecond = 33;

    enum class Outcome {
        working,   // call IdleStep again
        finished,  // the job succeeded and the bar is full: the window ends
        failed,    // the job failed or was stopped: the window ends
    };

    // Steps job, which its owner keeps until the pacing has ended.
    ProgressPacing(core::ProgressTask& job, SecondsClock& clock);
    ProgressPacing(const ProgressPacing&) = delete;
    ProgressPacing& operator=(const ProgressPacing&) = delete;

    // One idle call: raises the bar towards the job's percentage as far as
    // the clock allows, or else runs one slice of the job.
    Outcome IdleStep();
    // Ends a running job early; the window then reports a failure.
    void Stop();

    // The percentage the bar shows, 0 to 100.
    int shownPercent() const { return shownPercent_; }
    bool stopped() const { return stopped_; }

  private:
    int TimeCap(int64_t now) const;
    void EndJob();

    core::ProgressTask* job_;  // none once the job has ended
    SecondsClock& clock_;
    bool stopped_ = false;
    bool started_ = false;
    int64_t startSeconds_ = 0;
    int shownPercent_ = 0;
    int jobPercent_ = 0;
};

}  // namespace wizard
