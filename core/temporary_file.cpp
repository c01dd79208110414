#include "core/temporary_file.h"

#include "core/path_utils.h"
#include "platform/system.h"

namespace core {
namespace {

constexpr size_t kRandomLetters = 10;
// Each try fails only on a name that exists already; so many in a row mean
// something else is wrong.
constexpr int kAttempts = 100;

}  // namespace

platform::FileHandle CreateTemporaryFile(std::string_view directory, std::string_view stem,
                                         std::string_view extension, std::string& path) {
    const std::string prefix =
        std::string(stem) + "-" + std::to_string(platform::CurrentProcessId()) + "-";
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        path = directory;
        AppendPathComponent(path, prefix + platform::RandomName(kRandomLetters));
        path += extension;
        platform::FileHandle handle = platform::kNoFile;
        const platform::FsResult created = platform::Files().CreateNew(path, handle);
        if (created == platform::FsResult::ok)
            return handle;
        if (created != platform::FsResult::alreadyExists)
            break;
    }
    return platform::kNoFile;
}

}  // namespace core
