/*
 * Checks how the wizard proposes where address books go: a directory for several books, a single
 * file for one. The cases are tables run through the default functions and through
 * DestinationOnEntry, with the program's resources installed before each test.
 */
#include "wizard/address_book_choice.h"

#include <gtest/gtest.h>

#include "core/resources.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"

namespace {

class AddressBookChoiceTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::InstallResources(&resources::ProgramResources()); }
};

TEST_F(AddressBookChoiceTest, DefaultsStartFromTheWindowsDirectorysDrive) {
    const struct {
        const char* windowsDirectory;
        const char* directory;
        // The directory may come with or without its closing backslash, and an empty one falls
        // back to a lower-case "c:".
        const char* file;
    } cases[] = {
        {"C:\\WINDOWS\\", "C:\\AddrBks\\", "C:\\Nickname.ldi"},
        {"E:\\WIN31", "E:\\AddrBks\\", "E:\\Nickname.ldi"},
        {"", "c:\\AddrBks\\", "c:\\Nickname.ldi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windowsDirectory);
        const std::string directory = wizard::DefaultAddressBookDirectory(c.windowsDirectory);
        EXPECT_EQ(directory, c.directory);
        // Only the drive of directory shows in the result: "C:\\AddrBks\\" gives a file in the
        // root. The blanks that indent the book's name are dropped.
        EXPECT_EQ(wizard::DefaultAddressBookFile(directory, "  Nickname"), c.file);
    }
    EXPECT_EQ(wizard::SingleBookFileName(""), "nickname.ldi");
    EXPECT_EQ(wizard::SingleBookFileName("  Family"), "Family.ldi");
}

TEST_F(AddressBookChoiceTest, DestinationKeepsTheUsersChoiceWhileItsKindFitsTheMode) {
    const struct {
        const char* name;
        // The flag says whether the user chose the path. A chosen path survives only while it fits
        // the mode, so a directory gives way to the default file once there is one book.
        wizard::AddressBookDestination current;
        bool singleBook;
        const char* expected;
    } cases[] = {
        {"first visit, several books", {"", false}, false, "C:\\AddrBks\\"},
        {"first visit, one book", {"", false}, true, "C:\\Nickname.ldi"},
        {"chosen directory, several books", {"D:\\BOOKS\\", true}, false, "D:\\BOOKS\\"},
        {"chosen directory, now one book", {"D:\\BOOKS\\", true}, true, "C:\\Nickname.ldi"},
        {"chosen file, one book", {"D:\\MINE.LDI", true}, true, "D:\\MINE.LDI"},
        {"chosen file, now several books", {"D:\\MINE.LDI", true}, false, "C:\\AddrBks\\"},
        {"default file not chosen, now several",
         {"C:\\Nickname.ldi", false},
         false,
         "C:\\AddrBks\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            wizard::DestinationOnEntry(c.current, c.singleBook, "C:\\WINDOWS\\", "  Nickname"),
            c.expected);
    }
    // With no book name the file gets the general lower-case name.
    EXPECT_EQ(wizard::DestinationOnEntry({}, true, "C:\\WINDOWS\\", ""), "C:\\nickname.ldi");
}

}  // namespace
