#include "wizard/disk_walker.h"

#include <utility>

namespace wizard {
namespace {

constexpr int kDriveCount = 26;
constexpr std::string_view kEveryEntry = "*.*";

std::string ListingDirectory(const std::string& path) {
    return path + '\\';
}

}  // namespace

DiskWalker::~DiskWalker() = default;

bool DiskWalker::OnFile(std::string_view, const platform::DirEntry&) {
    return true;
}

void DiskWalker::WalkStep(bool& done) {
    done = false;
    switch (state) {
        case State::start:
            drive = -1;
            state = State::nextDrive;
            return;
        case State::nextDrive:
            if (!FindNextFixedDrive()) {
                state = State::finished;
                done = true;
            }
            return;
        case State::openDirectory:
            OpenDirectory();
            return;
        case State::readEntries:
            ReadEntries(done);
            return;
        case State::finished:
            done = true;
            return;
    }
}

// Moves to the next fixed drive after the current one and makes its root the
// directory to open; false when there is none up to Z:.
bool DiskWalker::FindNextFixedDrive() {
    while (++drive < kDriveCount) {
        if (platform::Files().GetDriveType(drive) != platform::DriveType::fixed)
            continue;
        StartDrive();
        return true;
    }
    return false;
}

void DiskWalker::StartDrive() {
    current = Level{};
    current.path = std::string(1, static_cast<char>('A' + drive)) + ':';
    (void)platform::Files().Identify(ListingDirectory(current.path), current.identity);
    state = State::openDirectory;
}

// Lists the current directory; one that cannot be listed, or is empty, is
// finished at once.
void DiskWalker::OpenDirectory() {
    platform::FileSystem& files = platform::Files();
    if (core::OpenListing(ListingDirectory(current.path), kEveryEntry, platform::kListNormalEntries,
                          current.listing) != platform::FsResult::ok) {
        EndDirectory();
        return;
    }
    if (files.NextEntry(current.listing.get(), current.entry) != platform::FsResult::ok) {
        current.listing.Close();
        EndDirectory();
        return;
    }
    state = State::readEntries;
}

void DiskWalker::ReadEntries(bool& done) {
    int handledEntries = 0;
    do {
        switch (HandleEntry()) {
            case Handled::stopped:
                CloseAll();
                state = State::finished;
                done = true;
                return;
            case Handled::movedOn:
            case Handled::enteredDirectory:
                ++handledEntries;
                break;
            case Handled::directoryEnded:
                EndDirectory();
                break;
        }
    } while (handledEntries < kBatchSize && state == State::readEntries);
}

DiskWalker::Handled DiskWalker::HandleEntry() {
    const platform::DirEntry& entry = current.entry;
    if ((entry.attributes & platform::kAttrDirectory) != 0) {
        if (EnterSubdirectory(entry.name))
            return Handled::enteredDirectory;
    } else if (!OnFile(current.path, entry)) {
        return Handled::stopped;
    }
    return Advance() ? Handled::movedOn : Handled::directoryEnded;
}

// Saves the current directory on the stack and makes the subdirectory the
// one to list next; false (nothing changed) for a directory that cannot be
// identified or is already on the path.
bool DiskWalker::EnterSubdirectory(const std::string& name) {
    Level below;
    below.path = current.path + '\\' + name;
    if (platform::Files().Identify(ListingDirectory(below.path), below.identity) !=
        platform::FsResult::ok) {
        return false;
    }
    if (IsOnCurrentPath(below.identity))
        return false;
    if (stack.size() == stack.capacity())
        stack.reserve(stack.capacity() + kStackGrowth);
    stack.push_back(std::move(current));
    current = std::move(below);
    state = State::openDirectory;
    return true;
}

bool DiskWalker::IsOnCurrentPath(const platform::EntryIdentity& identity) const {
    if (identity == current.identity)
        return true;
    for (const Level& level : stack) {
        if (level.identity == identity)
            return true;
    }
    return false;
}

// Moves the current listing to its next entry; at its end the listing is
// closed and false returned.
bool DiskWalker::Advance() {
    platform::FileSystem& files = platform::Files();
    if (files.NextEntry(current.listing.get(), current.entry) == platform::FsResult::ok)
        return true;
    current.listing.Close();
    return false;
}

// The current directory is done: resumes the nearest directory above that
// has a further entry, or, at the top, goes on with the next drive.
void DiskWalker::EndDirectory() {
    while (!stack.empty()) {
        current = std::move(stack.back());
        stack.pop_back();
        if (Advance()) {
            state = State::readEntries;
            return;
        }
    }
    state = State::nextDrive;
}

void DiskWalker::CloseAll() {
    current.listing.Close();
    stack.clear();
}

}  // namespace wizard
