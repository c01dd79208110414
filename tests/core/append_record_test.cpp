/*
 * Checks that an append can be taken back after its writer died, with the help of a record file
 * kept beside the target. The fixture opens MAIL/In and moves to its end; a test then takes an
 * AppendRecord through Begin and Take, and ends it with Finish, with Undo, or by letting it go out
 * of scope as a dead writer would. RecoverAppends goes through the directory afterwards and
 * reports a target and whether it was restored. The tests judge the outcome by the target's bytes
 * and by the record files still on the drive.
 */
#include "core/append_record.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/file_utils.h"
#include "core/owned_file.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/lock_holder.h"
#include "tests/support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using platform::FsResult;
using testing_support::TempDrive;

// These 13 bytes are the length a target must come back to when an append is undone.
constexpr std::string_view kOld = "old mailbox\r\n";

// Goes by the name alone, so a record with unreadable content counts as well.
bool IsRecord(const std::string& name) {
    return name.starts_with(".primport-append-") && name.ends_with(".rec");
}

class AppendRecordTest : public ::testing::Test {
  protected:
    void SetUp() override {
        drive.Write("MAIL/In", kOld);
        // A failed ASSERT here keeps the test body from running, so the tests can rely on an open
        // target.
        ASSERT_EQ(core::FileOpenUpdate("C:\\MAIL\\In", false, target.Reset()), FsResult::ok);
        // Appended bytes are to follow the old ones, so the handle must stand at the end before
        // Begin gets it.
        ASSERT_EQ(core::FileSeekToEnd(target.get()), FsResult::ok);
    }

    // An append that its writer's death ends: the record is let go unfinished.
    void AppendAndDie(std::string_view bytes) {
        // Neither Finish nor Undo is called, so the record file is still in MAIL when this scope
        // ends, for RecoverAppends to find.
        core::AppendRecord record;
        ASSERT_EQ(record.Begin("C:\\MAIL\\In", target.get()), FsResult::ok);
        ASSERT_TRUE(record.Take(bytes.data(), static_cast<uint32_t>(bytes.size())));
    }

    // Reads the directory afresh on each call, so it can be asked before and after a step.
    std::vector<std::string> Records() const {
        std::vector<std::string> records;
        for (const std::string& name : drive.List("MAIL")) {
            if (IsRecord(name))
                records.push_back(name);
        }
        return records;
    }

    // Declared before target, so that target is destroyed first, while the drive still exists.
    TempDrive drive;
    core::OwnedFile target;
};

// Begin alone already puts the record on the drive, before any byte is taken; Finish removes it
// and keeps the bytes.
TEST_F(AppendRecordTest, AFinishedAppendLeavesNoRecord) {
    core::AppendRecord record;
    ASSERT_EQ(record.Begin("C:\\MAIL\\In", target.get()), FsResult::ok);
    EXPECT_EQ(Records().size(), 1u);
    ASSERT_TRUE(record.Take("new\r\n", 5));
    EXPECT_EQ(record.Finish(), FsResult::ok);
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(drive.Read("MAIL/In"), std::string(kOld) + "new\r\n");
}

// The target grows from 13 to 24 bytes with the 11 taken here, and Undo must bring it back to 13
// and remove the record.
TEST_F(AppendRecordTest, UndoCutsTheTargetBack) {
    core::AppendRecord record;
    ASSERT_EQ(record.Begin("C:\\MAIL\\In", target.get()), FsResult::ok);
    ASSERT_TRUE(record.Take("half a mess", 11));
    EXPECT_EQ(record.Undo(), FsResult::ok);
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(drive.Read("MAIL/In"), kOld);
}

// The record of a writer that still lives is not touched.
TEST_F(AppendRecordTest, ALiveWritersRecordStays) {
    core::AppendRecord record;
    ASSERT_EQ(record.Begin("C:\\MAIL\\In", target.get()), FsResult::ok);
    ASSERT_TRUE(record.Take("new", 3));
    // The record is still held open by this test, so recovery must pass it over and Finish must
    // work afterwards.
    EXPECT_TRUE(core::RecoverAppends("C:\\MAIL").empty());
    EXPECT_EQ(Records().size(), 1u);
    EXPECT_EQ(record.Finish(), FsResult::ok);
}

