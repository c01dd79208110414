// Telling an Eudora directory: the one a user picks only has to exist; one
// an unattended run imports from must hold a file Eudora keeps there; one
// found by a disk search must hold Eudora's own in and out mailboxes too.
#pragma once

#include <string_view>

namespace eudora {

enum class MailboxCheck { directoryOnly, withEudoraFiles, withMailboxes };

// True when directory exists and, with MailboxCheck::withEudoraFiles, is a
// directory holding a mailbox ("*.mbx"), "descmap.pce", "eudora.ini", the
// nickname file "nndbase.txt" or the "Nickname" directory; with
// MailboxCheck::withMailboxes, when it holds "in.mbx" and "out.mbx".
bool IsEudoraDirectory(std::string_view directory, MailboxCheck check);

}  // namespace eudora
