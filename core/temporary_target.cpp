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

bool TemporaryTarget::Open(std::string_view target) {
    Abandon();
    target_ = target;
    handle_ = CreateTemporaryFile(FolderOfTarget(target), kStem, kExtension, temporaryPath_);
    return handle_ != platform::kNoFile;
}

bool TemporaryTarget::Commit() {
    if (handle_ == platform::kNoFile)
        return false;
    const bool permitted = FileExists(target_)
                               ? FileMatchPermissions(handle_, target_) == platform::FsResult::ok
                               : FileUsePlainPermissions(handle_) == platform::FsResult::ok;
    const bool synced = permitted && FileSync(handle_) == platform::FsResult::ok;
    FileClose(handle_);
    handle_ = platform::kNoFile;
    if (synced && FileRename(temporaryPath_, target_) == platform::FsResult::ok)
        return true;
    FileDelete(temporaryPath_);
    return false;
}

void TemporaryTarget::Abandon() {
    if (handle_ == platform::kNoFile)
        return;
    FileClose(handle_);
    handle_ = platform::kNoFile;
    FileDelete(temporaryPath_);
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
