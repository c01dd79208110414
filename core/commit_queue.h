// Finished temporary targets that wait to be renamed in together: one sync
// of their file system covers them all, where a sync of each would cost a
// cache flush of the drive per file (most of the time of many small
// mailboxes). No target is renamed in before its bytes are on the disk, so
// a crash still leaves every target either as it was or complete.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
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

    // At most capacity targets wait (at least one); each holds its file open.
    explicit CommitQueue(size_t capacity = kLeastCapacity);
    // Queued targets not placed by then are abandoned.
    ~CommitQueue() = default;
    CommitQueue(CommitQueue&&) = default;
    CommitQueue& operator=(CommitQueue&&) = default;

    // The capacity that leaves room for the run's other files among the
    // openFiles the process may hold: enough to take the sync off most
    // files, few enough that a crash loses little finished work.
    static size_t CapacityFor(size_t openFiles);
    // The open files for the largest capacity.
    static size_t FilesWanted() { return kMostCapacity + kOtherFiles; }

    // Seals target and takes it over; false when it cannot be sealed (it is
    // then gone, and the target as it was).
    bool Add(TemporaryTarget&& target, std::string label);
    bool IsFull() const { return waiting_.size() >= capacity_; }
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
    std::vector<bool> SyncFileSystems() const;
    // A sync of the file system costs a journal commit, some milliseconds
    // however little it writes: with 5 000 small mailboxes, 80 syncs took a
    // third of the run.
    static constexpr size_t kLeastCapacity = 64;
    static constexpr size_t kMostCapacity = 1024;
    // Kept for the sources, the attachments and the tables of the workers.
    static constexpr size_t kOtherFiles = 256;

    size_t capacity_;
    std::vector<Waiting> waiting_;
    // Their targets in one letter case: a run asks about each new target.
    std::unordered_set<std::string> held_;
};

}  // namespace core
