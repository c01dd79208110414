/*
 * Checks core::DirectoryEnumerator in two settings: pattern matching on a real temporary directory
 * tree, and listing lifetime and failure on an in-memory file system. Enumerate drains an
 * enumerator through Next until it returns false and sorts the names, so expectations do not
 * depend on the order of the listing. In the second fixture calls pass through a fault layer in
 * front of the memory file system, so a test can make one chosen call fail and count the listings
 * still open.
 */
#include "core/directory_enumerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/fault_file_system.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/temp_drive.h"

namespace {

using testing_support::FaultFileSystem;
using testing_support::FsOperation;
using testing_support::MemoryFileSystem;
using testing_support::ScopedFileSystem;
using testing_support::TempDrive;

// Every name the enumerator reports, sorted; checks each full path.
std::vector<std::string> Enumerate(core::DirectoryEnumerator& enumerator,
                                   const std::string& directory) {
    std::vector<std::string> names;
    std::string fullPath;
    std::string name;
    while (enumerator.Next(fullPath, name)) {
        EXPECT_EQ(fullPath, directory + name);
        names.push_back(name);
        // Stops at 1001 names, so an enumerator that never reports its end fails the comparison
        // instead of hanging the test.
        if (names.size() > 1000)
            break;
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Enumerate(const std::string& directory, const char* pattern,
                                   bool directoriesOnly) {
    core::DirectoryEnumerator enumerator(directory, pattern, directoriesOnly);
    return Enumerate(enumerator, directory);
}

class DirectoryEnumeratorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Mixes upper and lower case, a name without a dot and one that starts with a dot. The
        // expected lists leave out .hidden.mbx and .trash for every pattern.
        for (const char* file :
             {"IN.MBX", "Out.mbx", "IN", "INBOX.TXT", "BOX.TXT", "NOTES.TXT", ".hidden.mbx"}) {
            drive.Write(std::string("EUDORA/") + file, "x");
        }
        // Shares its extension with the mailbox files, so "*.mbx" gives either this name or the
        // two files, depending only on directoriesOnly.
        drive.MakeDirectory("EUDORA/OLD.MBX");
        drive.MakeDirectory("EUDORA/WORK.FOL");
        drive.MakeDirectory("EUDORA/.trash");
    }

    TempDrive drive;
};

TEST_F(DirectoryEnumeratorTest, PatternsOverARealTree) {
    using Names = std::vector<std::string>;
    struct Case {
        const char* pattern;
        bool directoriesOnly;
        Names names;
    };
    // Names stand in byte order, as std::sort leaves them. "*.*" also takes IN, which has no dot,
    // and an empty pattern works like "*.*". In "*BOX.TXT" and "IN*" the star stands for at least
    // one character: BOX.TXT and IN are not reported.
    const Case cases[] = {
        {"*.mbx", false, {"IN.MBX", "Out.mbx"}},
        {"*.mbx", true, {"OLD.MBX"}},
        {"*.*", true, {"OLD.MBX", "WORK.FOL"}},
        {"*.*", false, {"BOX.TXT", "IN", "IN.MBX", "INBOX.TXT", "NOTES.TXT", "Out.mbx"}},
        {"", false, {"BOX.TXT", "IN", "IN.MBX", "INBOX.TXT", "NOTES.TXT", "Out.mbx"}},
        {"*.fol", true, {"WORK.FOL"}},
        {"*BOX.TXT", false, {"INBOX.TXT"}},
        {"IN*", false, {"IN.MBX", "INBOX.TXT"}},
        {"notes.txt", false, {"NOTES.TXT"}},
        {"*.toc", false, {}},
    };
    const std::string directory = drive.Dos("EUDORA\\");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + (c.directoriesOnly ? ", directories" : ", files"));
        EXPECT_EQ(Enumerate(directory, c.pattern, c.directoriesOnly), c.names);
    }
}

TEST_F(DirectoryEnumeratorTest, ExhaustedListingStartsAgain) {
    const std::string directory = drive.Dos("EUDORA\\");
    core::DirectoryEnumerator enumerator(directory, "*.mbx", false);
    EXPECT_EQ(Enumerate(enumerator, directory), (std::vector<std::string>{"IN.MBX", "Out.mbx"}));
    // After Next has returned false, the next call on the same object begins a new listing, so the
    // second pass finds both names again.
    EXPECT_EQ(Enumerate(enumerator, directory), (std::vector<std::string>{"IN.MBX", "Out.mbx"}));
}

TEST_F(DirectoryEnumeratorTest, DirectoryThatCannotBeListedReportsNothing) {
    EXPECT_TRUE(Enumerate(drive.Dos("MISSING\\"), "*.*", false).empty());
    // This path names a file with a backslash after it. The result is empty; the file itself is
    // not reported.
    EXPECT_TRUE(Enumerate(drive.Dos("EUDORA\\IN.MBX\\"), "*.*", false).empty());
}

class DirectoryEnumeratorListingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        files.AddFile("C:\\EUDORA\\A.MBX", "");
        files.AddFile("C:\\EUDORA\\B.MBX", "");
    }

    // The order of these members matters: faults is built on files and installed on faults, and
    // destruction runs in reverse, so nothing outlives what it refers to.
    MemoryFileSystem files;
    FaultFileSystem faults{files};
    ScopedFileSystem installed{faults};
};

TEST_F(DirectoryEnumeratorListingTest, ListingIsReleasedAtTheEndAndWhenAbandoned) {
    std::string fullPath;
    std::string name;
    {
        // Reads only one of the two entries, so the listing is still open when the block ends and
        // the destructor has to close it.
        core::DirectoryEnumerator enumerator("C:\\EUDORA\\", "*.mbx", false);
        ASSERT_TRUE(enumerator.Next(fullPath, name));
        EXPECT_EQ(files.OpenListingCount(), 1u);
    }
    EXPECT_EQ(files.OpenListingCount(), 0u);

    // This object outlives its loop, so a count of 0 shows that the listing is closed when Next
    // reports the end, without waiting for the destructor.
    core::DirectoryEnumerator enumerator("C:\\EUDORA\\", "*.mbx", false);
    while (enumerator.Next(fullPath, name)) {
    }
    EXPECT_EQ(files.OpenListingCount(), 0u);
}

TEST_F(DirectoryEnumeratorListingTest, FailedListingEndsTheEnumeration) {
    std::string fullPath;
    std::string name;
    faults.FailCall(FsOperation::listing, 1, platform::FsResult::accessDenied);
    core::DirectoryEnumerator refused("C:\\EUDORA\\", "*.mbx", false);
    EXPECT_FALSE(refused.Next(fullPath, name));

    // The first entry is handed out and the second request fails. To the caller this looks like a
    // normal end, and the listing is closed although the enumerator still exists.
    faults.FailCall(FsOperation::nextEntry, 2, platform::FsResult::ioError);
    core::DirectoryEnumerator broken("C:\\EUDORA\\", "*.mbx", false);
    EXPECT_TRUE(broken.Next(fullPath, name));
    EXPECT_FALSE(broken.Next(fullPath, name));
    EXPECT_EQ(files.OpenListingCount(), 0u);
}

}  // namespace
