// The proof of one LDIF address book against the nickname files converted
// into it. Read back (lines unfolded, base64 values decoded), it must hold,
// in the nickname files' order, one person entry per alias of one address
// (one with an "@" or angle brackets), whose nickname (or, without one, its
// cn) is the alias's, whose mail and cn stand in the alias line (or the cn
// is the note's name), and whose description is the note without its tags;
// then, after the persons made for members without an alias of their own,
// one group entry per alias of several addresses, in order; every member
// names an entry of the file. Values compare in UTF-8, as the nickname
// file's code page reads.
#pragma once

#include "verify/line_reader.h"
#include "verify/proof.h"

namespace verify {

ProofResult ProveAddressBook(const AddressBookItem& item);

}  // namespace verify
