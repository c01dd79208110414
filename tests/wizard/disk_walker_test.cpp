#include "wizard/disk_walker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/resources.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/temp_drive.h"
#include "wizard/install_search.h"

namespace {

using testing_support::MemoryFileSystem;
using testing_support::ScopedFileSystem;
using testing_support::TempDrive;

// Records every file as "DIR\NAME" and each slice as "|", and can ask the
// walk to stop at a chosen file.
class RecordingWalker : public wizard::DiskWalker {
  public:
    std::string trace;
    std::vector<std::string> files;
    std::string stopAt;

    // Slices until done; false when the walk does not end in a sane number.
    bool WalkToEnd() {
        for (int slice = 0; slice < 10000; ++slice) {
            bool done = false;
            WalkStep(done);
            trace += '|';
            if (done)
                return true;
        }
        return false;
    }

  protected:
    bool OnFile(std::string_view directory, const platform::DirEntry& entry) override {
        std::string path = std::string(directory) + '\\' + entry.name;
        files.push_back(path);
        trace += path + ' ';
        return path != stopAt;
    }
};

TEST(DiskWalkerTest, FixedDrivesInTurnDepthFirstInListingOrder) {
    MemoryFileSystem files;
    files.SetDriveType('A', platform::DriveType::removable);
    files.SetDriveType('D', platform::DriveType::cdrom);
    files.SetDriveType('E', platform::DriveType::fixed);
    files.SetDriveType('F', platform::DriveType::network);
    for (const char* path : {"A:\\FLOPPY.TXT", "C:\\A.TXT", "C:\\M\\B.TXT", "C:\\M\\N\\C.TXT",
                             "C:\\M\\O.TXT", "C:\\Z.TXT", "C:\\HIDDEN\\H.TXT", "C:\\.dot\\D.TXT",
                             "D:\\CD.TXT", "E:\\E.TXT", "F:\\NET.TXT"}) {
        ASSERT_TRUE(files.AddFile(path, "x"));
    }
    ASSERT_TRUE(files.AddDirectory("C:\\EMPTY"));
    ASSERT_TRUE(files.SetAttributes("C:\\HIDDEN", platform::kAttrHidden));
    ScopedFileSystem scoped(files);

    RecordingWalker walker;
    ASSERT_TRUE(walker.WalkToEnd());
    // Slices: start, find C:, open C:\, then each slice runs until it enters
    // a subdirectory (whose listing opens in a slice of its own) or ends the
    // drive; an empty directory ends at its opening.
    EXPECT_EQ(walker.trace,
              "|||C:\\A.TXT |"                            // A.TXT, then EMPTY entered
              "|"                                         // EMPTY opened: empty, C:\ resumes at M
              "|"                                         // M entered
              "|C:\\M\\B.TXT |"                           // M opened; B.TXT, then N entered
              "|"                                         // N opened
              "C:\\M\\N\\C.TXT C:\\M\\O.TXT C:\\Z.TXT |"  // N ends, M resumes, C:\ resumes
              "||E:\\E.TXT ||");  // E: found, opened, walked; no fixed drive after it
    EXPECT_EQ(files.OpenListingCount(), 0u);
}

TEST(DiskWalkerTest, SlicesHoldAtMostFiftyEntries) {
    MemoryFileSystem files;
    for (int i = 0; i < 120; ++i)
        ASSERT_TRUE(files.AddFile("C:\\MANY\\F" + std::to_string(1000 + i), "x"));
    ScopedFileSystem scoped(files);

    RecordingWalker walker;
    std::vector<size_t> perSlice;
    bool done = false;
    while (!done && perSlice.size() < 100) {
        const size_t before = walker.files.size();
        walker.WalkStep(done);
        perSlice.push_back(walker.files.size() - before);
    }
    // start, C:, open C:\, MANY entered, open MANY, 50, 50, 20 and back up to
    // the next drive, none left.
    EXPECT_EQ(perSlice, (std::vector<size_t>{0, 0, 0, 0, 0, 50, 50, 20, 0}));
    EXPECT_TRUE(done);
    bool again = false;
    walker.WalkStep(again);
    EXPECT_TRUE(again);
}

TEST(DiskWalkerTest, StopFromOnFileEndsTheWalkAndClosesEveryListing) {
    MemoryFileSystem files;
    for (const char* path : {"C:\\A\\B\\C\\STOP.TXT", "C:\\A\\B\\C\\LATER.TXT", "C:\\Z.TXT"})
        ASSERT_TRUE(files.AddFile(path, "x"));
    ScopedFileSystem scoped(files);

    RecordingWalker walker;
    walker.stopAt = "C:\\A\\B\\C\\LATER.TXT";
    ASSERT_TRUE(walker.WalkToEnd());
    EXPECT_EQ(walker.files, (std::vector<std::string>{"C:\\A\\B\\C\\LATER.TXT"}));
    EXPECT_EQ(files.OpenListingCount(), 0u);
}

TEST(DiskWalkerTest, DestroyedMidWalkClosesItsListings) {
    MemoryFileSystem files;
    ASSERT_TRUE(files.AddFile("C:\\A\\B\\C\\D\\E.TXT", "x"));
    ScopedFileSystem scoped(files);
    {
        RecordingWalker walker;
        bool done = false;
        for (int i = 0; i < 8; ++i)
            walker.WalkStep(done);
        EXPECT_GT(files.OpenListingCount(), 2u);
    }
    EXPECT_EQ(files.OpenListingCount(), 0u);
}

TEST(DiskWalkerTest, DeepTreesAndLinkLoopsOnTheHost) {
    TempDrive drive;
    std::string deep = "DEEP";
    for (int level = 0; level < 45; ++level)
        deep += "/L" + std::to_string(level);
    drive.Write(deep + "/IN.MBX", "x");
    drive.Write("LOOP/IN.MBX", "x");
    std::filesystem::create_directory_symlink(drive.Host("LOOP"), drive.Host("LOOP/BACK"));
    std::filesystem::create_directory_symlink(drive.Host(""), drive.Host("LOOP/ROOT"));

    RecordingWalker walker;
    ASSERT_TRUE(walker.WalkToEnd());
    std::string deepDos = drive.Dos(deep + "/IN.MBX");
    EXPECT_EQ(std::count(walker.files.begin(), walker.files.end(), deepDos), 1);
    EXPECT_EQ(std::count(walker.files.begin(), walker.files.end(), drive.Dos("LOOP/IN.MBX")), 1);
    EXPECT_EQ(walker.files.size(), 2u);
}

class InstallSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
    }
};

