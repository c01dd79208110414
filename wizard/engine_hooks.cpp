/*
 * Runs a task's first slice in place and leaves the rest to the progress runner, which reports the
 * outcome to the page.
 */
#include "wizard/engine_hooks.h"

#include "wizard/base_page.h"
#include "wizard/wizard_frame.h"

namespace wizard {

EngineHooks::EngineHooks(WizardFrame& frame, MillisecondsClock& clock)
    : frame_(frame),
      runner_(
          frame.idle(),
          [&frame](bool success) {
              // Looked up when the job ends, not when it starts; with no current page the result
              // is dropped.
              if (CBasePage* page = frame.currentPage())
                  page->OnJobFinished(success);
          },
          &frame, clock),
      prompter_(&frame) {
    frame.SetEngineHooks(this);
}

EngineHooks::~EngineHooks() {
    frame_.SetEngineHooks(nullptr);
}

JobStart EngineHooks::Start(core::ProgressTask& task, uint16_t titleId) {
    bool done = false;
    if (!task.Step(done))
        return JobStart::failed;
    if (done)
        return JobStart::finished;
    runner_.RunWithProgress(task, titleId);
    return JobStart::running;
}

}  // namespace wizard
