/*
 * Tests a directory by probing for names inside it, as strictly as the caller asks. The path gets
 * its trailing backslash once, so each probe is just path plus name: "C:\EUDORA" becomes
 * "C:\EUDORA\", then "C:\EUDORA\out.mbx".
 */
#include "eudora/eudora_directory.h"

#include <string>

#include "core/directory_enumerator.h"
#include "core/file_utils.h"
#include "core/path_utils.h"
#include "core/resources.h"

namespace eudora {
namespace {

constexpr std::string_view kOutboxFile = "out.mbx";

// path ends with a backslash.
bool HoldsEudoraFile(const std::string& path) {
    const core::ProgramTexts& texts = core::Texts();
    for (const std::string* name :
         {&texts.descmapName, &texts.eudoraIniName, &texts.nicknameFileName}) {
        if (core::KnownToBePlainFile(path + *name))
            return true;
    }
    if (core::KnownToBeDirectory(path + texts.nicknameDirectory))
        return true;
    // One match settles the question, so Next is called once and the path and name it fills in are
    // dropped.
    core::DirectoryEnumerator mailboxes(path, texts.mailboxPattern, false);
    std::string fullPath;
    std::string name;
    return mailboxes.Next(fullPath, name);
}

}  // namespace

bool IsEudoraDirectory(std::string_view directory, MailboxCheck check) {
    std::string path(directory);
    core::AddTrailingBackslash(path);
    if (check == MailboxCheck::withEudoraFiles)
        return core::KnownToBeDirectory(path) && HoldsEudoraFile(path);
    // Both mailboxes must exist; when they do, control falls through to the existence test that
    // directoryOnly uses alone.
    if (check == MailboxCheck::withMailboxes) {
        if (!core::KnownToExist(path + core::Texts().inboxFile))
            return false;
        if (!core::KnownToExist(path + std::string(kOutboxFile)))
            return false;
    }
    return core::KnownToExist(path);
}

}  // namespace eudora
