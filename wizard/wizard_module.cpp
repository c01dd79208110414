/*
 * Installs the resources before loading the texts, reports noTexts if that load fails, and
 * otherwise lets RunWizard carry out the job.
 */
#include "wizard/wizard_module.h"

#include "core/resources.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"

extern "C" wizard::WizardOutcome primport_run_wizard(core::ImportJob& job,
                                                     const wizard::WizardStart& start) {
    platform::InstallResources(&resources::ProgramResources());
    if (!core::LoadProgramTexts())
        return {wizard::WizardEnd::noTexts, 0, {}};
    return wizard::RunWizard(job, start);
}
