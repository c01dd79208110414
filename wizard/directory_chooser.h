// The program's own directory chooser ("Directories"): a drive box, the
// current directory as an indented list of its ancestors and
// subdirectories, and "New Folder..." with its own small dialog.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <string>
#include <string_view>

#include "wizard/directory_lines.h"
#include "wizard/drive_list.h"

class QLineEdit;
class QPushButton;

namespace wizard {

// The directory lines with folder pictures (open for the drive and the
// ancestors, closed for the subdirectories), in lower case.
class DirectoryListBox : public QListWidget {
    Q_OBJECT

  public:
    explicit DirectoryListBox(QWidget* parent);
    // Lists path; on failure the list keeps the previous directory.
    bool SetPath(std::string_view path);
    std::string GetCurrent() const { return lines_.GetCurrent(); }
    std::string GetSelection() const;
    const DirectoryLines& lines() const { return lines_; }

  private:
    void Refill();

    DirectoryLines lines_;
};

// The drives as "[-c-]" items, shown as "c:" with a picture of their type.
class DriveComboBox : public QComboBox {
    Q_OBJECT

  public:
    explicit DriveComboBox(QWidget* parent);
    bool SelectDrive(char letter);
    char SelectFirstFixedDrive();
    std::string GetSelectedDrive() const;
    const DriveList& drives() const { return drives_; }

  private:
    void ShowSelection();

    DriveList drives_;
};

class NewFolderDialog : public QDialog {
    Q_OBJECT

  public:
    NewFolderDialog(std::string_view parentPath, QWidget* parent);
    // The name typed, as bytes.
    std::string newFolderName() const;
    QLineEdit* nameEdit() const { return nameEdit_; }
    // Creates the directory; stays open (kUnableToCreateDirectory) when that fails.
    void accept() override;

  private:
    std::string parentPath_;
    QLineEdit* nameEdit_ = nullptr;
};

class DirectoriesDialog : public QDialog {
    Q_OBJECT

  public:
    // An initial path is used when it has a drive (c:...); otherwise the
    // Windows directory's drive root.
    DirectoriesDialog(std::string_view title, std::string_view initialPath, QWidget* parent);

    // The directory shown, after OK the one chosen: a drive root keeps its
    // backslash (c:\), other directories have none.
    const std::string& currentPath() const { return currentPath_; }
    DirectoryListBox* directoryList() const { return directoryList_; }
    DriveComboBox* driveCombo() const { return driveCombo_; }
    QPushButton* newFolderButton() const { return newFolder_; }

    void OnDriveChanged();
    void OnDirectoryDoubleClicked();
    void OnNewFolder();
    // OK: the highlighted line becomes the chosen directory.
    void accept() override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void MoveTo(std::string_view path);

    std::string currentPath_;
    QRect pathArea_;
    DriveComboBox* driveCombo_ = nullptr;
    DirectoryListBox* directoryList_ = nullptr;
    QPushButton* newFolder_ = nullptr;
};

}  // namespace wizard
