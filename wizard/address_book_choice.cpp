/*
 * Computes default save paths from strings and decides whether the current destination survives
 * entering the page. A path's kind is read from its last character alone: a trailing backslash
 * makes it a directory. The file default is cut from the directory default, so both stay on one
 * drive.
 */
#include "wizard/address_book_choice.h"

#include "core/path_utils.h"
#include "core/resources.h"
#include "core/text_ids.h"

namespace wizard {
namespace {

std::string_view WithoutLeadingWhiteSpace(std::string_view text) {
    const size_t start = text.find_first_not_of(" \t\r\n");
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

}  // namespace

std::string DefaultAddressBookDirectory(std::string_view windowsDirectory) {
    std::string directory = core::LoadText(core::TextId::kDefaultDriveRoot);
    const size_t colon = windowsDirectory.find(':');
    if (colon != std::string_view::npos) {
        directory = std::string(windowsDirectory.substr(0, colon + 1));
        directory += '\\';
    }
    return directory + core::LoadText(core::TextId::kAddressBookSubdirectory);
}

// An entry of nothing but white space counts as no book. White space after the name is kept, so "
// Friends" gives "Friends.ldi".
std::string SingleBookFileName(std::string_view firstEntry) {
    const std::string_view name = WithoutLeadingWhiteSpace(firstEntry);
    if (name.empty())
        return core::LoadText(core::TextId::kDefaultAddressBookFile);
    return std::string(name) + core::LoadText(core::TextId::kLdiExtension);
}

std::string DefaultAddressBookFile(std::string_view defaultDirectory, std::string_view firstEntry) {
    std::string root(defaultDirectory);
    core::DirectoryOf(root);
    return root + SingleBookFileName(firstEntry);
}

std::string DestinationOnEntry(const AddressBookDestination& current, bool singleBook,
                               std::string_view windowsDirectory, std::string_view firstEntry) {
    const bool chosenDirectory = current.destination.ends_with('\\');
    const std::string directory = DefaultAddressBookDirectory(windowsDirectory);
    if (singleBook) {
        if (!current.userChose || chosenDirectory)
            return DefaultAddressBookFile(directory, firstEntry);
        return current.destination;
    }
    if (!current.userChose || !chosenDirectory)
        return directory;
    return current.destination;
}

}  // namespace wizard
