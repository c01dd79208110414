// The wizard as a module of its own, which the program loads only to show it,
// so that an unattended run never maps Qt. The module carries its own copy of
// every layer below, and with it their program-wide state (the resources, the
// texts, the message presenter and the other hooks): its entry sets up its
// own and relies on nothing the program did before.
#pragma once

#include "wizard/wizard_start.h"

namespace core {
struct ImportJob;
}

// The module's one exported function: installs the program's resources,
// loads its texts and runs the wizard for job (RunWizard).
extern "C" wizard::WizardOutcome primport_run_wizard(core::ImportJob& job,
                                                     const wizard::WizardStart& start);

namespace wizard {

inline constexpr char kModuleEntryName[] = "primport_run_wizard";
using ModuleEntry = decltype(primport_run_wizard);

}  // namespace wizard
