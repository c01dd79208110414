// A long job cut into bounded slices. Whoever drives a task owns it: the
// wizard's progress window steps it from idle processing, an unattended run
// steps it to its end here, showing the percentage on a terminal line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace core {

// The item a task is on, for the progress window to name and count.
struct ProgressItem {
    std::string name;
    size_t number = 0;         // from 1; 0 while the task is on none
    size_t count = 0;          // of the task's items
    uint16_t countTextId = 0;  // "Mailbox %1": what the items are

    bool operator==(const ProgressItem&) const = default;
};

class ProgressTask {
  public:
    virtual ~ProgressTask() = default;
    // Does the next slice; sets done when all work is finished. False when
    // the task failed (its outcome says why) or a question was cancelled.
    virtual bool Step(bool& done) = 0;
    // Progress to show, 0 to 100.
    virtual int GetPercent() = 0;
    // The item in hand; a task without items is on none.
    virtual ProgressItem CurrentItem() const { return {}; }
};

// Where an unattended run shows its percentage (a terminal line).
class ProgressMeter {
  public:
    virtual ~ProgressMeter() = default;
    virtual void Show(uint16_t titleId, int percent) = 0;
    // The job has ended; the line is cleared.
    virtual void Finish() = 0;
};

// Percentage of done in total as the runs compute it: 100 for a total of 0,
// otherwise done / (total / 100) for totals of 100 and more, else
// done * 100 / total, clamped to 0 to 100.
int PercentOf(uint64_t done, uint64_t total);

// Steps task to its end, showing the percentage on meter (none: nothing is
// shown) after each slice and clearing the line at the end. An interrupted
// run (SIGINT, SIGTERM) stops between two slices. True when every slice
// succeeded.
bool RunToEnd(ProgressTask& task, uint16_t titleId, ProgressMeter* meter);

}  // namespace core
