#include "core/temporary_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/owned_file.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/lock_holder.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using platform::FsResult;
using testing_support::FaultFileSystem;
using testing_support::FsOperation;
using testing_support::MemoryFileSystem;
using testing_support::ScopedFileSystem;
using testing_support::TempDrive;

constexpr std::string_view kStem = ".primport";
constexpr std::string_view kExtension = ".tmp";

// The lock rules the sweep relies on, the same in the memory double as on the
// host: a second open of the file cannot take the lock, and a file goes only
// once nobody holds it.
enum class Backend { memory, host };

// Names each case in the test list instead of its bytes.
void PrintTo(Backend backend, std::ostream* out) {
    *out << (backend == Backend::memory ? "memory" : "host");
}

class FileLockTest : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        if (GetParam() == Backend::memory) {
            memory = std::make_unique<MemoryFileSystem>();
            installed = std::make_unique<ScopedFileSystem>(*memory);
        } else {
            drive = std::make_unique<TempDrive>();
        }
    }

    std::unique_ptr<MemoryFileSystem> memory;
    std::unique_ptr<ScopedFileSystem> installed;
    std::unique_ptr<TempDrive> drive;
};

TEST_P(FileLockTest, AFileGoesOnlyOnceNobodyHoldsItsLock) {
    platform::FileSystem& files = platform::Files();
    ASSERT_EQ(files.MakeDirectory("C:\\D"), FsResult::ok);
    const std::string path = "C:\\D\\file.tmp";
    core::OwnedFile writer;
    core::OwnedFile other;
    ASSERT_EQ(files.CreateNew(path, writer.Reset()), FsResult::ok);
    EXPECT_EQ(files.Lock(writer.get()), FsResult::ok);
    ASSERT_EQ(files.OpenUpdate(path, false, other.Reset()), FsResult::ok);
    EXPECT_EQ(files.Lock(other.get()), FsResult::locked);
    EXPECT_EQ(files.DeleteUnlocked(path), FsResult::locked);

    writer.Close();
    EXPECT_EQ(files.DeleteUnlocked(path), FsResult::ok);
    EXPECT_EQ(files.DeleteUnlocked(path), FsResult::notFound);
    EXPECT_EQ(files.DeleteUnlocked("C:\\D"), FsResult::isDirectory);
    EXPECT_EQ(files.Lock(platform::kNoFile), FsResult::badHandle);
}

INSTANTIATE_TEST_SUITE_P(Backends, FileLockTest, ::testing::Values(Backend::memory, Backend::host),
                         [](const ::testing::TestParamInfo<Backend>& backend) {
                             return backend.param == Backend::memory ? "Memory" : "Host";
                         });

