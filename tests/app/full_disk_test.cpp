// Unattended imports onto a disk that really fills up: a small tmpfs is the
// drive Q: that holds the profile (prefs.js, the mail folder) and the
// destinations of the address books and attachments, while Eudora's
// directory and the temporary directory lie on the normal disk (drive C:).
// Each run must fail with the program's message for the full disk, leave
// Eudora's files as they were, leave no temporary file behind and leave
// prefs.js intact. Mounting needs root; without it the tests skip.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/unattended_run.h"
#include "core/import_job.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/app/import_checks.h"
#include "tests/support/arguments.h"
#include "tests/support/temp_drive.h"

namespace {

using testing_support::TempDrive;

constexpr size_t kDiskSize = 256 * 1024;
constexpr const char* kDiskOptions = "size=256k,mode=0755";
constexpr size_t kPageSize = 4096;
// The big mailbox: more messages than the disk holds.
constexpr int kBigMessages = 300;
constexpr int kLinesPerMessage = 25;
constexpr size_t kTocHeaderSize = 104;
constexpr size_t kTocEntrySize = 218;
// Room the attachment test leaves on the disk: enough for a small mailbox,
// too little for the attachment.
constexpr size_t kRoomLeft = 32 * 1024;
constexpr size_t kBigAttachmentSize = 128 * 1024;

constexpr std::string_view kPrefs =
    "// Quillpost user preferences\r\n"
    "user_pref(\"mail.directory\", \"Q:\\\\Users\\\\demo\\\\Mail\");\r\n"
    "user_pref(\"network.hosts.smtp_server\", \"old-smtp.example.org\");\r\n"
    "user_pref(\"mail.server_type\", 1);\r\n";

// A tmpfs of kDiskSize bytes on a fresh directory, unmounted and removed at
// the end whatever happened.
class ScopedTmpfs {
  public:
    ScopedTmpfs() {
        if (geteuid() != 0) {
            failure_ = "mounting a tmpfs needs root";
            return;
        }
        std::string pattern = "/tmp/primport-full-disk-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            failure_ = std::string("cannot make the mount point: ") + strerror(errno);
            return;
        }
        directory_ = pattern;
        if (mount("primport-full-disk", directory_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                  kDiskOptions) != 0) {
            failure_ = std::string("cannot mount a tmpfs: ") + strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~ScopedTmpfs() {
        if (mounted_ && umount2(directory_.c_str(), 0) != 0)
            umount2(directory_.c_str(), MNT_DETACH);
        if (!directory_.empty())
            rmdir(directory_.c_str());
    }
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    // Why the tmpfs is not there.
    const std::string& failure() const { return failure_; }
    const std::string& directory() const { return directory_; }

  private:
    std::string directory_;
    std::string failure_;
    bool mounted_ = false;
};

void AppendLittleEndian32(std::string& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
}

// A mailbox of kBigMessages messages and the table of contents that lists
// them all.
void WriteBigMailbox(const TempDrive& drive) {
    std::string mailbox;
    std::string toc(kTocHeaderSize, '\0');
    const std::string line(70, 'x');
    for (int i = 0; i < kBigMessages; ++i) {
        const size_t offset = mailbox.size();
        mailbox += "From ???@??? Mon Jan 05 09:03:00 1998\r\nFrom: bob@example.org\r\n";
        mailbox += "Subject: Number " + std::to_string(i) + "\r\n\r\n";
        for (int l = 0; l < kLinesPerMessage; ++l)
            mailbox += line + "\r\n";
        std::string entry;
        AppendLittleEndian32(entry, static_cast<uint32_t>(offset));
        AppendLittleEndian32(entry, static_cast<uint32_t>(mailbox.size() - offset));
        entry.resize(kTocEntrySize, '\0');
        toc += entry;
    }
    ASSERT_GT(mailbox.size(), 2 * kDiskSize);
    drive.Write("EUDORA/Big.mbx", mailbox);
    drive.Write("EUDORA/Big.toc", toc);
}

// Writes a file on the disk until it is full, then gives back room bytes.
void FillDisk(const std::string& path, size_t room) {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0) << strerror(errno);
    const std::string chunk(kPageSize, 'f');
    size_t size = 0;
    for (ssize_t put; (put = write(file, chunk.data(), chunk.size())) > 0;)
        size += static_cast<size_t>(put);
    EXPECT_EQ(errno, ENOSPC);
    const off_t kept = static_cast<off_t>(size > room ? size - room : 0);
    EXPECT_EQ(ftruncate(file, kept), 0) << strerror(errno);
    close(file);
}

class FullDiskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!disk.mounted())
            GTEST_SKIP() << disk.failure();
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
        const std::string demo = PRIMPORT_SOURCE_DIR "/demo/drive-c/EUDORA";
        testing_support::CopyTree(demo, drive.Host("EUDORA"));
        drive.Write("EUDORA/descmap.pce", *testing_support::ReadHostFile(demo + "/descmap.pce") +
                                              "Big,Big.mbx,S,N\r\nSmall,Small.mbx,S,N\r\n");
        drive.Write("EUDORA/Small.mbx",
                    "From ???@??? Mon Jan 05 09:03:00 1998\r\nSubject: the plan\r\n\r\n"
                    "Attachment Converted: C:\\EUDORA\\attach\\plan.bin\r\n");
        drive.Write("EUDORA/attach/plan.bin", std::string(kBigAttachmentSize, 'p'));
        WriteBigMailbox(drive);
        drive.Write("WINDOWS/lmvd.ini",
                    "[Users]\r\ndemo=Q:\\Users\\demo\r\n"
                    "[Users Additional Info]\r\nCurrentUser=demo\r\n");
        drive.MakeDirectory("TMP");
        drive.AddDrive('Q', disk.directory());
        testing_support::WriteHostFile(OnDisk("Users/demo/prefs.js"), kPrefs);
        std::filesystem::create_directories(OnDisk("Users/demo/Mail"));
        eudoraBefore = testing_support::DigestTree(drive.Host("EUDORA"));
        ASSERT_FALSE(eudoraBefore.empty());
    }

    std::string OnDisk(const std::string& relative) const {
        return disk.directory() + "/" + relative;
    }

    // Runs a command line with the temporary directory on drive C:, with
    // that many mailboxes converted at once.
    bool Run(const std::string& commandLine, unsigned jobs = 1) {
        testing_support::ScopedEnvironment temporary("TMPDIR", drive.Host("TMP"));
        app::UnattendedRun run(testing_support::Arguments(commandLine));
        run.UseJobs(jobs);
        const bool succeeded = run.CheckKeys() && run.RunSteps();
        failedStep = run.failedStep();
        failure = run.failure();
        return succeeded;
    }

    void ExpectNothingLeftBehind() {
        EXPECT_EQ(testing_support::DigestTree(drive.Host("EUDORA")), eudoraBefore);
        EXPECT_EQ(testing_support::TemporaryFilesBelow(drive.root()), std::vector<std::string>{});
        EXPECT_EQ(testing_support::TemporaryFilesBelow(disk.directory()),
                  std::vector<std::string>{});
        EXPECT_EQ(testing_support::EntriesBelow(drive.Host("TMP")), std::vector<std::string>{});
        EXPECT_EQ(testing_support::ReadHostFile(OnDisk("Users/demo/prefs.js")),
                  std::string(kPrefs));
    }

    // Declared first, so that it is unmounted after the drive map is gone.
    ScopedTmpfs disk;
    TempDrive drive;
    testing_support::TreeDigest eudoraBefore;
    std::string failedStep;
    std::optional<core::Failure> failure;
};

