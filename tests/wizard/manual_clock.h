// Clocks that the tests set by hand: whole seconds (the search dialog's
// icon) and milliseconds (the progress window's budget of slices).
#pragma once

#include <cstdint>

#include "wizard/progress_pacing.h"

namespace testing_support {

class ManualClock : public wizard::SecondsClock {
  public:
    explicit ManualClock(int64_t start = 1000) : now(start) {}
    int64_t NowSeconds() override { return now; }
    int64_t now;
};

// Moves perReading milliseconds at every reading, besides what the test
// adds to now.
class ManualMilliseconds : public wizard::MillisecondsClock {
  public:
    explicit ManualMilliseconds(int64_t step = 0) : perReading(step) {}
    int64_t NowMilliseconds() override { return now += perReading; }
    int64_t now = 0;
    int64_t perReading;
};

// One slice per idle call: every reading spends the whole budget.
inline ManualMilliseconds OneSlicePerCall() {
    return ManualMilliseconds(wizard::ProgressPacing::kBudgetMilliseconds);
}

}  // namespace testing_support
