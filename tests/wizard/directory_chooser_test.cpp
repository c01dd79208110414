/*
 * Drives the directory chooser and its new folder dialog over a file tree held in memory. The
 * fixture installs that tree, a drive map and a capturing message presenter before each test and
 * puts the earlier state back afterwards. Drive D: exists in this setting but cannot be listed. A
 * new folder dialog is modal, so a test that opens one from the chooser queues its input with a
 * zero timer before pressing the button.
 */
#include "wizard/directory_chooser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "core/text_ids.h"
#include "platform/drive_map.h"
#include "platform/message_box.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/support/captured_messages.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/message_texts.h"
#include "tests/wizard/no_disk_in_d.h"
#include "tests/wizard/ui_events.h"

namespace {

using testing_support::NoDiskInD;

class DirectoryChooserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::InstallResources(&resources::ProgramResources());
        files.AddDirectory("C:\\Mail\\Eudora\\Old");
        files.AddDirectory("C:\\Windows");
        files.AddFile("C:\\Mail\\Taken", "a file");
        files.SetDriveType('D', platform::DriveType::cdrom);
        // The wrapper is installed, not files itself; what a test asks of the memory tree directly
        // is the same tree the dialogs see through the wrapper.
        previousFiles = platform::SetFileSystem(&noDisk);
        platform::InstallDriveMap(platform::DriveMap::FromDrives(
            {{'C', "/unused", platform::DriveType::fixed}}, "C:\\WINDOWS"));
        previousPresenter = platform::SetMessagePresenter(&messages);
    }
    // The earlier presenter and file system go back before the fixture is destroyed, because the
    // platform was given pointers to its members.
    void TearDown() override {
        platform::SetMessagePresenter(previousPresenter);
        platform::SetFileSystem(previousFiles);
        platform::ReloadDriveMap();
    }

    std::vector<std::string> Shown(const wizard::DirectoryListBox& list) {
        std::vector<std::string> texts;
        for (const wizard::DirectoryLine& line : list.lines().lines())
            texts.push_back(line.text);
        return texts;
    }

    // Declared before noDisk, which is constructed from it and has to be destroyed first.
    testing_support::MemoryFileSystem files;
    NoDiskInD noDisk{files};
    platform::FileSystem* previousFiles = nullptr;
    testing_support::CapturingPresenter messages;
    platform::MessagePresenter* previousPresenter = nullptr;
};

TEST_F(DirectoryChooserTest, WithoutAPathItOpensAtTheWindowsDrivesRoot) {
    // With an empty path the dialog takes the drive of the map's Windows directory, C:\WINDOWS,
    // and opens at its root.
    wizard::DirectoriesDialog dialog("Save address books in directory:", "", nullptr);
    EXPECT_EQ(dialog.currentPath(), "C:\\");
    EXPECT_EQ(Shown(*dialog.directoryList()),
              (std::vector<std::string>{"C:\\", "Mail", "Windows"}));
    EXPECT_EQ(dialog.driveCombo()->currentText().toStdString(), "c:");
    EXPECT_EQ(dialog.driveCombo()->count(), 2);  // c: and d:
}

TEST_F(DirectoryChooserTest, DoubleClicksMoveToAncestorsAndSubdirectories) {
    wizard::DirectoriesDialog dialog("", "c:\\mail\\eudora", nullptr);
    dialog.show();
    wizard::DirectoryListBox& list = *dialog.directoryList();
    // The first lines are the path itself, spelled as it was passed in; the subdirectories follow,
    // spelled as on the disk. That gives "eudora" but "Old". The current row is the directory the
    // dialog stands in.
    EXPECT_EQ(Shown(list), (std::vector<std::string>{"c:\\", "mail", "eudora", "Old"}));
    EXPECT_EQ(list.currentRow(), 2);
    const struct {
        int line;
        const char* path;
    } moves[] = {{1, "c:\\mail"}, {2, "c:\\mail\\Eudora"}, {0, "c:\\"}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.path);
        const QRect at = list.visualItemRect(list.item(move.line));
        wizard_testing::DoubleClick(list.viewport(), at.center());
        EXPECT_EQ(dialog.currentPath(), move.path);
    }
}

