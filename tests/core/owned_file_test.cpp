/*
 * Checks the owners of open files and listings: a move passes the handle on, the last holder
 * closes it, and a failed open leaves the owner empty. The tests judge this by the open counts of
 * the memory file system. Reset gives core's open functions a place to store the new handle.
 */
#include "core/owned_file.h"

#include <gtest/gtest.h>

#include <utility>

#include "core/file_utils.h"
#include "core/owned_listing.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/memory_file_system.h"

namespace {

using testing_support::MemoryFileSystem;
using testing_support::ScopedFileSystem;

class OwnedFileTest : public ::testing::Test {
  protected:
    // Declared before installed, which refers to it, and so destroyed after it.
    MemoryFileSystem files;
    ScopedFileSystem installed{files};
};

TEST_F(OwnedFileTest, ClosesOnceWhereverItEnds) {
    files.AddFile("C:\\A.TXT", "a");
    {
        core::OwnedFile file;
        EXPECT_FALSE(file.isOpen());
        ASSERT_EQ(core::FileOpenRead("C:\\A.TXT", file.Reset()), platform::FsResult::ok);
        EXPECT_EQ(files.OpenHandleCount(), 1u);

        core::OwnedFile moved(std::move(file));
        // The object moved from must be empty, or its destructor would close a handle that now
        // belongs to another.
        EXPECT_FALSE(file.isOpen());
        EXPECT_TRUE(moved.isOpen());
        core::OwnedFile assigned;
        assigned = std::move(moved);
        // Three owners exist by now, but only the last one holds the handle.
        EXPECT_EQ(files.OpenHandleCount(), 1u);

        // Reset closes the file it held before the next open.
        ASSERT_EQ(core::FileOpenRead("C:\\A.TXT", assigned.Reset()), platform::FsResult::ok);
        EXPECT_EQ(files.OpenHandleCount(), 1u);
    }
    EXPECT_EQ(files.OpenHandleCount(), 0u);
}

TEST_F(OwnedFileTest, AFailedOpenHoldsNothingAndReleaseHandsTheHandleOver) {
    core::OwnedFile file;
    EXPECT_EQ(core::FileOpenRead("C:\\MISSING.TXT", file.Reset()), platform::FsResult::notFound);
    EXPECT_FALSE(file.isOpen());

    files.AddFile("C:\\A.TXT", "a");
    ASSERT_EQ(core::FileOpenRead("C:\\A.TXT", file.Reset()), platform::FsResult::ok);
    const platform::FileHandle handle = file.Release();
    EXPECT_FALSE(file.isOpen());
    // Closing an empty owner does nothing. The count stays at 1, because after Release it is up to
    // the caller to close the handle.
    file.Close();
    EXPECT_EQ(files.OpenHandleCount(), 1u);
    core::FileClose(handle);
    EXPECT_EQ(files.OpenHandleCount(), 0u);
}

// A listing closes once wherever it ends; one that cannot be opened holds
// nothing.
TEST_F(OwnedFileTest, AListingClosesOnceAndAFailedOneHoldsNothing) {
    files.AddFile("C:\\D\\A.TXT", "a");
    {
        core::OwnedListing listing;
        ASSERT_EQ(core::OpenListing("C:\\D\\", "*.*", platform::kListNormalEntries, listing),
                  platform::FsResult::ok);
        EXPECT_EQ(files.OpenListingCount(), 1u);
        core::OwnedListing moved(std::move(listing));
        EXPECT_FALSE(listing.isOpen());
        // Opening into an owner that already holds a listing closes the old one, so the count
        // stays at 1 and does not reach 2.
        ASSERT_EQ(core::OpenListing("C:\\D\\", "*.*", platform::kListNormalEntries, moved),
                  platform::FsResult::ok);
        EXPECT_EQ(files.OpenListingCount(), 1u);
        // The old listing is given up even though the new one cannot be opened, which brings the
        // count down to 0.
        EXPECT_NE(core::OpenListing("C:\\NONE\\", "*.*", platform::kListNormalEntries, moved),
                  platform::FsResult::ok);
        EXPECT_FALSE(moved.isOpen());
        EXPECT_EQ(files.OpenListingCount(), 0u);
        // Opened once more so that the end of the block has a listing to close.
        ASSERT_EQ(core::OpenListing("C:\\D\\", "*.*", platform::kListNormalEntries, moved),
                  platform::FsResult::ok);
    }
    EXPECT_EQ(files.OpenListingCount(), 0u);
}

}  // namespace
