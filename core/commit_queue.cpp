/*
 * Batches finished temporary files so that one file-system sync can precede many renames. Add
 * seals a target and records its path in the queue and in a case-folded set, which Holds consults.
 * Flush syncs each device once, then places or abandons the targets in the order they were added,
 * and empties both containers. Add does not check the capacity itself; callers have IsFull for
 * that.
 */
#include "core/commit_queue.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/char_tables.h"

namespace core {
namespace {

// The device a temporary file lies on: as its creation saw it, else asked.
std::optional<uint64_t> DeviceOf(const TemporaryTarget& target) {
    if (target.identity())
        return target.identity()->device;
    platform::EntryIdentity identity;
    if (platform::Files().IdentifyOpen(target.handle(), identity) != platform::FsResult::ok)
        return std::nullopt;
    return identity.device;
}

std::string UpperCased(std::string_view path) {
    std::string upper(path);
    for (char& c : upper)
        c = CharTables::UpperCase(c);
    return upper;
}

}  // namespace

// Which of the files are on the disk: one sync per file system, the first
// file of each device standing for all of them.
std::vector<bool> CommitQueue::SyncFileSystems() const {
    std::vector<std::pair<uint64_t, bool>> devices;  // synced already, and how it went
    std::vector<bool> synced(waiting_.size(), false);
    for (size_t i = 0; i < waiting_.size(); ++i) {
        const TemporaryTarget& target = waiting_[i].target;
        const std::optional<uint64_t> device = DeviceOf(target);
        // A file whose device is unknown stays marked unsynced, so Flush abandons it.
        if (!device)
            continue;
        const auto known = std::find_if(devices.begin(), devices.end(),
                                        [&](const auto& seen) { return seen.first == *device; });
        if (known != devices.end()) {
            synced[i] = known->second;
            continue;
        }
        synced[i] = platform::Files().SyncFileSystem(target.handle()) == platform::FsResult::ok;
        // A failed sync is remembered too: later files on that device fail without another try.
        devices.emplace_back(*device, synced[i]);
    }
    return synced;
}

// With a capacity of 0, IsFull would be true even for an empty queue.
CommitQueue::CommitQueue(size_t capacity) : capacity_(std::max<size_t>(capacity, 1)) {}

size_t CommitQueue::CapacityFor(size_t openFiles) {
    // Comparing first keeps the unsigned subtraction below from wrapping. 320 open files or fewer
    // give 64, 1000 give 744, and 1280 or more give 1024.
    if (openFiles <= kOtherFiles + kLeastCapacity)
        return kLeastCapacity;
    return std::min(openFiles - kOtherFiles, kMostCapacity);
}

bool CommitQueue::Add(TemporaryTarget&& target, std::string label) {
    if (!target.Seal())
        return false;
    // The path must be read before the next line moves target away.
    held_.insert(UpperCased(target.target()));
    waiting_.push_back({std::move(target), std::move(label)});
    return true;
}

bool CommitQueue::Holds(std::string_view path) const {
    return held_.count(UpperCased(path)) != 0;
}

std::vector<CommitQueue::Outcome> CommitQueue::Flush() {
    const std::vector<bool> synced = SyncFileSystems();
    std::vector<Outcome> outcomes;
    for (size_t i = 0; i < waiting_.size(); ++i) {
        Waiting& waiting = waiting_[i];
        bool placed = false;
        if (synced[i])
            placed = waiting.target.Place();
        else
            waiting.target.Abandon();
        outcomes.push_back({std::move(waiting.label), waiting.target.target(), placed});
    }
    waiting_.clear();
    held_.clear();
    return outcomes;
}

}  // namespace core
