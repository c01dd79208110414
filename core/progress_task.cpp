#include "core/progress_task.h"

#include <algorithm>

#include "platform/system.h"

namespace core {

int PercentOf(uint64_t done, uint64_t total) {
    if (total == 0)
        return 100;
    // Dividing the total first keeps large values from overflowing: 125 of 250 gives 125 / 2 = 62.
    // The rounding can overshoot, as 249 / 2 = 124 does, hence the clamp below. Small totals
    // multiply first, so 3 of 7 gives 42.
    const uint64_t percent =
        total >= 100 ? done / (total / 100) : std::min(done, total) * 100 / total;
    return static_cast<int>(std::min<uint64_t>(percent, 100));
}

// An interrupted run stops between slices, so that the task still closes its
// files and deletes its temporary copies when it goes.
bool RunToEnd(ProgressTask& task, uint16_t titleId, ProgressMeter* meter) {
    bool done = false;
    bool succeeded = true;
    while (succeeded && !done) {
        succeeded = !platform::InterruptRequested() && task.Step(done);
        if (succeeded && meter != nullptr)
            meter->Show(titleId, done ? 100 : task.GetPercent());
    }
    if (meter != nullptr)
        meter->Finish();
    return succeeded;
}

}  // namespace core
