// Start-up: the one decision of how the program runs. A "-c" command line
// runs the unattended import (after waiting for a running suite) and ends;
// any other shows the wizard, which waits for a running suite in its dialog.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "core/import_job.h"

namespace app {

// Exit statuses of the program; an interrupt gives 128 + its signal.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitSignalBase = 128;

class Application {
  public:
    // Runs the command line: for a control command line the resource texts
    // are loaded, the keys checked, the suite waited for and the import run;
    // otherwise the wizard's module is loaded and runs until its window
    // closes (an option or key the wizard cannot follow, or no display: a
    // usage error). Returns the exit status.
    int Run(const ProgramOptions& options);

    // Sets the job's one-address-book and auto-import flags from plain,
    // case-respecting substring tests of a wizard command line's arguments.
    static void ParseWizardOptions(const std::vector<std::string>& arguments, core::ImportJob& job);

  private:
    int RunWizard(const ProgramOptions& options);
    int RunUnattended(const ProgramOptions& options);
    // Waits while the suite runs; the exit status to end with, or success
    // to go on.
    int WaitForSuite(const ProgramOptions& options);

    core::ImportJob job;
};

// The program: the options, then start-up with the rest of the arguments.
int RunProgram(int argc, const char* const* argv);

}  // namespace app