TEST_F(DirectoryChooserTest, DriveThatCannotBeListedLeavesTheChooserWhereItWas) {
    wizard::DirectoriesDialog dialog("", "c:\\mail", nullptr);
    // The combo box has already changed to d: when the listing fails, so it has to be set back
    // together with the path.
    dialog.driveCombo()->setCurrentIndex(1);  // d:
    EXPECT_EQ(dialog.currentPath(), "c:\\mail");
    EXPECT_EQ(dialog.driveCombo()->currentText().toStdString(), "c:");
    // Taken is also in C:\Mail but is missing here, because it is a file.
    EXPECT_EQ(Shown(*dialog.directoryList()), (std::vector<std::string>{"c:\\", "mail", "Eudora"}));
}

TEST_F(DirectoryChooserTest, NewFolderIsCreatedAndEnteredAndAFailureKeepsTheDialogOpen) {
    wizard::DirectoriesDialog dialog("", "c:\\mail", nullptr);
    // A name taken by a file fails with kUnableToCreateDirectory; then a new name works.
    QTimer::singleShot(0, [this] {
        auto* folder = qobject_cast<wizard::NewFolderDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(folder->nameEdit()->text().toStdString(), "Folder");
        folder->nameEdit()->setText("Taken");
        // A failed accept shows its message and returns with the dialog still open, which lets the
        // same callback try a second name. Only the accept after "Books" ends the dialog and with
        // it the click that opened it.
        folder->accept();
        EXPECT_TRUE(folder->isVisible());
        EXPECT_EQ(messages.texts,
                  std::vector<std::string>{testing_support::MessageText(
                      core::TextId::kUnableToCreateDirectory, "c:\\mail\\Taken\\")});
        folder->nameEdit()->setText("Books");
        folder->accept();
    });
    dialog.newFolderButton()->click();
    EXPECT_EQ(dialog.currentPath(), "c:\\mail\\Books");
    EXPECT_TRUE(files.Exists("C:\\Mail\\Books"));

    // A folder that already exists is simply entered.
    QTimer::singleShot(0, [] {
        auto* folder = qobject_cast<wizard::NewFolderDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(folder, nullptr);
        folder->nameEdit()->setText("Old");
        folder->accept();
    });
    wizard::DirectoriesDialog second("", "c:\\mail\\eudora", nullptr);
    second.newFolderButton()->click();
    EXPECT_EQ(second.currentPath(), "c:\\mail\\eudora\\Old");
}

// The highlighted line is the choice: one click and OK (here Return, which
// presses OK) give the directory of that line.
TEST_F(DirectoryChooserTest, OkTakesTheHighlightedLine) {
    const struct {
        int line;
        const char* path;
    } cases[] = {
        {3, "c:\\mail\\eudora\\Old"}, {2, "c:\\mail\\eudora"}, {1, "c:\\mail"}, {0, "c:\\"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Return closes the dialog, so each line needs a new one that starts at the same path.
        wizard::DirectoriesDialog dialog("", "c:\\mail\\eudora", nullptr);
        dialog.show();
        wizard::DirectoryListBox& list = *dialog.directoryList();
        wizard_testing::Click(list.viewport(), list.visualItemRect(list.item(c.line)).center());
        wizard_testing::Key(&list, Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.currentPath(), c.path);
    }
}

// The new folder's name field starts with its default name selected, so
// that what the user types replaces it.
TEST_F(DirectoryChooserTest, TypingReplacesTheDefaultFolderName) {
    wizard::NewFolderDialog folder("c:\\mail", nullptr);
    folder.show();
    QLineEdit& name = *folder.nameEdit();
    // Nothing here sets the focus; the dialog has to give it to the name field itself, so that the
    // user can type at once.
    EXPECT_EQ(folder.focusWidget(), &name);
    EXPECT_EQ(name.selectedText().toStdString(), "Folder");
    // The field takes the event's text, so the key code does not matter. The first letter replaces
    // the selected default name and the others are added after it.
    for (const QChar typed : QStringLiteral("Books"))
        wizard_testing::Key(&name, Qt::Key_unknown, typed);
    EXPECT_EQ(name.text().toStdString(), "Books");
    wizard_testing::Key(&name, Qt::Key_Return);
    EXPECT_EQ(folder.result(), QDialog::Accepted);
    // The dialog creates the folder itself when it is accepted; no chooser is involved here.
    EXPECT_TRUE(files.Exists("C:\\Mail\\Books"));
}

}  // namespace
