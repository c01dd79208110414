/*
 * Runs a sliced job from its first step to its release. DriveTask does the first slice itself and,
 * if work remains, either keeps looping for an unattended run or passes the task to
 * RunWithProgress, which prefers the installed runner over StepToEnd. The runner and the meter are
 * shared, unowned pointers that may be null; their setters return the previous one, so a caller
 * can put it back.
 */
#include "core/progress_task.h"

#include <algorithm>
#include <utility>

#include "platform/system.h"

namespace core {
namespace {

ProgressRunner* currentRunner = nullptr;
ProgressMeter* currentMeter = nullptr;

// Steps a task to its end as the progress window would, showing the
// percentage on the meter after each unfinished step, and releases it.
bool StepToEnd(TaskPtr<> task, uint16_t titleId) {
    bool done = false;
    bool succeeded = true;
    while (!done) {
        if (!task->Step(done)) {
            succeeded = false;
            break;
        }
        // After the last step no percentage is shown; the meter goes straight to Finish.
        if (!done)
            ReportProgress(titleId, task->GetPercent());
    }
    FinishProgress();
    task.reset();
    return succeeded;
}

}  // namespace

ProgressRunner* SetProgressRunner(ProgressRunner* runner) {
    ProgressRunner* previous = currentRunner;
    currentRunner = runner;
    return previous;
}

bool RunWithProgress(TaskPtr<> task, uint16_t titleId) {
    if (task == nullptr)
        return false;
    if (currentRunner != nullptr)
        return currentRunner->RunWithProgress(std::move(task), titleId);
    return StepToEnd(std::move(task), titleId);
}

ProgressMeter* SetProgressMeter(ProgressMeter* meter) {
    ProgressMeter* previous = currentMeter;
    currentMeter = meter;
    return previous;
}

void ReportProgress(uint16_t titleId, int percent) {
    if (currentMeter != nullptr)
        currentMeter->Show(titleId, percent);
}

void FinishProgress() {
    if (currentMeter != nullptr)
        currentMeter->Finish();
}

int PercentOf(uint64_t done, uint64_t total) {
    if (total == 0)
        return 100;
    // Dividing the total first keeps large values from overflowing: 125 of 250 gives 125 / 2 = 62.
    // The rounding can overshoot, as 249 / 2 = 124 does, hence the clamp below. Small totals
    // multiply first, so 3 of 7 gives 42.
    const uint64_t percent =
        total >= 100 ? done / (total / 100) : std::min(done, total) * 100 / total;
    return static_cast<int>(std::min<uint64_t>(percent, 100));
}

bool DriveTask(TaskPtr<> task, uint16_t titleId, RunMode mode, bool& finished) {
    finished = false;
    const bool unattended = mode == RunMode::unattended;
    bool done = false;
    while (true) {
        // An interrupted unattended run stops between slices, so the task
        // still closes its files and deletes its temporary copies.
        const bool succeeded = !(unattended && platform::InterruptRequested()) && task->Step(done);
        if (!succeeded || done) {
            if (unattended && succeeded)
                ReportProgress(titleId, 100);
            if (unattended)
                FinishProgress();
            // Released before the return, so the caller finds the task's cleanup already done.
            task.reset();
            finished = succeeded;
            return succeeded;
        }
        if (!unattended) {
            // Read before the call, which gives the task away: a runner may still be stepping it
            // afterwards, whereas the loop without one has ended it, even when a step failed.
            const bool windowTakesOver = currentRunner != nullptr;
            const bool ok = RunWithProgress(std::move(task), titleId);
            finished = !windowTakesOver;
            return ok;
        }
        ReportProgress(titleId, task->GetPercent());
    }
}

}  // namespace core
