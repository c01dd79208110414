// Whether the target suite is running, and waiting in an unattended run until
// it has quit. A running suite is a process whose program file is the suite's
// (compared ignoring case, with or without ".exe"), native or under a Windows
// compatibility layer.
#pragma once

#include <optional>
#include <string_view>

namespace app {

// True when a running program's name is the suite's program file name.
bool IsSuiteProgramName(std::string_view programName, std::string_view suiteProgramFile);

// True while a process of the suite's program runs.
bool IsSuiteRunning();

enum class SuiteWait { quit, interrupted, timedOut };

// The unattended stand-in for the running-suite dialog: writes its text and
// how to cancel to standard error and waits, checking after 1000 ms and then
// every 1500 ms, until the suite has quit, the user interrupts, or (with a
// limit) the limit's seconds have passed.
SuiteWait WaitWhileSuiteRuns(std::optional<unsigned> limitSeconds);

}  // namespace app
