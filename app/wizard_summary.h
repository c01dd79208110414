// The summary an unattended run prints, for what the wizard's imports did:
// the program prints it when the wizard ends and standard output is a
// terminal.
#pragma once

#include <string>

#include "app/run_summary.h"
#include "wizard/wizard_start.h"

namespace app {

// How the wizard ended, as a run ends: at the first import cut short, else
// at the page the wizard was left on (Cancel, a signal), else finished from
// the done page.
RunEnd WizardRunEnd(const wizard::WizardOutcome& outcome);

std::string WizardSummaryText(const wizard::WizardOutcome& outcome);

}  // namespace app
