#include "core/temporary_target.h"

#include "core/file_utils.h"
#include "core/path_utils.h"
#include "core/temporary_file.h"
#include "platform/system.h"

namespace core {
namespace {

// Hidden, so that the suite never lists one as a mailbox.
constexpr std::string_view kStem = ".primport";
constexpr std::string_view kExtension = ".tmp";

}  // namespace

TemporaryTarget::~TemporaryTarget() {
    Abandon();
}

bool TemporaryTarget::Open(std::string_view target, std::vector<std::string> sources,
                           Existing existing) {
    Abandon();
    target_ = target;
    sources_ = std::move(sources);
    existing_ = existing;
    identity_.reset();
    file_ =
        CreateTemporaryFile(FolderOfTarget(target), kStem, kExtension, temporaryPath_, &identity_);
    return file_.isOpen();
}

bool TemporaryTarget::Commit() {
    if (!Seal())
        return false;
    if (FileSync(file_.get()) != platform::FsResult::ok) {
        Abandon();
        return false;
    }
    return Place();
}

bool TemporaryTarget::Seal() {
    if (!file_.isOpen())
        return false;
    if (TakePermissions() == platform::FsResult::ok)
        return true;
    Abandon();
    return false;
}

// Renamed or deleted while still open, so that its lock keeps other runs'
// sweeps away until then.
bool TemporaryTarget::Place() {
    if (!file_.isOpen())
        return false;
    const platform::FsResult result = FileRename(temporaryPath_, target_);
    if (result != platform::FsResult::ok)
        FileDelete(temporaryPath_);
    file_.Close();
    return result == platform::FsResult::ok;
}

// A replaced file's permissions are kept; a target whose status cannot be
// taken is not replaced, since a private file could come out readable. One
// found absent as the file was opened is not asked about again: whatever
// takes its name meanwhile is replaced either way.
platform::FsResult TemporaryTarget::TakePermissions() {
    if (existing_ == Existing::absent)
        return FileUsePlainPermissions(file_.get(), sources_);
    platform::EntryStatus status;
    const platform::FsResult found = FileStatus(target_, status);
    if (found == platform::FsResult::ok)
        return FileMatchPermissions(file_.get(), target_);
    if (found == platform::FsResult::notFound)
        return FileUsePlainPermissions(file_.get(), sources_);
    return found;
}

void TemporaryTarget::Abandon() {
    if (!file_.isOpen())
        return;
    FileDelete(temporaryPath_);
    file_.Close();
}

std::string FolderOfTarget(std::string_view target) {
    const size_t slash = target.rfind('\\');
    return slash == std::string_view::npos ? std::string()
                                           : std::string(target.substr(0, slash + 1));
}

void RemoveStaleTemporaryTargets(std::string_view directory) {
    RemoveStaleTemporaryFiles(directory, kStem, kExtension);
}

}  // namespace core
