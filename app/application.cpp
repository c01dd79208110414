#include "app/application.h"

#include <cstdio>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/suite_detection.h"
#include "app/terminal_progress.h"
#include "app/unattended_run.h"
#include "core/control_file_reader.h"
#include "core/import_job.h"
#include "core/progress_task.h"
#include "core/resources.h"
#include "platform/resource_store.h"
#include "platform/system.h"
#include "resources/program_resources.h"

namespace app {
namespace {

constexpr std::string_view kOneAddressBookOption = "-1addr";
constexpr std::string_view kAutoImportOption = "-auto";
constexpr std::string_view kInterrupted = "interrupted; what was imported before it stays";

void WriteStandardOutput(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void WriteFailure(const UnattendedRun& run) {
    std::string line = "postrider-import: unattended run failed at the ";
    line += run.failedStep();
    line += " step: ";
    line += platform::InterruptRequested() ? std::string(kInterrupted) : run.failureReason();
    line += '\n';
    platform::WriteStandardError(line);
}

}  // namespace

void Application::ParseWizardOptions(std::string_view commandLine, core::ImportJob& job) {
    if (commandLine.find(kOneAddressBookOption) != std::string_view::npos) {
        job.oneAddressBook = true;
    }
    if (commandLine.find(kAutoImportOption) != std::string_view::npos)
        job.autoImport = true;
}

int Application::InitInstance(std::string_view commandLine) {
    if (!core::LoadProgramTexts())
        return kExitFailure;
    platform::InstallInterruptHandler();
    if (IsSuiteRunning() && (!WaitWhileSuiteRuns() || IsSuiteRunning()))
        return kExitFailure;
    if (core::IsControlCommandLine(commandLine))
        return RunUnattended(commandLine);
    ParseWizardOptions(commandLine, core::ProgramJob());
    if (commandLine.empty()) {
        WriteStandardOutput(UsageText());
        return kExitSuccess;
    }
    platform::WriteStandardError(UsageText());
    return kExitUsage;
}

int Application::RunUnattended(std::string_view commandLine) {
    UnattendedRun run(commandLine, core::ProgramJob());
    std::optional<TerminalProgress> progressLine;
    if (platform::StandardErrorIsTerminal())
        progressLine.emplace();
    bool succeeded = run.RunUnattended();
    progressLine.reset();
    if (succeeded)
        return kExitSuccess;
    WriteFailure(run);
    return kExitFailure;
}

int RunProgram(int argc, const char* const* argv) {
    switch (ConventionOf(argc, argv)) {
        case Convention::help:
            WriteStandardOutput(UsageText());
            return kExitSuccess;
        case Convention::version:
            WriteStandardOutput(VersionText());
            return kExitSuccess;
        case Convention::none:
            break;
    }
    platform::InstallResources(&resources::ProgramResources());
    Application application;
    return application.InitInstance(JoinArguments(argc, argv));
}

}  // namespace app
