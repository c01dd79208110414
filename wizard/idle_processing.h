// The application's idle processing: while an idle task is set, its
// IdleStep runs once per pass of the event loop (a zero-interval timer), so
// slices of long work interleave with painting and input. While a modal
// dialog or message box is open the task pauses, as it would between the
// messages of a modal loop.
#pragma once

#include <memory>

class QTimer;

namespace wizard {

// A job that the idle processing advances one slice at a time.
class IdleTask {
  public:
    virtual ~IdleTask() = default;
    // Does one slice; sets done when the task wants no more idle time.
    virtual void IdleStep(bool& done) = 0;
    // The program is ending: the work is let go of at once, between slices.
    virtual void Abandon() {}
};

class IdleProcessing {
  public:
    IdleProcessing();
    ~IdleProcessing();
    IdleProcessing(const IdleProcessing&) = delete;
    IdleProcessing& operator=(const IdleProcessing&) = delete;

    // Makes the task the one idle task (replacing any other) and starts the
    // passes.
    void SetIdleTask(IdleTask* task);
    // Forgets the task if it is the idle task (a window ending its job).
    void ClearIdleTask(const IdleTask* task);
    IdleTask* idleTask() const { return task_; }
    // A slice is running (it may have opened a question).
    bool stepping() const { return stepping_; }
    // Abandons the idle task and forgets it; nothing while a slice runs.
    void AbandonTask();

    // One pass: the task's IdleStep with done cleared; a task that sets done
    // is forgotten. Nothing while a modal window is open or a step is
    // already running (a slice that opened a question).
    void OnIdle();

  private:
    void StopWhenIdle();

    std::unique_ptr<QTimer> timer_;
    IdleTask* task_ = nullptr;
    bool stepping_ = false;
};

// Runs the event loop until no idle task is left or the time is up (the
// tests and the screenshots drive the wizard so).
void RunUntilIdle(const IdleProcessing& idle, int maxMilliseconds);

}  // namespace wizard
