#include "app/application.h"

#include <algorithm>
#include <optional>
#include <string>

#include "app/run_summary.h"
#include "app/suite_detection.h"
#include "app/terminal_progress.h"
#include "app/unattended_run.h"
#include "app/wizard_summary.h"
#include "core/control_file_reader.h"
#include "core/import_job.h"
#include "core/messages.h"
#include "core/progress_task.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/code_page.h"
#include "platform/loadable_module.h"
#include "platform/resource_store.h"
#include "platform/system.h"
#include "quillpost/running_suite.h"
#include "resources/program_resources.h"
#include "wizard/wizard_module.h"

namespace app {
namespace {

constexpr std::string_view kOneAddressBookOption = "-1addr";
constexpr std::string_view kAutoImportOption = "-auto";
constexpr std::string_view kProgramPrefix = "postrider-import: ";
constexpr char kSuiteStep[] = "Quillpost";
constexpr size_t kKeyWordLength = 5;  // the dash and four letters
// Where the wizard's module stands, relative to the program.
constexpr std::string_view kWizardModulePlaces[] = {
    PRIMPORT_WIZARD_MODULE, PRIMPORT_WIZARD_INSTALLED "/" PRIMPORT_WIZARD_MODULE};
constexpr const char* kDisplayVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

// "DISPLAY=:99, QT_QPA_PLATFORM=xcb": the variables that name a screen for
// the wizard (an X or Wayland display, or a platform for Qt such as
// offscreen); empty when none does.
std::string NamedDisplays() {
    std::string named;
    for (const char* name : kDisplayVariables) {
        const std::optional<std::string> value = platform::GetEnvironment(name);
        if (value && !value->empty())
            named += (named.empty() ? "" : ", ") + std::string(name) + "=" + *value;
    }
    return named;
}

void WriteLine(std::string_view text) {
    std::string line(kProgramPrefix);
    line += platform::ForDisplay(text);
    line += '\n';
    platform::WriteStandardError(line);
}

// Standard output that cannot be written is a failure, as with any GNU
// tool: a script would otherwise take a lost summary for a good one.
int WriteOutput(std::string_view text, int status) {
    if (const std::optional<std::string> failure = platform::WriteStandardOutput(text)) {
        WriteLine("write error on standard output: " + *failure);
        return kExitFailure;
    }
    return status;
}

// A run that ended before any step (a mistake, or the wait for the suite):
// for --json, the document says how.
int EndedEarly(const ProgramOptions& options, RunEnd end, int status) {
    if (!options.json)
        return status;
    core::RunReport report;
    report.dryRun = options.dryRun;
    return WriteOutput(SummaryJson(report, end), status);
}

// The caller passes the bare problem without prefix or newline; UsageErrorText adds the program
// name and the hint about --help.
int UsageError(std::string_view problem) {
    platform::WriteStandardError(UsageErrorText(platform::ForDisplay(problem)));
    return kExitUsage;
}

// With --json, the mistake as a document too.
int UsageError(std::string_view problem, const ProgramOptions& options) {
    return EndedEarly(options, RunEnd{false, false, "command line", std::string(problem)},
                      UsageError(problem));
}

// Meaningful only once an interrupt has arrived, which both callers establish first. SIGINT,
// signal 2, gives 128 + 2 = 130.
int InterruptedStatus() {
    return kExitSignalBase + platform::InterruptSignal();
}

// A failed run's rewrite counts are only worth showing for what it wrote.
bool AnyMailboxWritten(const core::RunReport& report) {
    return std::any_of(report.mailboxes.begin(), report.mailboxes.end(),
                       [](const core::MailboxReport& box) {
                           return box.action != core::TargetAction::skipped &&
                                  box.action != core::TargetAction::notWritten;
                       });
}

// What the run did, on standard output, and what the proof found (alone for
// a check); status when it could be written.
int WriteSummary(const UnattendedRun& run, bool succeeded, bool json,
                 const std::optional<verify::ProofOutcome>& proof, bool checkOnly, int status) {
    RunEnd end;
    end.succeeded = succeeded;
    end.cancelled = !succeeded && platform::InterruptRequested();
    if (!succeeded) {
        end.failedStep = run.failedStep();
        end.failureReason = run.failureReason();
    }
    const mailbox::ModernCounts* modern =
        run.modernCounts() && (succeeded || AnyMailboxWritten(run.report())) ? &*run.modernCounts()
                                                                             : nullptr;
    const verify::ProofOutcome* outcome = proof ? &*proof : nullptr;
    if (checkOnly && !json && outcome != nullptr)
        return WriteOutput(verify::ProofText(*outcome), status);
    return WriteOutput(json ? SummaryJson(run.report(), end, modern, outcome)
                            : SummaryText(run.report(), end, modern, outcome),
                       status);
}

// A person who started the wizard from a terminal reads there what it did,
// as after an unattended run; a script that reads the output gets none.
int WriteWizardSummary(const wizard::WizardOutcome& outcome, int status) {
    if (!platform::StandardOutputIsTerminal())
        return status;
    return WriteOutput(WizardSummaryText(outcome), status);
}

// What the wizard cannot follow: an option of the unattended run, an option
// after its words (which the option reading never saw), or a key other than
// its own -1addr and -auto. Empty when there is none.
std::string WizardMistake(const ProgramOptions& options) {
    if (!options.unattendedOption.empty()) {
        return "the option " + options.unattendedOption +
               " needs -c (an unattended run); the wizard cannot follow it";
    }
    for (const std::string& argument : options.arguments) {
        // The first argument is an option only after "--", which says it is none.
        if (&argument != &options.arguments.front() && IsOptionWord(argument)) {
            return "the option '" + argument + "' stands after '" + options.arguments.front() +
                   "'; options stand before the other words";
        }
        if (argument.find(kOneAddressBookOption) != std::string::npos ||
            argument.find(kAutoImportOption) != std::string::npos)
            continue;
        if (core::KeyOfWord(argument) != core::ControlKey::none) {
            return "the key " + argument.substr(0, kKeyWordLength) +
                   " needs -c before it; the wizard takes only -1addr and -auto";
        }
    }
    return "";
}

// A mailbox appended in one form to a file written in the other leaves a
// file that readers of either form miscount.
void WarnOfMixedLineEnds(const core::RunReport& report, bool modern) {
    const std::string added = modern ? "LF line ends (--modern)" : "CR LF line ends";
    const std::string found = modern ? "CR LF line ends" : "LF line ends (written with --modern)";
    for (const core::MailboxReport& box : report.mailboxes) {
        if (!box.mixedLineEnds)
            continue;
        WriteLine("warning: " + box.name + (report.dryRun ? " would be" : " was") +
                  " appended with " + added + " to " + box.target + ", which has " + found +
                  (report.dryRun ? ": the file would hold both" : ": the file now holds both"));
    }
}

// Says why the run failed; returns its exit status.
int Failed(const UnattendedRun& run) {
    if (platform::InterruptRequested()) {
        WriteLine("cancelled at the " + run.failedStep() +
                  " step; what was imported before it stays");
        return InterruptedStatus();
    }
    // A dry run stops where the run would, for the same reason.
    const std::string what = run.report().dryRun ? "dry run: the run would fail at the "
                                                 : "unattended run failed at the ";
    WriteLine(what + run.failedStep() + " step: " + run.failureReason());
    return kExitFailure;
}

// As asked, else one mailbox at a time on each processor the process may use.
unsigned JobsOf(const ProgramOptions& options) {
    return options.jobs.value_or(std::min(platform::UsableProcessors(), kMaxJobs));
}

}  // namespace

void Application::ParseWizardOptions(const std::vector<std::string>& arguments,
                                     core::ImportJob& job) {
    for (const std::string& argument : arguments) {
        if (argument.find(kOneAddressBookOption) != std::string::npos)
            job.oneAddressBook = true;
    }
}

int Application::Run(const ProgramOptions& options) {
    if (!core::IsControlCommandLine(options.arguments))
        return RunWizard(options);
    if (!core::LoadProgramTexts())
        return kExitFailure;
    platform::InstallInterruptHandler();
    return RunUnattended(options);
}

// The wizard's module loads its own texts, and waits for a running suite in
// its own dialog.
int Application::RunWizard(const ProgramOptions& options) {
    if (const std::string mistake = WizardMistake(options); !mistake.empty())
        return UsageError(mistake, options);
    if (NamedDisplays().empty())
        return UsageError(core::LoadText(core::TextId::kNoDisplaySet));
    ParseWizardOptions(options.arguments, job);
    platform::ModuleLoad load = platform::LoadModuleBesideProgram(kWizardModulePlaces);
    wizard::ModuleEntry* entry =
        load.module.loaded()
            ? load.module.FindFunction<wizard::ModuleEntry>(wizard::kModuleEntryName, load.failure)
            : nullptr;
    if (entry == nullptr) {
        WriteLine(core::FormatText(core::TextId::kWizardModuleNotLoaded, load.failure));
        return kExitFailure;
    }
    const wizard::WizardOutcome outcome =
        entry(job, wizard::WizardStart{options.modernForm, JobsOf(options)});
    switch (outcome.end) {
        case wizard::WizardEnd::closed:
            return WriteWizardSummary(outcome, kExitSuccess);
        case wizard::WizardEnd::suiteStillRunning:
        case wizard::WizardEnd::noTexts:
            return kExitFailure;
        case wizard::WizardEnd::noDisplay:
            return UsageError(core::FormatText(core::TextId::kNoDisplayReached, NamedDisplays()));
        case wizard::WizardEnd::noWindow:
            WriteLine(core::LoadText(core::TextId::kNoWizardWindow));
            return kExitFailure;
        case wizard::WizardEnd::interrupted:
            WriteLine(core::LoadText(core::TextId::kWizardInterrupted));
            return WriteWizardSummary(outcome, kExitSignalBase + outcome.signal);
    }
    return kExitFailure;
}

int Application::WaitForSuite(const ProgramOptions& options) {
    if (!quillpost::IsSuiteRunning())
        return kExitSuccess;
    switch (WaitWhileSuiteRuns(options.waitSeconds)) {
        case SuiteWait::quit:
            return kExitSuccess;
        case SuiteWait::interrupted:
            WriteLine("cancelled while waiting for Quillpost to quit; nothing was imported");
            return EndedEarly(options, RunEnd{false, true, kSuiteStep, ""}, InterruptedStatus());
        case SuiteWait::timedOut: {
            const std::string reason = "Quillpost was still running after " +
                                       std::to_string(*options.waitSeconds) +
                                       " seconds (--wait); nothing was imported";
            WriteLine(reason);
            return EndedEarly(options, RunEnd{false, false, kSuiteStep, reason}, kExitFailure);
        }
    }
    return kExitFailure;
}

// The keys are checked before anything else happens, so a mistake never
// waits for the suite and never touches a file.
int Application::RunUnattended(const ProgramOptions& options) {
    UnattendedRun run(options.arguments);
    run.UseJobs(JobsOf(options));
    if (options.modernForm)
        run.UseModernForm();
    if (options.dryRun || options.check)
        run.UseDryRun();
    if (options.verify)
        run.UseProof();
    const bool keysChecked = run.CheckKeys();
    for (const std::string& warning : run.warnings())
        WriteLine("warning: " + warning);
    if (!keysChecked)
        return run.usageError().empty() ? Failed(run) : UsageError(run.usageError(), options);
    // A check writes nothing, so a running suite is no matter.
    if (const int waited = options.check ? kExitSuccess : WaitForSuite(options);
        waited != kExitSuccess)
        return waited;
    std::optional<TerminalProgress> progressLine;
    if (!options.quiet && platform::StandardErrorIsTerminal()) {
        progressLine.emplace();
        run.ShowProgressOn(&*progressLine);
    }
    const bool succeeded = run.RunSteps();
    // What a run that stopped wrote is proven too; a check needs its plan whole.
    const bool proving = options.verify || (options.check && succeeded);
    std::optional<verify::ProofOutcome> proof;
    if (proving)
        proof = run.Prove(options.modernForm);
    progressLine.reset();
    WarnOfMixedLineEnds(run.report(), options.modernForm);
    const bool holds = !proof || proof->Holds();
    const int written = options.quiet ? kExitSuccess
                                      : WriteSummary(run, succeeded, options.json, proof,
                                                     options.check, kExitSuccess);
    if (!succeeded)
        return Failed(run);
    if (proving && !proof) {
        WriteLine("cancelled during the proof; what was imported stays, not proven");
        return InterruptedStatus();
    }
    if (!holds) {
        WriteLine("the proof failed: " + verify::ProofFailureCount(*proof) +
                  " (the summary names each)");
        return kExitFailure;
    }
    return written;
}

int RunProgram(int argc, const char* const* argv) {
    const ProgramOptions options = ParseProgramOptions(argc, argv);
    if (!options.usageError.empty())
        return UsageError(options.usageError, options);
    switch (options.request) {
        case ProgramOptions::Request::help:
            return WriteOutput(UsageText(), kExitSuccess);
        case ProgramOptions::Request::version:
            return WriteOutput(VersionText(), kExitSuccess);
        case ProgramOptions::Request::run:
            break;
    }
    platform::InstallResources(&resources::ProgramResources());
    Application application;
    return application.Run(options);
}

}  // namespace app
