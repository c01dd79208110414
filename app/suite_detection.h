// Waiting in an unattended run until the running suite has quit.
#pragma once

#include <optional>
#include <string_view>

namespace app {

enum class SuiteWait { quit, interrupted, timedOut };

// The unattended stand-in for the running-suite dialog: writes its text and
// how to cancel to standard error and waits, checking after 1000 ms and then
// every 1500 ms, until the suite has quit, the user interrupts, or (with a
// limit) the limit's seconds have passed.
SuiteWait WaitWhileSuiteRuns(std::optional<unsigned> limitSeconds);

}  // namespace app
