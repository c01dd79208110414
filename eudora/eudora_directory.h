// Telling an Eudora directory: the one a user or the control file names only
// has to exist; one found by a disk search must hold Eudora's own in and out
// mailboxes too.
#pragma once

#include <string_view>

namespace eudora {

enum class MailboxCheck { directoryOnly, withMailboxes };

// True when directory exists and, with MailboxCheck::withMailboxes, holds
// "in.mbx" and "out.mbx".
bool IsEudoraDirectory(std::string_view directory, MailboxCheck check);

}  // namespace eudora
