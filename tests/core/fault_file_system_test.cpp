/*
 * Checks the fault layer that sits on another file system, passes calls through and fails chosen
 * ones. Faults are set per operation and counted from the moment they are set, while the totals of
 * calls and fired faults run on across settings and go back to zero with Reset.
 */
#include "tests/support/fault_file_system.h"

#include <gtest/gtest.h>

#include "tests/support/memory_file_system.h"

namespace {

using platform::FsResult;
using testing_support::FaultFileSystem;
using testing_support::FsOperation;
using testing_support::MemoryFileSystem;

TEST(FaultFileSystemTest, FailsTheNthCallOnceOrFromThenOn) {
    MemoryFileSystem files;
    ASSERT_TRUE(files.AddFile("C:\\F", "x"));
    FaultFileSystem faults(files);
    platform::EntryStatus status;
    faults.FailCall(FsOperation::status, 2, FsResult::ioError);
    EXPECT_EQ(faults.Status("C:\\F", status), FsResult::ok);
    EXPECT_EQ(faults.Status("C:\\F", status), FsResult::ioError);
    EXPECT_EQ(faults.Status("C:\\F", status), FsResult::ok);

    // Three status calls went before, yet call 1 means the next one. The last argument keeps the
    // fault in force, so both calls below fail.
    faults.FailCall(FsOperation::status, 1, FsResult::accessDenied, true);
    EXPECT_EQ(faults.Status("C:\\F", status), FsResult::accessDenied);
    EXPECT_EQ(faults.Status("C:\\F", status), FsResult::accessDenied);
    // Failed calls count as well: 3 + 2 calls, of which 1 + 2 failed.
    EXPECT_EQ(faults.Calls(FsOperation::status), 5u);
    EXPECT_EQ(faults.FaultsFired(), 3u);

    faults.ClearFaults();
    EXPECT_EQ(faults.Status("C:\\F", status), FsResult::ok);
    faults.Reset();
    EXPECT_EQ(faults.Calls(FsOperation::status), 0u);
    EXPECT_EQ(faults.FaultsFired(), 0u);
}

TEST(FaultFileSystemTest, FailedCallsHandOutNothing) {
    MemoryFileSystem files;
    ASSERT_TRUE(files.AddFile("C:\\F", "x"));
    FaultFileSystem faults(files);
    // A junk value that the failed open must replace with kNoFile.
    platform::FileHandle handle = 42;
    faults.FailCall(FsOperation::open, 1, FsResult::accessDenied);
    EXPECT_EQ(faults.OpenRead("C:\\F", handle), FsResult::accessDenied);
    EXPECT_EQ(handle, platform::kNoFile);
    EXPECT_EQ(files.OpenHandleCount(), 0u);

    ASSERT_EQ(faults.OpenRead("C:\\F", handle), FsResult::ok);
    faults.FailCall(FsOperation::close, 1, FsResult::ioError);
    // The close reports an error but still releases the handle underneath, so no handle stays
    // open.
    EXPECT_EQ(faults.Close(handle), FsResult::ioError);
    EXPECT_EQ(files.OpenHandleCount(), 0u);
}

}  // namespace