// What a killed writer left: the target is cut back to its old length when
// nothing but the writer's own tail changed it, and left with its record
// otherwise.
TEST_F(AppendRecordTest, ADeadWritersAppendIsUndoneOnlyWhileNothingElseChangedIt) {
    struct Case {
        const char* name;
        void (*after)(const TempDrive&);  // what happened to the target since
        // When false, the target must stay as the change left it and the record must stay too.
        bool restored;
    };
    // After the unchanged row, each change touches something different: the length, which file
    // bears the name, the number of names, and whether the target exists at all.
    const Case cases[] = {
        {"unchanged since", [](const TempDrive&) {}, true},
        {"cut short by someone", [](const TempDrive& d) { fs::resize_file(d.Host("MAIL/In"), 3); },
         false},
        {"replaced by another file",
         [](const TempDrive& d) {
             // Writing a second file and renaming it over the target puts another file under the
             // name, not just other bytes into the same file.
             d.Write("MAIL/other", "someone else's");
             fs::rename(d.Host("MAIL/other"), d.Host("MAIL/In"));
         },
         false},
        {"given a second name",
         [](const TempDrive& d) { fs::create_hard_link(d.Host("MAIL/In"), d.Host("MAIL/link")); },
         false},
        {"gone", [](const TempDrive& d) { fs::remove(d.Host("MAIL/In")); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row before may have left the target cut, replaced or gone, so each row starts from
        // the old bytes again.
        drive.Write("MAIL/In", kOld);
        // A leftover link would give this row's target a second name. When there is no link,
        // remove just returns false.
        fs::remove(drive.Host("MAIL/link"));
        ASSERT_EQ(core::FileOpenUpdate("C:\\MAIL\\In", false, target.Reset()), FsResult::ok);
        ASSERT_EQ(core::FileSeekToEnd(target.get()), FsResult::ok);
        AppendAndDie("From a message cut in the mid");
        // A killed process loses its open files, so the handle is closed before the target is
        // changed and recovered.
        target.Close();
        c.after(drive);
        // Read after the change, because a target that is not restored must match what the change
        // left and not kOld.
        const std::string before = drive.Read("MAIL/In");
        // The directory is given with a closing backslash here and without one in the live
        // writer's test; both forms must work, and the reported target has a single backslash.
        const std::vector<core::AppendRecovery> found = core::RecoverAppends("C:\\MAIL\\");
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].target, "C:\\MAIL\\In");
        EXPECT_EQ(found[0].restored, c.restored);
        if (c.restored) {
            EXPECT_EQ(drive.Read("MAIL/In"), kOld);
            EXPECT_TRUE(Records().empty());
        } else {
            EXPECT_EQ(drive.Read("MAIL/In"), before);
            EXPECT_EQ(Records().size(), 1u);
            // A record kept by this row would be found again in the next one, where exactly one is
            // expected.
            for (const std::string& record : Records())
                fs::remove(drive.Host("MAIL/" + record));
        }
    }
}

// A change of the same length after the last recorded sync is a change.
TEST_F(AppendRecordTest, ARewriteOfTheSameLengthKeepsTheRecord) {
    // Nothing is appended, so the target is 13 bytes long at its writer's death, the same length
    // as the rewrite below.
    AppendAndDie("");
    target.Close();
    drive.Write("MAIL/In", "OLD MAILBOX\r\n");
    // Leaves the access time alone and sets the modification time to one second after the epoch,
    // so the time differs surely, even if the rewrite came within the same clock tick.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, drive.Host("MAIL/In").c_str(), times, 0), 0);
    const std::vector<core::AppendRecovery> found = core::RecoverAppends("C:\\MAIL\\");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found[0].restored);
    EXPECT_EQ(drive.Read("MAIL/In"), "OLD MAILBOX\r\n");
}

// A record that is cut short or is none of ours is named, never acted on.
TEST_F(AppendRecordTest, ARecordThatCannotBeReadIsKept) {
    drive.Write("MAIL/.primport-append-1-abcdefghij.rec", "Postrider Import append record 1\ntar");
    // This name has the prefix and the ending of a record, yet recovery must not list it: only the
    // cut-off one is found.
    drive.Write("MAIL/.primport-append-notarecord.rec", "whatever");
    const std::vector<core::AppendRecovery> found = core::RecoverAppends("C:\\MAIL\\");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found[0].restored);
    // No target could be read from the cut-off record, so the record's own path is what identifies
    // it.
    EXPECT_EQ(found[0].target, "");
    EXPECT_EQ(found[0].record, "C:\\MAIL\\.primport-append-1-abcdefghij.rec");
    EXPECT_EQ(drive.Read("MAIL/In"), kOld);
}

}  // namespace
