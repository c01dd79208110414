#include "core/commit_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_utils.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_drive.h"

namespace {

using platform::FsResult;
using testing_support::FaultFileSystem;
using testing_support::FsOperation;
using testing_support::ScopedFileSystem;
using testing_support::TempDrive;

class CommitQueueTest : public ::testing::Test {
  protected:
    CommitQueueTest() { drive.MakeDirectory("OUT"); }

    // A finished temporary target for OUT\name holding bytes, queued.
    void Queue(const std::string& name, const std::string& bytes) {
        core::TemporaryTarget target;
        ASSERT_TRUE(target.Open(drive.Dos("OUT\\" + name), {}));
        ASSERT_EQ(core::FileWriteBlock(target.handle(), bytes.data(),
                                       static_cast<uint32_t>(bytes.size())),
                  FsResult::ok);
        ASSERT_TRUE(queue.Add(std::move(target), name));
    }

    // The order matters: members are destroyed from the last up, so the queue goes first, and the
    // file system is uninstalled before faults, which it refers to, is gone.
    TempDrive drive;
    FaultFileSystem faults{platform::HostFiles()};
    ScopedFileSystem installed{faults};
    core::CommitQueue queue;
};

// Nothing is renamed in before the one sync that covers every queued file.
TEST_F(CommitQueueTest, OneSyncCoversTheQueueBeforeAnyRename) {
    drive.Write("OUT/Old", "old bytes");
    Queue("New", "new");
    Queue("Old", "replaced");
    // The path differs in case from the one queued, so the lookup must ignore case as DOS names
    // do.
    EXPECT_TRUE(queue.Holds(drive.Dos("out\\NEW")));
    EXPECT_FALSE(queue.Holds(drive.Dos("OUT\\Other")));
    EXPECT_FALSE(drive.Exists("OUT/New"));
    EXPECT_EQ(drive.Read("OUT/Old"), "old bytes");
    EXPECT_EQ(faults.Calls(FsOperation::sync), 0u);

    const std::vector<core::CommitQueue::Outcome> outcomes = queue.Flush();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_TRUE(outcomes[0].placed && outcomes[1].placed);
    EXPECT_EQ(outcomes[1].label, "Old");
    EXPECT_EQ(outcomes[1].target, drive.Dos("OUT\\Old"));
    EXPECT_EQ(faults.Calls(FsOperation::sync), 1u);
    EXPECT_EQ(drive.Read("OUT/New"), "new");
    EXPECT_EQ(drive.Read("OUT/Old"), "replaced");
    // The exact listing also shows that no temporary file is left beside the two targets.
    EXPECT_EQ(drive.List("OUT"), (std::vector<std::string>{"New", "Old"}));
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FALSE(queue.Holds(drive.Dos("OUT\\New")));
}

// A sync that fails renames nothing in: every target stays as it was and
// no temporary file is left; a failed rename costs only its own target.
TEST_F(CommitQueueTest, WhatIsNotOnTheDiskIsNeverRenamedIn) {
    drive.Write("OUT/Old", "old bytes");
    Queue("New", "new");
    Queue("Old", "replaced");
    faults.FailCall(FsOperation::sync, 1, FsResult::ioError);
    for (const core::CommitQueue::Outcome& outcome : queue.Flush())
        EXPECT_FALSE(outcome.placed) << outcome.label;
    EXPECT_EQ(drive.List("OUT"), std::vector<std::string>{"Old"});
    EXPECT_EQ(drive.Read("OUT/Old"), "old bytes");

    // The same queue is used again here, so a failed flush must have emptied it: the two outcomes
    // below are A and B alone.
    Queue("A", "a");
    Queue("B", "b");
    faults.FailCall(FsOperation::rename, 1, FsResult::accessDenied);
    const std::vector<core::CommitQueue::Outcome> outcomes = queue.Flush();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_FALSE(outcomes[0].placed);
    EXPECT_TRUE(outcomes[1].placed);
    EXPECT_EQ(drive.List("OUT"), (std::vector<std::string>{"B", "Old"}));
}

// The queue fills up to its capacity, which leaves room for the run's
// other files and has a floor and a ceiling.
TEST(CommitQueueCapacityTest, LeavesRoomForOtherFiles) {
    struct Case {
        size_t openFiles;
        size_t capacity;
    };
    for (const Case& c : {Case{0, 64}, Case{256, 64}, Case{1024, 768}, Case{20000, 1024}})
        EXPECT_EQ(core::CommitQueue::CapacityFor(c.openFiles), c.capacity) << c.openFiles;
    EXPECT_EQ(core::CommitQueue::CapacityFor(core::CommitQueue::FilesWanted()), 1024u);
}

TEST_F(CommitQueueTest, IsFullAtItsCapacity) {
    queue = core::CommitQueue(2);
    Queue("A", "a");
    EXPECT_FALSE(queue.IsFull());
    Queue("B", "b");
    EXPECT_TRUE(queue.IsFull());
    EXPECT_EQ(queue.Flush().size(), 2u);
    EXPECT_FALSE(queue.IsFull());
}

}  // namespace
