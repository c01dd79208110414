/*
 * Keeps the drives as items of the form [-c-], with the selection held as an index. FromDriveMap
 * builds the items in letter order and DriveLetterOf reads the upper-case letter back out of one;
 * the search for a fixed drive and GetSelectedDrive both go through it, so building and reading
 * must agree on the form.
 */
#include "wizard/drive_list.h"

#include <cctype>

#include "platform/file_system.h"

namespace wizard {
namespace {

constexpr std::string_view kDriveOpen = "[-";
constexpr std::string_view kDriveClose = "-]";

}  // namespace

DriveList DriveList::FromDriveMap() {
    std::vector<std::string> items;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (platform::Files().GetDriveType(letter - 'A') == platform::DriveType::none)
            continue;
        std::string item(kDriveOpen);
        item += static_cast<char>(tolower(static_cast<unsigned char>(letter)));
        item += kDriveClose;
        items.push_back(std::move(item));
    }
    return DriveList(std::move(items));
}

char DriveList::DriveLetterOf(const std::string& item) {
    // Five characters is the length of [-c-]; the check keeps the opening and closing marks from
    // overlapping and makes item[2] a valid index.
    if (item.size() < 5 || !item.starts_with(kDriveOpen) || !item.ends_with(kDriveClose))
        return 0;
    return static_cast<char>(toupper(static_cast<unsigned char>(item[2])));
}

char DriveList::SelectFirstFixedDrive() {
    for (size_t i = 0; i < items_.size(); ++i) {
        const char letter = DriveLetterOf(items_[i]);
        if (letter >= 'A' && letter <= 'Z' &&
            platform::Files().GetDriveType(letter - 'A') == platform::DriveType::fixed) {
            selected_ = static_cast<int>(i);
            return letter;
        }
    }
    // No listed drive is fixed: C is tried, and returned even if the list lacks it, which leaves
    // the selection as it was.
    SelectDrive('C');
    return 'C';
}

bool DriveList::SelectDrive(char letter) {
    const char lower = static_cast<char>(tolower(static_cast<unsigned char>(letter)));
    const char upper = static_cast<char>(toupper(static_cast<unsigned char>(letter)));
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].find(lower) != std::string::npos ||
            items_[i].find(upper) != std::string::npos) {
            selected_ = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

std::string DriveList::GetSelectedDrive() const {
    // An item that is not a drive gives the same answer as no selection, the root of c:.
    if (selected_ < 0)
        return "c:\\";
    const char letter = DriveLetterOf(items_[selected_]);
    if (letter == 0)
        return "c:\\";
    std::string root(1, static_cast<char>(tolower(static_cast<unsigned char>(letter))));
    return root + ":\\";
}

void DriveList::Select(int index) {
    if (index >= -1 && index < static_cast<int>(items_.size()))
        selected_ = index;
}

}  // namespace wizard
