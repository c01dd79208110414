#include "app/application.h"

#include <optional>
#include <string>

#include "app/suite_detection.h"
#include "app/terminal_progress.h"
#include "app/unattended_run.h"
#include "core/control_file_reader.h"
#include "core/import_job.h"
#include "core/progress_task.h"
#include "core/resources.h"
#include "platform/code_page.h"
#include "platform/resource_store.h"
#include "platform/system.h"
#include "quillpost/running_suite.h"
#include "resources/program_resources.h"

namespace app {
namespace {

constexpr std::string_view kOneAddressBookOption = "-1addr";
constexpr std::string_view kAutoImportOption = "-auto";
constexpr std::string_view kProgramPrefix = "postrider-import: ";
constexpr std::string_view kNoWizard =
    "this build has no wizard window; an unattended run begins with -c";

void WriteLine(std::string_view text) {
    std::string line(kProgramPrefix);
    line += platform::ForDisplay(text);
    line += '\n';
    platform::WriteStandardError(line);
}

int UsageError(std::string_view problem) {
    platform::WriteStandardError(UsageErrorText(platform::ForDisplay(problem)));
    return kExitUsage;
}

int InterruptedStatus() {
    return kExitSignalBase + platform::InterruptSignal();
}

// Says why the run failed; returns its exit status.
int Failed(const UnattendedRun& run) {
    if (platform::InterruptRequested()) {
        WriteLine("cancelled at the " + run.failedStep() +
                  " step; what was imported before it stays");
        return InterruptedStatus();
    }
    WriteLine("unattended run failed at the " + run.failedStep() + " step: " + run.failureReason());
    return kExitFailure;
}

}  // namespace

void Application::ParseWizardOptions(std::string_view commandLine, core::ImportJob& job) {
    if (commandLine.find(kOneAddressBookOption) != std::string_view::npos) {
        job.oneAddressBook = true;
    }
    if (commandLine.find(kAutoImportOption) != std::string_view::npos)
        job.autoImport = true;
}

int Application::InitInstance(const ProgramOptions& options) {
    if (!core::LoadProgramTexts())
        return kExitFailure;
    platform::InstallInterruptHandler();
    const std::string& commandLine = options.commandLine;
    if (core::IsControlCommandLine(commandLine))
        return RunUnattended(options);
    ParseWizardOptions(commandLine, job);
    if (commandLine.empty()) {
        platform::WriteStandardOutput(UsageText());
        return kExitSuccess;
    }
    return UsageError(kNoWizard);
}

int Application::WaitForSuite(const ProgramOptions& options) {
    if (!quillpost::IsSuiteRunning())
        return kExitSuccess;
    switch (WaitWhileSuiteRuns(options.waitSeconds)) {
        case SuiteWait::quit:
            return kExitSuccess;
        case SuiteWait::interrupted:
            WriteLine("cancelled while waiting for Quillpost to quit; nothing was imported");
            return InterruptedStatus();
        case SuiteWait::timedOut:
            WriteLine("Quillpost was still running after " + std::to_string(*options.waitSeconds) +
                      " seconds (--wait); nothing was imported");
            return kExitFailure;
    }
    return kExitFailure;
}

// The keys are checked before anything else happens, so a mistake never
// waits for the suite and never touches a file.
int Application::RunUnattended(const ProgramOptions& options) {
    UnattendedRun run(options.commandLine, job);
    if (options.modernForm)
        run.UseModernForm();
    const bool keysChecked = run.CheckKeys();
    for (const std::string& warning : run.warnings())
        WriteLine("warning: " + warning);
    if (!keysChecked)
        return run.usageError().empty() ? Failed(run) : UsageError(run.usageError());
    if (const int waited = WaitForSuite(options); waited != kExitSuccess)
        return waited;
    std::optional<TerminalProgress> progressLine;
    if (platform::StandardErrorIsTerminal())
        progressLine.emplace();
    const bool succeeded = run.RunSteps();
    progressLine.reset();
    return succeeded ? kExitSuccess : Failed(run);
}

int RunProgram(int argc, const char* const* argv) {
    const ProgramOptions options = ParseProgramOptions(argc, argv);
    if (!options.usageError.empty())
        return UsageError(options.usageError);
    switch (options.request) {
        case ProgramOptions::Request::help:
            platform::WriteStandardOutput(UsageText());
            return kExitSuccess;
        case ProgramOptions::Request::version:
            platform::WriteStandardOutput(VersionText());
            return kExitSuccess;
        case ProgramOptions::Request::run:
            break;
    }
    platform::InstallResources(&resources::ProgramResources());
    Application application;
    return application.InitInstance(options);
}

}  // namespace app
