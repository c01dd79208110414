// Start-up: the one decision of how the program runs. It refuses to run
// beside a running suite, then either runs the unattended import of a "-c "
// command line and ends, or (a wizard command line) shows the usage, since
// this build has no wizard window.
#pragma once

#include <string_view>

namespace core {
struct ImportJob;
}

namespace app {

// Exit statuses of the program.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

class Application {
  public:
    // Loads the resource texts, waits for a running suite to quit, then runs
    // the command line. Returns the exit status.
    int InitInstance(std::string_view commandLine);

    // Sets the job's one-address-book and auto-import flags from plain,
    // case-respecting substring tests of a wizard command line.
    static void ParseWizardOptions(std::string_view commandLine, core::ImportJob& job);

  private:
    int RunUnattended(std::string_view commandLine);
};

// The program: --help and --version, then start-up with the joined arguments.
int RunProgram(int argc, const char* const* argv);

}  // namespace app
