// A clock of whole seconds that the test sets by hand.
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

}  // namespace testing_support