TEST_F(InstallSearchTest, CollectsInboxesAndSuitePrograms) {
    MemoryFileSystem files;
    files.SetDriveType('E', platform::DriveType::fixed);
    for (const char* path : {"C:\\EUDORA\\IN.MBX", "C:\\OLD\\In.Mbx", "C:\\OLD\\INBOX.MBX",
                             "C:\\QUILL\\PROGRAM\\LUMIVARD.EXE", "C:\\QUILL\\lumivard.exe.bak",
                             "C:\\DIR\\in.mbx\\OTHER.TXT", "E:\\IN.MBX"}) {
        ASSERT_TRUE(files.AddFile(path, "x"));
    }
    ScopedFileSystem scoped(files);

    std::vector<std::string> eudora;
    std::vector<std::string> install;
    wizard::InstallSearch search(eudora, install);
    bool done = false;
    for (int slice = 0; slice < 1000 && !done; ++slice)
        search.WalkStep(done);
    ASSERT_TRUE(done);
    EXPECT_EQ(eudora,
              (std::vector<std::string>{"C:\\EUDORA\\IN.MBX", "C:\\OLD\\In.Mbx", "E:\\IN.MBX"}));
    EXPECT_EQ(install, (std::vector<std::string>{"C:\\QUILL\\PROGRAM\\LUMIVARD.EXE"}));
}

}  // namespace
