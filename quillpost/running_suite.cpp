/*
 * Compares the name of each running program with the suite's file name from the loaded texts until
 * one matches, dropping the suffix from both sides first.
 */
#include "quillpost/running_suite.h"

#include <string>

#include "core/char_tables.h"
#include "core/resources.h"
#include "platform/system.h"

namespace quillpost {
namespace {

constexpr std::string_view kExeSuffix = ".exe";

std::string_view WithoutExe(std::string_view name) {
    // The strict size test keeps the subtraction from wrapping and leaves a bare ".exe" whole;
    // "Abc.EXE" (7 > 4) becomes "Abc".
    if (name.size() > kExeSuffix.size() &&
        core::CharTables::EqualsIgnoringCase(name.substr(name.size() - kExeSuffix.size()),
                                             kExeSuffix)) {
        name.remove_suffix(kExeSuffix.size());
    }
    return name;
}

}  // namespace

bool IsSuiteProgramName(std::string_view programName, std::string_view suiteProgramFile) {
    // Without this, two empty names would compare equal and count as a match.
    if (programName.empty() || suiteProgramFile.empty())
        return false;
    return core::CharTables::EqualsIgnoringCase(WithoutExe(programName),
                                                WithoutExe(suiteProgramFile));
}

bool IsSuiteRunning() {
    const std::string& suiteProgram = core::Texts().suiteProgramFile;
    bool running = false;
    platform::ForEachRunningProgram([&](std::string_view programName) {
        running = IsSuiteProgramName(programName, suiteProgram);
        // False on a match ends the walk; a further call would overwrite the result.
        return !running;
    });
    return running;
}

}  // namespace quillpost
