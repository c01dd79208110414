/*
 * Tests the model under the directory chooser without any widgets: how a path becomes lines, how a
 * line becomes a path again, and how drives are listed and chosen. SetPath builds the lines,
 * Select marks one, and GetSelection gives the path that the next SetPath takes, which is how a
 * user moves through the tree. The fixture replaces the global file system with one in memory and
 * restores it after each test.
 */
#include "wizard/directory_lines.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "tests/support/memory_file_system.h"
#include "tests/wizard/no_disk_in_d.h"
#include "wizard/drive_list.h"

namespace {

using platform::DriveType;

class DirectoryChooserModelTest : public ::testing::Test {
  protected:
    using NoDiskInD = testing_support::NoDiskInD;

    void SetUp() override {
        // The subdirectories are added out of order, so the sorted lines expected later do not
        // just repeat the order of creation.
        files.AddDirectory("C:\\Mail\\Eudora\\zeta");
        files.AddDirectory("C:\\Mail\\Eudora\\Alpha");
        files.AddDirectory("C:\\Mail\\Eudora\\beta");
        files.AddDirectory("C:\\Mail\\Eudora\\.hidden");
        files.AddFile("C:\\Mail\\Eudora\\In.mbx", "x");
        files.AddDirectory("C:\\Mail\\Other");
        files.AddDirectory("C:\\Windows");
        files.SetDriveType('A', DriveType::removable);
        files.SetDriveType('D', DriveType::cdrom);
        files.SetDriveType('E', DriveType::fixed);
        files.AddDirectory("E:\\Books");
        previous = platform::SetFileSystem(&noDisk);
    }
    void TearDown() override { platform::SetFileSystem(previous); }

    static std::vector<std::pair<std::string, int>> Lines(const wizard::DirectoryLines& lines) {
        std::vector<std::pair<std::string, int>> result;
        for (const wizard::DirectoryLine& line : lines.lines())
            result.emplace_back(line.text, line.value);
        return result;
    }

    testing_support::MemoryFileSystem files;
    NoDiskInD noDisk{files};
    platform::FileSystem* previous = nullptr;
};

TEST_F(DirectoryChooserModelTest, PathShowsDriveAncestorsAndSortedSubdirectories) {
    wizard::DirectoryLines lines;
    ASSERT_TRUE(lines.SetPath("c:\\mail\\eudora"));
    // The value is 10 for each level plus 4, and is negative for subdirectories of the current
    // directory. eudora lies two levels below the drive, giving 2 * 10 + 4 = 24, and its
    // subdirectories have -34.
    const std::vector<std::pair<std::string, int>> expected = {
        {"c:\\", 4}, {"mail", 14}, {"eudora", 24}, {"Alpha", -34}, {"beta", -34}, {"zeta", -34}};
    EXPECT_EQ(Lines(lines), expected);  // no ".", "..", hidden entries or files
    EXPECT_EQ(lines.selected(), 2);
    EXPECT_EQ(lines.GetCurrent(), "c:\\mail\\eudora");
    EXPECT_EQ(lines.GetSelection(), "c:\\mail\\eudora");
}

TEST_F(DirectoryChooserModelTest, SelectionLeadsToAncestorsAndSubdirectories) {
    wizard::DirectoryLines lines;
    ASSERT_TRUE(lines.SetPath("c:\\mail\\eudora"));
    // Selecting an ancestor gives a path with a closing backslash, c:\mail\, but once SetPath has
    // taken it GetCurrent reports c:\mail. Only a drive root keeps the backslash.
    const struct {
        int line;
        const char* selection;
        const char* current;  // after moving there
    } cases[] = {
        {0, "c:\\", "c:\\"},
        {1, "c:\\mail\\", "c:\\mail"},
        {3, "c:\\mail\\eudora\\Alpha", "c:\\mail\\eudora\\Alpha"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selection);
        // A copy is moved so that every case starts from the same lines.
        wizard::DirectoryLines moved = lines;
        moved.Select(c.line);
        EXPECT_EQ(moved.GetSelection(), c.selection);
        ASSERT_TRUE(moved.SetPath(moved.GetSelection()));
        EXPECT_EQ(moved.GetCurrent(), c.current);
    }
    lines.Select(1);
    ASSERT_TRUE(lines.SetPath(lines.GetSelection()));
    // Having moved up, Eudora is no longer part of the path but a subdirectory: its value turns
    // negative and its name comes from the file system, with a capital.
    const std::vector<std::pair<std::string, int>> expected = {
        {"c:\\", 4}, {"mail", 14}, {"Eudora", -24}, {"Other", -24}};
    EXPECT_EQ(Lines(lines), expected);
}

TEST_F(DirectoryChooserModelTest, UnlistablePathKeepsThePreviousLines) {
    wizard::DirectoryLines lines;
    ASSERT_TRUE(lines.SetPath("c:\\mail"));
    const auto before = Lines(lines);
    // Four ways to fail: a drive that cannot be listed, a drive that does not exist, a missing
    // directory and a text that is no drive path.
    for (const char* bad : {"d:\\", "q:\\", "c:\\mail\\missing", "no colon"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(lines.SetPath(bad));
        EXPECT_EQ(Lines(lines), before);
        EXPECT_EQ(lines.GetCurrent(), "c:\\mail");
    }
    // A failed SetPath must also close whatever listing it opened.
    EXPECT_EQ(files.OpenListingCount(), 0u);
}

TEST_F(DirectoryChooserModelTest, DriveRootKeepsItsBackslash) {
    wizard::DirectoryLines lines;
    ASSERT_TRUE(lines.SetPath("c:\\"));
    EXPECT_EQ(lines.GetCurrent(), "c:\\");
    EXPECT_EQ(lines.lines().front().text, "c:\\");
    EXPECT_EQ(lines.lines().size(), 3u);  // c:\, Mail, Windows
}

TEST_F(DirectoryChooserModelTest, DrivesAreListedAsWindowsDoesAndChosenByType) {
    wizard::DriveList drives = wizard::DriveList::FromDriveMap();
    EXPECT_EQ(drives.items(), (std::vector<std::string>{"[-a-]", "[-c-]", "[-d-]", "[-e-]"}));
    // A: comes first but is removable, so it is passed over. The letter is returned in upper case,
    // while GetSelectedDrive gives a lower-case root path.
    EXPECT_EQ(drives.SelectFirstFixedDrive(), 'C');
    EXPECT_EQ(drives.GetSelectedDrive(), "c:\\");
    EXPECT_TRUE(drives.SelectDrive('E'));
    EXPECT_EQ(drives.GetSelectedDrive(), "e:\\");
    // A drive that is not in the list leaves the selection on E:.
    EXPECT_FALSE(drives.SelectDrive('Q'));
    EXPECT_EQ(drives.GetSelectedDrive(), "e:\\");

    // Neither drive is fixed, so C is returned as a fallback although it is not in the list. The
    // selection stays -1, for which GetSelectedDrive also answers c:\.
    wizard::DriveList noFixed({"[-a-]", "[-d-]"});
    EXPECT_EQ(noFixed.SelectFirstFixedDrive(), 'C');
    EXPECT_EQ(noFixed.selected(), -1);
    EXPECT_EQ(noFixed.GetSelectedDrive(), "c:\\");
}

}  // namespace
