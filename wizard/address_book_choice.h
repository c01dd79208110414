// Where the address-books page saves the converted books by default, and
// which destination it shows when it is entered: a file in single-book
// mode, a directory otherwise, keeping what the user chose while its kind
// still fits the mode.
#pragma once

#include <string>
#include <string_view>

namespace wizard {

// The Windows directory's drive root (c:\ when it has no drive) followed by
// "AddrBks\": C:\WINDOWS gives C:\AddrBks\.
std::string DefaultAddressBookDirectory(std::string_view windowsDirectory);

// The file name single-book mode offers: the first book's name (leading
// white space dropped) with ".ldi", or "nickname.ldi" without a book.
std::string SingleBookFileName(std::string_view firstEntry);

// The default directory's drive root followed by SingleBookFileName:
// C:\Nickname.ldi.
std::string DefaultAddressBookFile(std::string_view defaultDirectory, std::string_view firstEntry);

struct AddressBookDestination {
    std::string destination;  // a directory ends with a backslash
    bool userChose = false;   // set by "Choose..."; never cleared
};

// The destination shown on entering the page from the mailboxes page.
std::string DestinationOnEntry(const AddressBookDestination& current, bool singleBook,
                               std::string_view windowsDirectory, std::string_view firstEntry);

}  // namespace wizard
