// While the wizard runs, the engines' long jobs go to the progress window
// and their questions about existing targets to the collision dialogs; a
// job ends by telling the page that is current then. The frame knows the
// hooks while they live.
#pragma once

#include <cstdint>

#include "core/progress_task.h"
#include "wizard/collision_dialogs.h"
#include "wizard/progress_dialog.h"
#include "wizard/progress_pacing.h"

namespace wizard {

class WizardFrame;

// How a job began.
enum class JobStart {
    failed,    // it failed before it could end; no window was shown
    finished,  // it ended; no window was shown
    running,   // the progress window steps the rest and tells the page of the end
};

class EngineHooks {
  public:
    // The progress window measures its budget of slices by the clock.
    explicit EngineHooks(WizardFrame& frame, MillisecondsClock& clock = MonotonicMilliseconds());
    // The frame forgets the hooks.
    ~EngineHooks();
    EngineHooks(const EngineHooks&) = delete;
    EngineHooks& operator=(const EngineHooks&) = delete;

    // Runs the first slice of task here, and hands a task with more to do to
    // the progress window titled titleId; the page that owns the task keeps
    // it until it hears of the end.
    JobStart Start(core::ProgressTask& task, uint16_t titleId);
    // Asks about existing targets in the collision dialogs.
    core::CollisionPrompter& prompter() { return prompter_; }

  private:
    WizardFrame& frame_;
    WizardProgressRunner runner_;
    WizardCollisionPrompter prompter_;
};

}  // namespace wizard
