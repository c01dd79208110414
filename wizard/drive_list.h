// The drive box of the directory chooser: one item per drive of the drive
// map, written as Windows lists drives ("[-c-]"), and the choice among them.
#pragma once

#include <string>
#include <vector>

namespace wizard {

class DriveList {
  public:
    // The drives the platform knows (the drive map), A to Z.
    static DriveList FromDriveMap();
    explicit DriveList(std::vector<std::string> items) : items_(std::move(items)) {}

    // The drive letter of a "[-c-]" item in upper case, 0 for another text.
    static char DriveLetterOf(const std::string& item);

    // Selects the first fixed drive and returns its letter; C when there is
    // none.
    char SelectFirstFixedDrive();
    // Selects the first item holding the letter in either case.
    bool SelectDrive(char letter);
    // The selected drive's root (d:\); c:\ without a drive selected.
    std::string GetSelectedDrive() const;

    const std::vector<std::string>& items() const { return items_; }
    int selected() const { return selected_; }
    void Select(int index);

  private:
    std::vector<std::string> items_;
    int selected_ = -1;
};

}  // namespace wizard
