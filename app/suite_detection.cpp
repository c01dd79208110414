/*
 * Polls until the suite is gone: after two messages the loop sleeps in slices, asks
 * IsSuiteRunning, and leaves on an interrupt, the suite's end or the limit, whichever it meets
 * first.
 */
#include "app/suite_detection.h"

#include <cstdint>

#include "core/dialog_template.h"
#include "platform/message_box.h"
#include "platform/system.h"
#include "quillpost/running_suite.h"

namespace app {
namespace {

constexpr std::string_view kWaitingNote = "Waiting for Quillpost to quit; press Ctrl+C to cancel.";

constexpr unsigned kFirstCheckMilliseconds = 1000;
constexpr unsigned kLaterCheckMilliseconds = 1500;
constexpr unsigned kSlice = 100;  // sleep in slices so an interrupt is noticed at once

// Sleeps up to milliseconds; false when interrupted meanwhile.
bool SleepUnlessInterrupted(unsigned milliseconds) {
    for (unsigned slept = 0; slept < milliseconds; slept += kSlice) {
        if (platform::InterruptRequested())
            return false;
        platform::SleepMilliseconds(kSlice);
    }
    return !platform::InterruptRequested();
}

}  // namespace

SuiteWait WaitWhileSuiteRuns(std::optional<unsigned> limitSeconds) {
    platform::PresentMessage("", core::SuiteRunningText());
    platform::PresentMessage("", kWaitingNote);
    const uint64_t limit = limitSeconds ? uint64_t{*limitSeconds} * 1000 : 0;
    uint64_t waited = 0;
    unsigned pause = kFirstCheckMilliseconds;
    while (true) {
        // The last pause is cut to end on the limit: 2 seconds give pauses of 1000 and 1000 ms,
        // not 1000 and 1500. A limit of 0 gives a pause of 0, so the suite is still checked once
        // before timedOut.
        if (limitSeconds && waited + pause > limit)
            pause = static_cast<unsigned>(limit - waited);
        if (!SleepUnlessInterrupted(pause))
            return SuiteWait::interrupted;
        waited += pause;
        if (!quillpost::IsSuiteRunning())
            return SuiteWait::quit;
        if (limitSeconds && waited >= limit)
            return SuiteWait::timedOut;
        pause = kLaterCheckMilliseconds;
    }
}

}  // namespace app
