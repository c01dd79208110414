// Finished temporary targets that wait to be renamed in together: one sync
// of their file system covers them all, where a sync of each would cost a
// cache flush of the drive per file (most of the time of many small
// mailboxes). No target is renamed in before its bytes are on the disk, so
// a crash still leaves every target either as it was or complete.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/temporary_target.h"

namespace core {

class CommitQueue {
  public:
    // What became of a queued target.
    struct Outcome {
        std::string label;   // as given to Add
        std::string target;  // the path it was to be renamed to
        bool placed;         // renamed in; else the temporary file is gone
    };

    // Queued targets not placed by then are abandoned.
    ~CommitQueue() = default;

    // Seals target and takes it over; false when it cannot be sealed (it is
    // then gone, and the target as it was).
    bool Add(TemporaryTarget&& target, std::string label);
    bool IsFull() const { return waiting_.size() >= kMaxWaiting; }
    bool IsEmpty() const { return waiting_.empty(); }
    // True when a queued target will be renamed to path (spelt in any case).
    bool Holds(std::string_view path) const;
    // Forces the queued files to the disk and renames each in; a file whose
    // file system cannot be synced is abandoned. Empties the queue.
    std::vector<Outcome> Flush();

  private:
    struct Waiting {
        TemporaryTarget target;
        std::string label;
    };
    // Enough to take the flush off most files; few enough that a crash
    // loses little finished work.
    static constexpr size_t kMaxWaiting = 64;

    std::vector<Waiting> waiting_;
};

}  // namespace core