// With workers too nothing after the failure is placed, though it was
// converted beside it; but the mailboxes converted beside the big one take
// room on the disk too, so one before it may be the first that fails.
TEST_F(FullDiskTest, MailboxBiggerThanTheDisk) {
    for (const unsigned jobs : {1u, 4u}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        std::filesystem::remove_all(OnDisk("Users/demo/Mail"));
        std::filesystem::create_directories(OnDisk("Users/demo/Mail"));
        EXPECT_FALSE(
            Run("-c -eSrc C:\\EUDORA -fldr Eudora -aDst Q:\\Attachments "
                "-bDst Q:\\AddrBks\\ -iset",
                jobs));
        EXPECT_EQ(failedStep, "mailboxes");
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->text, core::TextId::kMailboxDiskError);
        EXPECT_NE(failure->argument, "Small");
        // The mailboxes before it stay imported; the later steps never ran.
        if (jobs == 1) {
            EXPECT_EQ(failure->argument, "Big");
            EXPECT_FALSE(testing_support::ReadHostFile(OnDisk("Users/demo/Mail/Eudora.sbd/In"))
                             .value_or("")
                             .empty());
        }
        EXPECT_FALSE(testing_support::ReadHostFile(OnDisk("Users/demo/Mail/Eudora.sbd/Small")));
        EXPECT_FALSE(testing_support::ReadHostFile(OnDisk("AddrBks/Nickname.ldi")));
        ExpectNothingLeftBehind();
    }
}

struct FullDiskCase {
    const char* name;
    const char* commandLine;
    const char* step;
    uint16_t message;
    const char* argument;  // the path the message names, if any
};

TEST_F(FullDiskTest, WritersStopWithTheirMessage) {
    FillDisk(OnDisk("filler"), 0);
    const FullDiskCase cases[] = {
        {"address books, one file each", "-c -eSrc C:\\EUDORA -bDst Q:\\AddrBks\\", "address books",
         core::TextId::kDiskWriteError, ""},
        {"address books in one file", "-c -eSrc C:\\EUDORA -bDst Q:\\All.ldi", "address books",
         core::TextId::kDiskErrorWritingFile, "Q:\\All.ldi"},
        {"settings", "-c -eSrc C:\\EUDORA -iset", "settings", core::TextId::kDiskErrorWritingFile,
         "Q:\\Users\\demo\\prefs.js0"},
    };
    for (const FullDiskCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Run(c.commandLine));
        EXPECT_EQ(failedStep, c.step);
        EXPECT_EQ(failure, (core::Failure{c.message, c.argument}));
        ExpectNothingLeftBehind();
    }
    EXPECT_FALSE(testing_support::ReadHostFile(OnDisk("Users/demo/prefs.old")));
}

TEST_F(FullDiskTest, AttachmentThatDoesNotFit) {
    FillDisk(OnDisk("filler"), kRoomLeft);
    EXPECT_FALSE(Run("-c -eSrc C:\\EUDORA -fldr Eudora -incl Small -aDst Q:\\Attachments"));
    EXPECT_EQ(failedStep, "attachments");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->text, core::TextId::kAttachmentDiskError);
    EXPECT_TRUE(testing_support::ReadHostFile(OnDisk("Users/demo/Mail/Eudora.sbd/Small")));
    // The partial copy is gone again.
    EXPECT_EQ(testing_support::EntriesBelow(OnDisk("Attachments")), std::vector<std::string>{});
    ExpectNothingLeftBehind();
}

}  // namespace
