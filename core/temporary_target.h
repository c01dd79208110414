// A target file that is written whole or not at all: its bytes go to a
// private temporary file in the target's own folder, which is renamed over
// the target once complete and deleted on any failure, so that the target is
// always either its old bytes or its complete new ones. A killed run leaves
// only the temporary file, which a later run removes once its writer is gone
// (nobody holds its lock).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/owned_file.h"
#include "platform/file_system.h"

namespace core {

class TemporaryTarget {
  public:
    TemporaryTarget() = default;
    // Abandons a temporary file still open.
    ~TemporaryTarget();
    TemporaryTarget(const TemporaryTarget&) = delete;
    TemporaryTarget& operator=(const TemporaryTarget&) = delete;
    // Takes the open temporary file over; other holds none afterwards.
    TemporaryTarget(TemporaryTarget&& other) noexcept = default;

    // Whether the target was there when the temporary file was opened.
    enum class Existing {
        unknown,  // asked again when the permissions are given
        absent,   // found absent just before: a new file's permissions, unasked
    };

    // Creates the temporary file for target in target's folder, which must
    // exist; false when it cannot be created (nothing then exists). sources
    // are the files the target is made from.
    bool Open(std::string_view target, std::vector<std::string> sources,
              Existing existing = Existing::unknown);
    // The temporary file, for writing; kNoFile when none is open.
    platform::FileHandle handle() const { return file_.get(); }
    const std::string& temporaryPath() const { return temporaryPath_; }
    // The temporary file's identity as its creation saw it; nothing when it
    // was not told.
    const std::optional<platform::EntryIdentity>& identity() const { return identity_; }

    // Gives the written file the permissions of the target it replaces (of
    // a plain create, kept from whoever cannot read the source, when there is
    // none), forces it to the disk and renames it over the target. False
    // when any of that fails, a target whose status cannot be taken
    // included: the temporary file is then gone and the target as it was.
    bool Commit();
    // Commit in two halves, for a queue that forces many files to the disk
    // in one go: Seal gives the permissions, Place renames the file over the
    // target once its bytes are on the disk. Each is false on failure, and
    // the temporary file is then gone.
    bool Seal();
    bool Place();
    const std::string& target() const { return target_; }
    // Closes and deletes the temporary file; the target stays as it was.
    void Abandon();

  private:
    platform::FsResult TakePermissions();

    OwnedFile file_;
    std::string target_;
    std::string temporaryPath_;
    std::vector<std::string> sources_;
    Existing existing_ = Existing::unknown;
    std::optional<platform::EntryIdentity> identity_;
};

// The folder a target lies in, with its trailing backslash; empty for a bare
// name (the current directory).
std::string FolderOfTarget(std::string_view target);

// Deletes the temporary files of TemporaryTarget in directory that nobody
// holds locked; those of a live writer (another run at the same time) stay,
// and so does everything else.
void RemoveStaleTemporaryTargets(std::string_view directory);

}  // namespace core
