// A long job cut into bounded slices, and the two things that can drive one:
// the wizard's progress window, or a plain loop in an unattended run that
// may show the percentage on a terminal line.
#pragma once

#include <cstdint>
#include <memory>

#include "core/collision.h"

namespace core {

class ProgressTask {
  public:
    // Does the next slice; sets done when all work is finished.
    virtual bool Step(bool& done) {
        done = true;
        return true;
    }
    // Frees everything and destroys the task; called exactly once, after the
    // last step, successful or not.
    virtual void Release() = 0;
    // Progress to show, 0 to 100.
    virtual int GetPercent() { return 100; }

  protected:
    virtual ~ProgressTask() = default;
};

// Releases its task when it goes, on every path.
struct TaskReleaser {
    void operator()(ProgressTask* task) const { task->Release(); }
};
template <typename Task = ProgressTask>
using TaskPtr = std::unique_ptr<Task, TaskReleaser>;

// Shows the progress window for a task and from then on owns it (steps it
// from idle processing, releases it at the end).
class ProgressRunner {
  public:
    virtual ~ProgressRunner() = default;
    virtual bool RunWithProgress(TaskPtr<> task, uint16_t titleId) = 0;
};

ProgressRunner* SetProgressRunner(ProgressRunner* runner);

// Hands a task that has more slices to the progress runner. Without one the
// task is stepped here to its end and released; the result is then whether
// every step succeeded.
bool RunWithProgress(TaskPtr<> task, uint16_t titleId);

// Where an unattended run's loop reports its percentage (a terminal line).
class ProgressMeter {
  public:
    virtual ~ProgressMeter() = default;
    virtual void Show(uint16_t titleId, int percent) = 0;
    // The job has ended; the line is cleared.
    virtual void Finish() = 0;
};

ProgressMeter* SetProgressMeter(ProgressMeter* meter);
// Reports to the installed meter, if any.
void ReportProgress(uint16_t titleId, int percent);
void FinishProgress();

// Percentage of done in total as the runs compute it: 100 for a total of 0,
// otherwise done / (total / 100) for totals of 100 and more, else
// done * 100 / total, clamped to 0 to 100.
int PercentOf(uint64_t done, uint64_t total);

// How an engine runs its task: the first slice at once; then, in an
// unattended run, every further slice here with the percentage reported to
// the meter, or, interactively, the progress runner takes the task over
// (RunWithProgress). The task is released here unless a runner took it;
// finished tells whether the work is over when this returns. False when a
// slice failed, or when an unattended run was interrupted (SIGINT, SIGTERM).
bool DriveTask(TaskPtr<> task, uint16_t titleId, RunMode mode, bool& finished);

}  // namespace core
