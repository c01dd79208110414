// The program's command line: the options a Linux user expects, which stand
// before the unattended "-c", and the rest, one argument one token.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The most mailboxes converted at once (--jobs): each holds its own set of
// large buffers.
inline constexpr unsigned kMaxJobs = 16;

// What the options before the command line ask for.
struct ProgramOptions {
    enum class Request { run, help, version };
    Request request = Request::run;
    std::optional<unsigned> waitSeconds;  // --wait: nothing waits as long as the suite runs
    std::optional<unsigned> jobs;         // --jobs: nothing, one per usable processor
    bool modernForm = false;              // --modern: mailboxes written for today's readers
    bool quiet = false;                   // --quiet: no summary, no progress line
    bool json = false;                    // --json: the summary as one JSON document
    bool dryRun = false;                  // --dry-run, -n: read everything, write nothing
    bool verify = false;                  // --verify: read every target back after the import
    bool check = false;                   // --check: only the proof, of what an earlier run left
    std::vector<std::string> arguments;   // the arguments after the options
    std::string usageError;               // the first mistake in the options; empty for none
    // The first option given that only an unattended run can follow
    // (--dry-run, --json, --quiet, --wait), as it was spelt; empty for none.
    std::string unattendedOption;
};

// Reads the options from argv[1] on, up to the first argument that is none
// ("--" ends them too); the rest become the arguments.
ProgramOptions ParseProgramOptions(int argc, const char* const* argv);

// True for an argument spelt as an option: "--" and a name, "-h" or "-n".
bool IsOptionWord(std::string_view argument);

// The long options that name (an option without its "=value") stands for, as
// getopt_long reads it: the option spelt so, else every option that begins
// with it (one is that option abbreviated; more make it ambiguous).
std::vector<std::string_view> LongOptionsNamed(std::string_view name,
                                               std::span<const std::string_view> options);

// The text of --help: the options, the keys, the control file, the
// environment and the exit statuses.
std::string_view UsageText();
// The text of --version: name, version and copyright.
std::string VersionText();
// A usage error: the problem, then where to learn more, on two lines.
std::string UsageErrorText(std::string_view problem);

}  // namespace app
