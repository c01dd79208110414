#include "eudora/eudora_directory.h"

#include <string>

#include "core/file_utils.h"
#include "core/path_utils.h"
#include "core/resources.h"

namespace eudora {
namespace {

constexpr std::string_view kOutboxFile = "out.mbx";

}  // namespace

bool IsEudoraDirectory(std::string_view directory, MailboxCheck check) {
    std::string path(directory);
    core::AddTrailingBackslash(path);
    if (check == MailboxCheck::withMailboxes) {
        if (!core::FileExists(path + core::Texts().inboxFile))
            return false;
        if (!core::FileExists(path + std::string(kOutboxFile)))
            return false;
    }
    return core::FileExists(path);
}

}  // namespace eudora
