/*
 * Turns argv into a ProgramOptions and builds the short texts about the program itself.
 * OptionReader walks the leading option words: each long one is first written whole, then matched
 * against the requests, the flag table and the options that take a value. A mistake is neither
 * thrown nor printed but left in usageError, so a caller has to look there before it uses the
 * rest. Options that contradict each other are looked for only after the walk has ended.
 */
#include "app/command_line.h"

#include <charconv>
#include <string>
#include <vector>

#include "manual/usage_text.h"

namespace app {
namespace {

constexpr std::string_view kProgramName = "postrider-import";
constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kVersionOption = "--version";
constexpr std::string_view kWaitOption = "--wait";
constexpr std::string_view kModernOption = "--modern";
constexpr std::string_view kJobsOption = "--jobs";
constexpr unsigned kLongestWait = 1000000000;  // about 31 years: as good as forever

std::string Apostrophed(std::string_view word) {
    return "'" + std::string(word) + "'";
}

// SECONDS: a whole number of seconds, 0 or more.
bool ReadSeconds(std::string_view text, unsigned& seconds) {
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    // For an unsigned, from_chars takes no sign, blank or prefix and reports a number too large
    // for the type; stop == end refuses trailing text. So "30" is read, while "+30", "30s" and
    // "1.5" are not.
    const auto [stop, error] = std::from_chars(text.data(), end, seconds);
    return error == std::errc() && stop == end && seconds <= kLongestWait;
}

// N: a whole number of mailboxes converted at once, 1 to kMaxJobs.
bool ReadJobs(std::string_view text, unsigned& jobs) {
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, jobs);
    return error == std::errc() && stop == end && jobs >= 1 && jobs <= kMaxJobs;
}

struct FlagOption {
    std::string_view name;
    bool ProgramOptions::*flag;
    bool unattendedOnly;  // the wizard cannot follow it
};

// A row added here is recognised and sets its member without a change to ReadOption. Two rows may
// share a member, as --dry-run and -n do.
constexpr FlagOption kFlagOptions[] = {
    {kModernOption, &ProgramOptions::modernForm, false},
    {"--quiet", &ProgramOptions::quiet, true},
    {"--json", &ProgramOptions::json, true},
    {"--dry-run", &ProgramOptions::dryRun, true},
    {"-n", &ProgramOptions::dryRun, true},
    {"--verify", &ProgramOptions::verify, true},
    {"--check", &ProgramOptions::check, true},
};

// --verify proves what this run writes, --check what an earlier one left.
std::string ProofOptionMistake(const ProgramOptions& options) {
    // This pair is tested first, so a line with --verify, --check and --dry-run together gets this
    // message. --check with --dry-run alone is accepted.
    if (options.verify && options.check)
        return "the options --verify and --check cannot go together: --check proves what an "
               "earlier run left, --verify what this run writes";
    if (options.verify && options.dryRun)
        return "the option --verify cannot go with --dry-run, which writes nothing to prove "
               "(--check proves what an earlier run left)";
    return {};
}

// The flag option spelt so, or nullptr when it is none.
const FlagOption* FlagOf(std::string_view argument) {
    for (const FlagOption& option : kFlagOptions) {
        if (option.name == argument)
            return &option;
    }
    return nullptr;
}

// Every long option: the requests, --wait and the flag options.
std::vector<std::string_view> LongOptions() {
    std::vector<std::string_view> names = {kHelpOption, kVersionOption, kWaitOption, kJobsOption};
    for (const FlagOption& option : kFlagOptions) {
        if (option.name.starts_with("--"))
            names.push_back(option.name);
    }
    return names;
}

class OptionReader {
  public:
    OptionReader(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}

    ProgramOptions Read() {
        int next = 1;
        // Stopping at a filled usageError keeps a later mistake from overwriting the first one.
        while (next < argc_ && options_.usageError.empty()) {
            const std::string_view argument = argv_[next];
            // Tested before IsOptionWord, which holds for "--" as well. The mark itself is stepped
            // over and does not reach the arguments.
            if (argument == "--") {
                ++next;
                break;
            }
            if (!IsOptionWord(argument))
                break;
            next = ReadOption(next);
        }
        options_.arguments.assign(argv_ + next, argv_ + argc_);
        // Contradicting options do not turn a request for help or the version into a usage error,
        // and a mistake already found is kept.
        if (options_.usageError.empty() && options_.request == ProgramOptions::Request::run)
            options_.usageError = ProofOptionMistake(options_);
        return options_;
    }

