// The one record that every import run fills and the engines read.
#pragma once

#include <string>
#include <vector>

#include "core/string_pair_list.h"

namespace core {

struct ImportJob {
    std::string eudoraDir;         // Eudora directory, with a trailing backslash
    std::string installDir;        // the suite's installation directory, with a trailing backslash
    std::string profileName;       // the target user profile
    std::string profileDirectory;  // the located profile's, with a trailing backslash
    std::string mailDirectory;     // the located profile's, where the mail folder goes
    std::string folderName;        // the Postrider mail folder that receives the mailboxes
    StringPairList mailboxes;      // mailbox name to file path; an empty path is not imported
    std::string addressBookDir;    // a directory, or in one-address-book mode a ".ldi" file
    std::vector<std::string> nicknameFiles;          // full paths of the nickname files
    std::vector<std::string> convertedAddressBooks;  // output base names chosen in directory mode
    bool addressBooksDone = false;                   // the address-book conversion ran
    bool oneAddressBook = false;                     // "-1addr" on the wizard's command line
    bool autoImport = false;                         // "-auto": recorded, read by nothing
};

}  // namespace core
