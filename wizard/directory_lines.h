// The lines the directory chooser lists for a directory: the drive, each
// ancestor, then the subdirectories in case-insensitive order. Each line has
// an indent in pixels, positive for the drive and ancestor lines (4, 14, 24,
// ...), negative for subdirectory lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wizard {

struct DirectoryLine {
    std::string text;  // as the path or the listing spells it
    int16_t value = 0;
    bool IsSubdirectory() const { return value < 0; }
};

class DirectoryLines {
  public:
    static constexpr int16_t kDriveIndent = 4;
    static constexpr int16_t kIndentStep = 10;

    // Lists path (c:\mail\eudora). On failure (no colon, a directory that
    // cannot be listed) the lines of the previous path are listed again, so
    // the chooser keeps showing where it was.
    bool SetPath(std::string_view path);

    // The path shown, one trailing backslash dropped unless it is a drive
    // root (c:\ stays, c:\mail\ gives c:\mail).
    std::string GetCurrent() const;
    // Where the selected line leads: the path itself without a selection, a
    // subdirectory below it, or an ancestor (the drive line: the root).
    std::string GetSelection() const;

    const std::vector<DirectoryLine>& lines() const { return lines_; }
    const std::string& path() const { return path_; }
    // The selected line, -1 for none.
    int selected() const { return selected_; }
    void Select(int index);

  private:
    bool Fill(std::string_view path);
    bool AddSubdirectories(std::string_view path, int16_t value);
    void InsertSorted(DirectoryLine line);

    std::string path_;
    std::vector<DirectoryLine> lines_;
    int selected_ = -1;
};

}  // namespace wizard
