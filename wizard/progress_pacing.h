// How the progress window runs its job: slices for a time budget per idle
// call (so that a pass of the event loop costs little beside the work, and
// the window still repaints and hears Stop between calls), and a bar that
// follows the job, never goes back, and is full before the window closes.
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

// A monotonic clock, so that a change of the system time cannot stall the
// search dialog's icon.
SecondsClock& MonotonicSeconds();

// Milliseconds from a fixed point; tests give their own.
class MillisecondsClock {
  public:
    virtual ~MillisecondsClock() = default;
    virtual int64_t NowMilliseconds() = 0;
};

// A monotonic clock, so that a change of the system time cannot stretch a
// budget.
MillisecondsClock& MonotonicMilliseconds();

class ProgressPacing {
  public:
    // Long against a pass of the event loop, short enough that a click on
    // Stop is answered at once.
    static constexpr int64_t kBudgetMilliseconds = 50;

    enum class Outcome {
        working,   // call IdleStep again
        finished,  // the job succeeded and the bar is full: the window ends
        failed,    // the job failed or was stopped: the window ends
    };

    // Steps job, which its owner keeps until the pacing has ended.
    ProgressPacing(core::ProgressTask& job, MillisecondsClock& clock);
    ProgressPacing(const ProgressPacing&) = delete;
    ProgressPacing& operator=(const ProgressPacing&) = delete;

    // One idle call: slices of the job until the budget is spent (at least
    // one slice, however long it takes), the job has ended or a slice
    // failed; then the bar and the item follow the job. The call after the
    // end only tells it, so that the full bar is painted first.
    Outcome IdleStep();
    // Ends a running job early; the window then reports a failure.
    void Stop();

    // The percentage the bar shows, 0 to 100.
    int shownPercent() const { return shownPercent_; }
    // The item the job was on after the last call.
    const core::ProgressItem& item() const { return item_; }
    bool stopped() const { return stopped_; }

  private:
    void EndJob();

    core::ProgressTask* job_;  // none once the job has ended
    MillisecondsClock& clock_;
    bool stopped_ = false;
    int shownPercent_ = 0;
    core::ProgressItem item_;
};

}  // namespace wizard