  private:
    // Reads the option at index; returns the index after it (and its value).
    int ReadOption(int index) {
        // argument is a view into whole, so the string has to live as long as the view is used.
        const std::string whole = Unabbreviated(argv_[index]);
        const std::string_view argument = whole;
        // An ambiguous abbreviation has already filled usageError; going on would replace its list
        // of possibilities with "unrecognised option".
        if (!options_.usageError.empty())
            return index + 1;
        if (argument == kHelpOption || argument == "-h") {
            SetRequest(ProgramOptions::Request::help);
        } else if (argument == kVersionOption) {
            SetRequest(ProgramOptions::Request::version);
        } else if (const FlagOption* flag = FlagOf(argument)) {
            options_.*(flag->flag) = true;
            if (flag->unattendedOnly)
                NoteUnattendedOption(argument);
        } else if (argument == kWaitOption) {
            NoteUnattendedOption(argument);
            // The next word is the value whatever it looks like: in "--wait --quiet" the word
            // "--quiet" is refused as a number, not read as an option.
            if (index + 1 >= argc_) {
                options_.usageError = "the option --wait needs a number of seconds";
                return index + 1;
            }
            ReadWait(argv_[index + 1]);
            return index + 2;
        } else if (argument.starts_with(std::string(kWaitOption) + "=")) {
            // Notes the bare name, so "--wait=5" is recorded as "--wait".
            NoteUnattendedOption(kWaitOption);
            ReadWait(argument.substr(kWaitOption.size() + 1));
        } else if (argument == kJobsOption) {
            if (index + 1 >= argc_) {
                options_.usageError = "the option --jobs needs a number of jobs";
                return index + 1;
            }
            ReadJobsValue(argv_[index + 1]);
            return index + 2;
        } else if (argument.starts_with(std::string(kJobsOption) + "=")) {
            ReadJobsValue(argument.substr(kJobsOption.size() + 1));
        } else {
            options_.usageError = "unrecognised option " + Apostrophed(argument);
        }
        return index + 1;
    }

    // The argument with an abbreviated long option written whole (its
    // "=value" kept); an ambiguous one is a mistake that lists the options
    // it could be.
    std::string Unabbreviated(std::string_view argument) {
        const std::string_view name = argument.substr(0, argument.find('='));
        // Short options and a bare "--" before "=" stay as they are; taken as a prefix, "--" would
        // match every long option.
        if (!name.starts_with("--") || name.size() == 2)
            return std::string(argument);
        // The vector from LongOptions() is gone after this statement, but the views copied out of
        // it point at string constants and stay valid.
        const std::vector<std::string_view> named = LongOptionsNamed(name, LongOptions());
        // "--wa=5" has the name "--wa", which fits --wait alone, and becomes "--wait=5".
        if (named.size() == 1)
            return std::string(named.front()) + std::string(argument.substr(name.size()));
        if (named.size() > 1) {
            options_.usageError = "option " + Apostrophed(name) + " is ambiguous; possibilities:";
            for (std::string_view option : named)
                options_.usageError += " " + Apostrophed(option);
        }
        return std::string(argument);
    }

    // Keeps only the first. ReadOption passes the word written whole, so "--qu" is kept as
    // "--quiet".
    void NoteUnattendedOption(std::string_view argument) {
        if (options_.unattendedOption.empty())
            options_.unattendedOption = argument;
    }

    // --help wins over --version, whichever comes first.
    void SetRequest(ProgramOptions::Request request) {
        if (options_.request != ProgramOptions::Request::help)
            options_.request = request;
    }

    void ReadWait(std::string_view value) {
        unsigned seconds = 0;
        if (!ReadSeconds(value, seconds)) {
            options_.usageError =
                "the option --wait takes a whole number of seconds, not " + Apostrophed(value);
            return;
        }
        options_.waitSeconds = seconds;
    }

    void ReadJobsValue(std::string_view value) {
        unsigned jobs = 0;
        if (!ReadJobs(value, jobs)) {
            options_.usageError = "the option --jobs takes a whole number from 1 to " +
                                  std::to_string(kMaxJobs) + ", not " + Apostrophed(value);
            return;
        }
        options_.jobs = jobs;
    }

    int argc_;
    const char* const* argv_;
    ProgramOptions options_;
};

}  // namespace

// An exact match is returned alone even after longer names were collected, so an option that is
// the beginning of another can still be given.
std::vector<std::string_view> LongOptionsNamed(std::string_view name,
                                               std::span<const std::string_view> options) {
    std::vector<std::string_view> named;
    for (std::string_view option : options) {
        if (option == name)
            return {option};
        if (option.starts_with(name))
            named.push_back(option);
    }
    return named;
}

// A word starting with "--" counts whether it is known or not, so a mistyped long option is
// reported and not taken for an argument. "-c" does not count and so ends the options.
bool IsOptionWord(std::string_view argument) {
    return argument.starts_with("--") || argument == "-h" || argument == "-n";
}

ProgramOptions ParseProgramOptions(int argc, const char* const* argv) {
    return OptionReader(argc, argv).Read();
}

std::string_view UsageText() {
    return manual::UsageText();
}

std::string VersionText() {
    std::string text(kProgramName);
    text += " (Postrider Import Utility) " PRIMPORT_VERSION "\n";
    text += "Copyright (C) 2026 the Postrider Import Utility authors\n";
    return text;
}

// Gives, for example, "postrider-import: unrecognised option '--foo'" and below it "Try
// 'postrider-import --help' for more information." The problem is put in as it stands and should
// bring no line end of its own.
std::string UsageErrorText(std::string_view problem) {
    std::string text(kProgramName);
    text += ": ";
    text += problem;
    text += "\nTry '";
    text += kProgramName;
    text += " --help' for more information.\n";
    return text;
}

}  // namespace app
