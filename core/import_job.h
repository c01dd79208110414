// What the wizard's pages share: the choices of the directories page, and
// what the later pages tell the done page.
#pragma once

#include <string>

namespace core {

struct ImportJob {
    std::string eudoraDir;          // Eudora directory, with a trailing backslash
    std::string profileName;        // the target user profile
    std::string profileDirectory;   // the located profile's, with a trailing backslash
    std::string mailDirectory;      // the located profile's, where the mail folder goes
    std::string folderName;         // the mail folder that received the mailboxes, as written
    std::string addressBookDir;     // a directory, or in one-address-book mode a ".ldi" file
    bool addressBooksDone = false;  // the address-book conversion ran
    bool oneAddressBook = false;    // "-1addr" on the wizard's command line
};

}  // namespace core
