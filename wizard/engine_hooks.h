// While the wizard runs, the engines' long jobs go to the progress window
// and their questions about existing targets to the collision dialogs; a
// job ends by telling the page that is current then.
#pragma once

#include "wizard/collision_dialogs.h"
#include "wizard/progress_dialog.h"
#include "wizard/progress_pacing.h"

namespace wizard {

class WizardFrame;

class EngineHooks {
  public:
    // The progress window paces its bar by the clock.
    explicit EngineHooks(WizardFrame& frame, SecondsClock& clock = MonotonicSeconds());
    // Puts back the runner and the prompter that were there before.
    ~EngineHooks();
    EngineHooks(const EngineHooks&) = delete;
    EngineHooks& operator=(const EngineHooks&) = delete;

  private:
    WizardProgressRunner runner;
    WizardCollisionPrompter prompter;
    core::ProgressRunner* previousRunner;
    core::CollisionPrompter* previousPrompter;
};

}  // namespace wizard