TEST(TemporaryFileTest, NamesOfOurMaking) {
    struct Case {
        const char* name;
        bool ours;
    };
    const Case cases[] = {
        {".primport-12-abcdefghij.tmp", true},
        {".primport-999999999-A1b2C3d4E5.tmp", true},
        {".primport-12-abcdefghi.tmp", false},
        {".primport-12-abcdefghijk.tmp", false},
        {".primport-12-abcdefgh!j.tmp", false},
        {".primport--abcdefghij.tmp", false},
        {".primport-x1-abcdefghij.tmp", false},
        {".primport-12abcdefghij.tmp", false},
        {".primport-12-abcdefghij.lst", false},
        {"primport-12-abcdefghij.tmp", false},
        {".primport.tmp", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::IsTemporaryFileName(c.name, kStem, kExtension), c.ours) << c.name;
}

// On the host: a leftover goes when nobody holds its lock, whatever process
// id its name carries; one that a live writer holds stays, in this process
// or another; links, directories, pipes and names not of our making are left
// alone.
TEST(TemporaryFileTest, SweepRemovesOnlyWhatNobodyHolds) {
    TempDrive drive;
    drive.MakeDirectory("OUT");
    const std::string alive = ".primport-" + std::to_string(getpid()) + "-abcdefghij.tmp";
    const std::string dead = ".primport-999999999-abcdefghij.tmp";
    const std::string readOnly = ".primport-1-ABCDEFGHIJ.tmp";
    const std::string otherProcess = ".primport-999999999-otherother.tmp";
    for (const std::string& name : {alive, dead, readOnly, otherProcess})
        drive.Write("OUT/" + name, "bytes");
    fs::permissions(drive.Host("OUT/" + readOnly), fs::perms::owner_read);
    testing_support::LockHolder otherWriter(drive.Host("OUT/" + otherProcess));
    ASSERT_TRUE(otherWriter.holding());
    // Made after the other process started, which would share its lock.
    std::string heldPath;
    core::OwnedFile held;
    held = core::CreateTemporaryFile(drive.Dos("OUT"), kStem, kExtension, heldPath);
    ASSERT_TRUE(held.isOpen());
    const std::string heldName = heldPath.substr(heldPath.rfind('\\') + 1);
    ASSERT_TRUE(drive.Exists("OUT/" + heldName));

    const std::vector<std::string> notOurs = {".primport-12-abcdefghij.lst", "notes.txt",
                                              ".primport-12-abcdefghi.tmp"};
    for (const std::string& name : notOurs)
        drive.Write("OUT/" + name, "bytes");
    const std::string link = ".primport-5-linklinkli.tmp";
    const std::string directory = ".primport-6-directoryx.tmp";
    const std::string pipe = ".primport-7-pipepipepi.tmp";
    drive.Write("elsewhere.txt", "not ours");
    fs::create_symlink(drive.Host("elsewhere.txt"), drive.Host("OUT/" + link));
    drive.MakeDirectory("OUT/" + directory);
    ASSERT_EQ(mkfifo(drive.Host("OUT/" + pipe).c_str(), 0600), 0);

    core::RemoveStaleTemporaryFiles(drive.Dos("OUT"), kStem, kExtension);
    std::vector<std::string> kept = notOurs;
    kept.insert(kept.end(), {heldName, otherProcess, link, directory, pipe});
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(drive.List("OUT"), kept);
    EXPECT_EQ(drive.Read("elsewhere.txt"), "not ours");

    // Its writer done, the file is a leftover like any other.
    held.Close();
    core::RemoveStaleTemporaryFiles(drive.Dos("OUT"), kStem, kExtension);
    kept.erase(std::find(kept.begin(), kept.end(), heldName));
    EXPECT_EQ(drive.List("OUT"), kept);
}

// The writer's side of the lock: a file that another run's sweep holds or
// has just deleted is given up for another name; where the file system has
// no locks the file is used unlocked; any other failure leaves nothing.
TEST(TemporaryFileTest, WriterTakesTheLockOrAnotherName) {
    struct Case {
        const char* name;
        FsResult lock;
        bool created;
        size_t filesLeft;  // the one given up stays for the sweep that holds it
    };
    const Case cases[] = {
        {"held by a sweep", FsResult::locked, true, 2},
        {"no locks here", FsResult::notSupported, true, 1},
        {"lock fails", FsResult::ioError, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFileSystem memory;
        ASSERT_TRUE(memory.AddDirectory("C:\\OUT"));
        FaultFileSystem faults(memory);
        ScopedFileSystem installed(faults);
        faults.FailCall(FsOperation::lock, 1, c.lock);
        std::string path;
        core::OwnedFile file;
        file = core::CreateTemporaryFile("C:\\OUT", kStem, kExtension, path);
        EXPECT_EQ(file.isOpen(), c.created);
        EXPECT_EQ(memory.List("C:\\OUT").size(), c.filesLeft);
        if (c.created) {
            EXPECT_TRUE(memory.Exists(path));
        }
    }
}

// A sweep of another run that deletes the new file before its writer has
// locked it: the writer notices and takes another name.
class SweptBeforeLocked : public testing_support::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    platform::FsResult CreateNew(std::string_view path, platform::FileHandle& handle) override {
        const FsResult created = target().CreateNew(path, handle);
        if (created == FsResult::ok && sweeps_-- > 0)
            (void)target().DeleteUnlocked(path);
        return created;
    }

  private:
    int sweeps_ = 1;
};

TEST(TemporaryFileTest, FileSweptBeforeItsLockGetsAnotherName) {
    MemoryFileSystem memory;
    ASSERT_TRUE(memory.AddDirectory("C:\\OUT"));
    SweptBeforeLocked sweeping(memory);
    ScopedFileSystem installed(sweeping);
    std::string path;
    core::OwnedFile file;
    file = core::CreateTemporaryFile("C:\\OUT", kStem, kExtension, path);
    ASSERT_TRUE(file.isOpen());
    EXPECT_TRUE(memory.Exists(path));
    EXPECT_EQ(memory.List("C:\\OUT").size(), 1u);
    EXPECT_EQ(memory.DeleteUnlocked(path), FsResult::locked);
}

}  // namespace
