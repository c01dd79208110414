// A resumable depth-first walk over every fixed drive of the drive map, A to
// Z, cut into slices short enough to run between two paints of the wizard.
// Each drive is walked in the order the listing gives its entries, and a
// subdirectory is entered the moment its entry comes up, before the rest of
// its parent. Hidden and system entries are never listed, so never entered,
// and a directory already on the current path (a link loop) is passed over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/owned_listing.h"
#include "platform/file_system.h"

namespace wizard {

class DiskWalker {
  public:
    // The most entries handled in one slice.
    static constexpr int kBatchSize = 50;
    // Directory records the stack grows by at a time.
    static constexpr size_t kStackGrowth = 20;

    DiskWalker() = default;
    virtual ~DiskWalker();
    DiskWalker(const DiskWalker&) = delete;
    DiskWalker& operator=(const DiskWalker&) = delete;

    // Advances the walk by one slice: at most kBatchSize entries, and less
    // when it enters a subdirectory or finishes a drive. Sets done once the
    // walk is over (every drive walked, or OnFile asked to stop); later calls
    // only set done again.
    void WalkStep(bool& done);

  protected:
    // Called for each plain file with its directory's path (no trailing
    // backslash: "C:" for a drive root) and its entry; false stops the walk.
    virtual bool OnFile(std::string_view directoryPath, const platform::DirEntry& entry);

  private:
    enum class State { start, nextDrive, readEntries, openDirectory, finished };

    // One directory being listed: where its listing stands.
    struct Level {
        std::string path;                  // without a trailing backslash
        platform::EntryIdentity identity;  // to refuse entering it again below itself
        core::OwnedListing listing;
        platform::DirEntry entry;  // the entry the listing stands at
    };

    void StartDrive();
    bool FindNextFixedDrive();
    void OpenDirectory();
    void ReadEntries(bool& done);
    // What handling the current entry came to.
    enum class Handled { movedOn, enteredDirectory, directoryEnded, stopped };
    Handled HandleEntry();
    bool EnterSubdirectory(const std::string& name);
    bool IsOnCurrentPath(const platform::EntryIdentity& identity) const;
    bool Advance();
    void EndDirectory();
    void CloseAll();

    State state = State::start;
    int drive = -1;            // 0 for A: to 25 for Z:
    Level current;             // the directory being listed
    std::vector<Level> stack;  // the directories above it, outermost first
};

}  // namespace wizard
