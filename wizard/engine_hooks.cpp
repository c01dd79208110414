/*
 * Diverts the engines' progress and collision questions to the wizard for as long as one object
 * lives, by swapping two pointers in core.
 */
#include "wizard/engine_hooks.h"

#include "wizard/base_page.h"
#include "wizard/wizard_frame.h"

namespace wizard {

EngineHooks::EngineHooks(WizardFrame& frame, SecondsClock& clock)
    : runner(
          frame.idle(),
          [&frame](bool success) {
              // Looked up when the job ends, and may be null then.
              if (CBasePage* page = frame.currentPage())
                  page->OnJobFinished(success);
          },
          &frame, clock),
      prompter(&frame),
      previousRunner(core::SetProgressRunner(&runner)),
      previousPrompter(core::SetCollisionPrompter(&prompter)) {}

EngineHooks::~EngineHooks() {
    // Undone in reverse order, while the runner and prompter still exist.
    core::SetCollisionPrompter(previousPrompter);
    core::SetProgressRunner(previousRunner);
}

}  // namespace wizard
