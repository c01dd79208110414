// The program keeps the user's data safe when the world around it misbehaves:
// signals of a closed terminal, a standard error nobody reads, a temporary
// directory full of other people's files, another user's suite, private
// preferences.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/text_ids.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/app/import_checks.h"
#include "tests/support/lock_holder.h"
#include "tests/support/message_texts.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using testing_support::kBigAttachmentMailbox;
using testing_support::MessageText;
using testing_support::Outcome;
using testing_support::ProgramCommand;
using testing_support::ProgramScript;
using testing_support::RunProgram;
using testing_support::RunScript;
using testing_support::TempDrive;

constexpr const char* kMailboxAndAttachments =
    "-c -eSrc 'C:\\EUDORA' -fldr Eudora -aDst 'C:\\ATT' -iset";

constexpr uintmax_t kBigAttachmentBytes = uintmax_t{512} << 20;

unsigned PermissionsOf(const std::string& hostPath) {
    struct stat status;
    return stat(hostPath.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// A host path as a path on Z:, the host's root.
std::string AsHostDrivePath(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}

class ProgramSafetyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::InstallResources(&resources::ProgramResources());
        testing_support::WriteSimpleProfile(drive);
        drive.Write("EUDORA/In.mbx", kBigAttachmentMailbox);
        drive.Write("EUDORA/attach/big.bin", "");
        fs::resize_file(drive.Host("EUDORA/attach/big.bin"), kBigAttachmentBytes);
        drive.MakeDirectory("TMP");
    }
    // The program with TMPDIR inside the drive.
    std::string Program(const std::string& arguments) const {
        return "TMPDIR='" + drive.Host("TMP") + "' " + ProgramCommand(drive, arguments);
    }
    TempDrive drive;
};

// Every signal that ends a terminal session stops the import between two
// slices, with its temporary files gone; the attachment list, while it
// existed, was private.
TEST_F(ProgramSafetyTest, StoppingSignalsCleanUp) {
    struct Case {
        const char* signal;
        int status;  // 128 and the signal's number
    };
    for (const Case& c :
         {Case{"HUP", 129}, Case{"INT", 130}, Case{"QUIT", 131}, Case{"TERM", 143}}) {
        SCOPED_TRACE(c.signal);
        const std::string temporary = drive.Host("TMP");
        const Outcome outcome = RunScript(
            Program(kMailboxAndAttachments) + " 2>&1 & pid=$!; " + "while [ -z \"$(ls -A '" +
            temporary + "')\" ] && kill -0 $pid 2>/dev/null; " +
            "do sleep 0.01; done; stat -c 'mode=%a' '" + temporary + "'/*; kill -" + c.signal +
            " $pid; wait $pid; echo \"exit=$?\"");
        EXPECT_EQ(outcome.status, c.status) << outcome.output;
        EXPECT_NE(outcome.output.find("mode=600"), std::string::npos) << outcome.output;
        EXPECT_NE(outcome.output.find("cancelled at the mailboxes step"), std::string::npos)
            << outcome.output;
        EXPECT_TRUE(drive.List("TMP").empty());
        EXPECT_TRUE(testing_support::TemporaryFilesBelow(drive.root()).empty());
        EXPECT_FALSE(drive.Exists("BOB/prefs.old"));
    }
}

// A signal during the settings step ends the run with its status while
// prefs.js is still being copied: prefs.js stays as it was, and its copy goes.
TEST_F(ProgramSafetyTest, ASignalDuringTheSettingsStepLeavesPrefsAsTheyWere) {
    constexpr uintmax_t kBigPrefs = uintmax_t{512} << 20;
    fs::resize_file(drive.Host("BOB/prefs.js"), kBigPrefs);
    const std::string profile = drive.Host("BOB");
    const Outcome outcome =
        RunScript(Program("-c -eSrc 'C:\\EUDORA' -iset") + " 2>&1 & pid=$!; " + "while ! ls '" +
                  profile + "' | grep -q '^prefs\\.js.$' && kill -0 $pid 2>/dev/null; " +
                  "do sleep 0.01; done; kill -TERM $pid; wait $pid; echo \"exit=$?\"");
    EXPECT_EQ(outcome.status, 143) << outcome.output;
    EXPECT_NE(outcome.output.find("cancelled at the settings step"), std::string::npos)
        << outcome.output;
    EXPECT_EQ(fs::file_size(drive.Host("BOB/prefs.js")), kBigPrefs);
    EXPECT_EQ(drive.List("BOB"), (std::vector<std::string>{"Mail", "prefs.js"}));
}

// An interrupted mailbox leaves its target as it was, replaced or appended
// to: never a half mailbox under its real name.
TEST_F(ProgramSafetyTest, InterruptedTargetKeepsItsOldBytes) {
    const std::string temporary = drive.Host("TMP");
    for (const char* answer : {"replace", "append"}) {
        SCOPED_TRACE(answer);
        drive.Write("BOB/Mail/Eudora.sbd/In", "the old mailbox\r\n");
        const Outcome outcome = RunScript(
            Program(kMailboxAndAttachments + std::string(" -mcol ") + answer) + " 2>&1 & pid=$!; " +
            "while [ -z \"$(ls -A '" + temporary + "')\" ] && kill -0 $pid 2>/dev/null; " +
            "do sleep 0.01; done; sleep 0.2; kill -TERM $pid; wait $pid; echo \"exit=$?\"");
        EXPECT_EQ(outcome.status, 143) << outcome.output;
        EXPECT_EQ(drive.Read("BOB/Mail/Eudora.sbd/In"), "the old mailbox\r\n");
        EXPECT_EQ(drive.List("BOB/Mail/Eudora.sbd"), std::vector<std::string>{"In"});
    }
}

// With four workers converting at once, a stopping signal stops every one
// of them: no temporary file stays, and each target is as it was (replaced
// or appended to) or was never made.
TEST_F(ProgramSafetyTest, ASignalStopsEveryWorker) {
    for (const char* name : {"A", "B", "C"})
        drive.Write(std::string("EUDORA/") + name + ".mbx", kBigAttachmentMailbox);
    const std::string temporary = drive.Host("TMP");
    for (const char* signal : {"INT", "TERM"}) {
        SCOPED_TRACE(signal);
        fs::remove_all(drive.Host("BOB/Mail"));
        drive.Write("BOB/Mail/Eudora.sbd/A", "the old mailbox\r\n");
        drive.Write("BOB/Mail/Eudora.sbd/In", "the old mailbox\r\n");
        const Outcome outcome =
            RunScript("TMPDIR='" + temporary + "' " +
                      ProgramCommand(drive, std::string("--jobs 4 ") + kMailboxAndAttachments +
                                                " -mcol append") +
                      " 2>&1 & pid=$!; while [ -z \"$(ls -A '" + temporary +
                      "')\" ] && kill -0 $pid 2>/dev/null; do sleep 0.01; done; sleep 0.2; kill -" +
                      signal + " $pid; wait $pid; echo \"exit=$?\"");
        EXPECT_EQ(outcome.status, signal == std::string("INT") ? 130 : 143) << outcome.output;
        EXPECT_TRUE(testing_support::TemporaryFilesBelow(drive.root()).empty());
        EXPECT_TRUE(drive.List("TMP").empty());
        EXPECT_EQ(drive.Read("BOB/Mail/Eudora.sbd/A"), "the old mailbox\r\n");
        EXPECT_EQ(drive.Read("BOB/Mail/Eudora.sbd/In"), "the old mailbox\r\n");
        EXPECT_EQ(drive.List("BOB/Mail/Eudora.sbd"), (std::vector<std::string>{"A", "In"}));
    }
}

// Where the system gives the program no thread (nobody may have no more
// processes), --jobs 4 converts one mailbox after another and writes what
// one job writes.
TEST_F(ProgramSafetyTest, WithoutThreadsTheMailboxesGoOneAfterAnother) {
    drive.Write("EUDORA/In.mbx", "From ann Jan 1 09:00 1998\r\nSubject: in\r\n\r\nin\r\n");
    for (const char* name : {"A", "B", "C"})
        drive.Write(std::string("EUDORA/") + name + ".mbx",
                    std::string("From bob Jan 2 09:00 1998\r\nSubject: ") + name + "\r\n\r\nx\r\n");
    std::string prefix;
    if (geteuid() != 0 || !testing_support::UnprivilegedPrefix(drive, prefix))
        GTEST_SKIP() << "needs root and setpriv to limit another user's processes";
    const std::string import = "-c -eSrc 'C:\\EUDORA' -fldr Eudora";
    const Outcome one = RunProgram(drive, "--jobs 1 " + import, prefix);
    ASSERT_EQ(one.status, 0) << one.output;
    const testing_support::TreeDigest written = testing_support::DigestTree(drive.Host("BOB/Mail"));
    for (const char* made : {"BOB/Mail/Eudora", "BOB/Mail/Eudora.sbd"})
        fs::remove_all(drive.Host(made));
    // As many processes as nobody has now, and the program: no room for a thread.
    // The leak checker of a sanitizer build needs a thread of its own at exit.
    const Outcome limited = RunProgram(drive, "--jobs 4 " + import,
                                       "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" "
                                       "prlimit --nproc=$(($(ps -U nobody -o pid= | wc -l) + 1)) " +
                                           prefix);
    if (limited.output.find("failed to execute") != std::string::npos)
        GTEST_SKIP() << "another process of nobody started meanwhile: " << limited.output;
    EXPECT_EQ(limited.status, 0) << limited.output;
    EXPECT_EQ(testing_support::DigestTree(drive.Host("BOB/Mail")), written);
}

// Temporary files that a killed run left go with the next run, but only
// those nobody holds locked: a run at the same time keeps its own, whatever
// its process id says (another machine's, or another pid namespace's), and a
// dead run's goes even when its id now names a live process.
TEST_F(ProgramSafetyTest, StaleTemporaryFilesGoOnceNobodyHoldsThem) {
    fs::resize_file(drive.Host("EUDORA/attach/big.bin"), 10);
    const std::string dead = ".primport-999999999-abcdefghij.tmp";
    const std::string reused = ".primport-" + std::to_string(getpid()) + "-abcdefghij.tmp";
    const std::string live = ".primport-999999999-klmnopqrst.tmp";
    const std::string liveList = "TMP/primport-attachments-999999999-klmnopqrst.lst";
    const std::string deadList =
        "TMP/primport-attachments-" + std::to_string(getpid()) + "-abcdefghij.lst";
    std::vector<std::unique_ptr<testing_support::LockHolder>> writers;
    for (const std::string folder : {"BOB/Mail/Eudora.sbd/", "ATT/", ""}) {
        const std::string held = folder.empty() ? liveList : folder + live;
        drive.Write(held, "a run at work");
        writers.push_back(std::make_unique<testing_support::LockHolder>(drive.Host(held)));
        ASSERT_TRUE(writers.back()->holding());
        if (folder.empty())
            continue;
        drive.Write(folder + dead, "left by a killed run");
        drive.Write(folder + reused, "left by a killed run");
    }
    drive.Write(deadList, "left by a killed run");
    Outcome outcome = RunScript(Program(kMailboxAndAttachments) + " 2>&1; echo \"exit=$?\"");
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(drive.List("BOB/Mail/Eudora.sbd"), (std::vector<std::string>{live, "In"}));
    EXPECT_EQ(drive.List("ATT"), (std::vector<std::string>{live, "big.bin"}));
    EXPECT_EQ(drive.List("TMP"), std::vector<std::string>{fs::path(liveList).filename()});

    // Once their writers are gone, they go too; a dry run removes nothing.
    writers.clear();
    outcome = RunScript(Program("--dry-run " + std::string(kMailboxAndAttachments)) +
                        " 2>&1; echo \"exit=$?\"");
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(drive.List("BOB/Mail/Eudora.sbd"), (std::vector<std::string>{live, "In"}));
    EXPECT_EQ(drive.List("ATT"), (std::vector<std::string>{live, "big.bin"}));
    EXPECT_EQ(drive.List("TMP"), std::vector<std::string>{fs::path(liveList).filename()});
    outcome = RunScript(Program(kMailboxAndAttachments + std::string(" -mcol replace")) +
                        " 2>&1; echo \"exit=$?\"");
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(drive.List("BOB/Mail/Eudora.sbd"), std::vector<std::string>{"In"});
    EXPECT_EQ(drive.List("ATT"), std::vector<std::string>{"big.bin"});
    EXPECT_TRUE(drive.List("TMP").empty());
}

// Eudora's files are only read: a destination inside the Eudora directory,
// or a target that is (a link to) one of its files, is refused before
// anything is written.
TEST_F(ProgramSafetyTest, EudorasFilesAreNeverWritten) {
    fs::resize_file(drive.Host("EUDORA/attach/big.bin"), 10);
    drive.Write("EUDORA/In.mbx", "From ???@??? Mon Jan 05 09:03:00 1998\r\n\r\nin\r\n");
    drive.Write("EUDORA/Out.mbx", "From ???@??? Mon Jan 05 09:03:00 1998\r\n\r\nout\r\n");
    struct Case {
        const char* name;
        const char* arguments;
        const char* link;    // made below the drive before the run, to the Eudora directory
        const char* target;  // what it points to, below the Eudora directory
    };
    const Case cases[] = {
        {"mailbox target links to a mailbox", "-fldr Eudora", "BOB/Mail/Eudora.sbd/Out", "Out.mbx"},
        {"the same, appended", "-fldr Eudora -mcol append", "BOB/Mail/Eudora.sbd/Out", "Out.mbx"},
        {"mail folder links to the Eudora directory", "-fldr Eudora", "BOB/Mail/Eudora.sbd", ""},
        {"address book onto a mailbox", "-bDst 'C:\\EUDORA\\In.mbx'", "", ""},
        {"address book onto an attachment", "-bDst 'C:\\EUDORA\\attach\\big.bin'", "", ""},
        {"attachments into the Eudora directory", "-fldr Eudora -aDst 'C:\\EUDORA\\attach'", "",
         ""},
    };
    const testing_support::TreeDigest before = testing_support::DigestTree(drive.Host("EUDORA"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(drive.Host("BOB/Mail"));
        drive.MakeDirectory("BOB/Mail");
        if (*c.link != '\0') {
            fs::create_directories(fs::path(drive.Host(c.link)).parent_path());
            fs::create_symlink(drive.Host(std::string("EUDORA/") + c.target), drive.Host(c.link));
        }
        const Outcome outcome =
            RunProgram(drive, std::string("-c -eSrc 'C:\\EUDORA' ") + c.arguments);
        EXPECT_EQ(outcome.status, 1) << outcome.output;
        EXPECT_EQ(testing_support::DigestTree(drive.Host("EUDORA")), before);
        EXPECT_TRUE(testing_support::TemporaryFilesBelow(drive.root()).empty());
    }
}

// One mailbox file that cannot be read does not stop an unattended run: it
// is reported, the rest is imported (mailboxes, address books, settings),
// and the run ends with status 1.
TEST_F(ProgramSafetyTest, OneBadFileDoesNotStopTheRun) {
    drive.Write("EUDORA/descmap.pce",
                "In,In.mbx,S\r\nDir,Dir.mbx,S\r\nPipe,Pipe.mbx,S\r\nZero,Zero.mbx,S\r\n"
                "Out,Out.mbx,S\r\n");
    drive.Write("EUDORA/In.mbx", "From ???@??? Mon Jan 05 09:03:00 1998\r\n\r\nin\r\n");
    drive.Write("EUDORA/Out.mbx", "From ???@??? Mon Jan 05 09:03:00 1998\r\n\r\nout\r\n");
    drive.MakeDirectory("EUDORA/Dir.mbx");
    ASSERT_EQ(mkfifo(drive.Host("EUDORA/Pipe.mbx").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", drive.Host("EUDORA/Zero.mbx"));
    drive.Write("EUDORA/nndbase.txt", "alias kim kim@h1\r\n");
    const Outcome outcome =
        RunProgram(drive, "-c -eSrc 'C:\\EUDORA' -fldr Eudora -bDst 'C:\\AB\\' -iset");
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    for (const char* bad : {"Dir.mbx", "Pipe.mbx", "Zero.mbx"}) {
        EXPECT_NE(outcome.output.find(MessageText(core::TextId::kUnableToOpenFile,
                                                  std::string("C:\\EUDORA\\") + bad)),
                  std::string::npos)
            << outcome.output;
    }
    EXPECT_NE(outcome.output.find("3 mailbox(es) could not be read or written"), std::string::npos)
        << outcome.output;
    EXPECT_EQ(drive.List("BOB/Mail/Eudora.sbd"), (std::vector<std::string>{"In", "Out"}));
    EXPECT_TRUE(drive.Exists("AB/Nickname.ldi"));
    EXPECT_NE(drive.Read("BOB/prefs.js").find("\"Ann\""), std::string::npos);
}

// An attachment that exists but cannot be read when its line is met gets
// the note a missing file gets and its own message; the run does the rest
// (other attachments, address books, settings) and ends with status 1. Once
// the file is readable, the next run attaches it.
TEST_F(ProgramSafetyTest, UnreadableAttachmentIsNotedAndTheRunGoesOn) {
    drive.Write("EUDORA/In.mbx",
                "From ???@??? Mon Jan 05 09:03:00 1998\r\n"
                "Mime-Version: 1.0\r\n"
                "Content-Type: multipart/mixed; boundary=\"XYZ\"\r\n"
                "\r\n"
                "Attachment Converted: C:\\EUDORA\\attach\\dir.txt\r\n"
                "Attachment Converted: C:\\EUDORA\\attach\\pipe.txt\r\n"
                "Attachment Converted: C:\\EUDORA\\attach\\link.txt\r\n"
                "Attachment Converted: C:\\EUDORA\\attach\\good.txt\r\n");
    fs::remove(drive.Host("EUDORA/attach/big.bin"));
    drive.Write("EUDORA/attach/good.txt", "good");
    drive.MakeDirectory("EUDORA/attach/dir.txt");
    ASSERT_EQ(mkfifo(drive.Host("EUDORA/attach/pipe.txt").c_str(), 0600), 0);
    fs::create_directory_symlink(drive.Host("EUDORA/attach/dir.txt"),
                                 drive.Host("EUDORA/attach/link.txt"));
    drive.Write("EUDORA/nndbase.txt", "alias kim kim@h1\r\n");
    const std::string arguments =
        "-c -eSrc 'C:\\EUDORA' -fldr Eudora -aDst 'C:\\ATT' -bDst 'C:\\AB\\' -iset";
    const Outcome outcome = RunProgram(drive, arguments);
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    const std::string mailbox = drive.Read("BOB/Mail/Eudora.sbd/In");
    for (const char* bad : {"dir.txt", "pipe.txt", "link.txt"}) {
        const std::string path = std::string("C:\\EUDORA\\attach\\") + bad;
        EXPECT_NE(outcome.output.find(MessageText(core::TextId::kUnableToOpenFile, path)),
                  std::string::npos)
            << outcome.output;
        EXPECT_NE(mailbox.find("Original Eudora Attachment File NOT Found: " + path),
                  std::string::npos)
            << mailbox;
    }
    EXPECT_NE(outcome.output.find("3 attachment file(s) could not be read"), std::string::npos)
        << outcome.output;
    EXPECT_NE(mailbox.find("name=\"good.txt\""), std::string::npos) << mailbox;
    EXPECT_EQ(drive.List("ATT"), std::vector<std::string>{"good.txt"});
    EXPECT_TRUE(drive.Exists("AB/Nickname.ldi"));
    EXPECT_NE(drive.Read("BOB/prefs.js").find("\"Ann\""), std::string::npos);

    fs::remove(drive.Host("EUDORA/attach/pipe.txt"));
    fs::remove(drive.Host("EUDORA/attach/link.txt"));
    fs::remove(drive.Host("EUDORA/attach/dir.txt"));
    drive.Write("EUDORA/attach/dir.txt", "now a file");
    const Outcome rerun = RunProgram(drive, arguments + " -mcol replace -bCol replace");
    EXPECT_EQ(rerun.status, 0) << rerun.output;
    EXPECT_NE(drive.Read("BOB/Mail/Eudora.sbd/In").find("name=\"dir.txt\""), std::string::npos);
    EXPECT_EQ(drive.Read("ATT/dir.txt"), "now a file");
}

// A reader of standard error that has gone away loses the messages, not the
// clean-up: the run still ends with status 1 and its list file removed.
TEST_F(ProgramSafetyTest, StandardErrorWithoutReader) {
    drive.Write("BOB/Mail/Eudora.sbd", "a file where the folder should be");
    const Outcome outcome =
        RunScript("{ sleep 0.3; " + Program(kMailboxAndAttachments) +
                  " 2>&1 >/dev/null; echo \"exit=$?\" >'" + drive.Host("status") +
                  "'; } | true; cat '" + drive.Host("status") + "'");
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_TRUE(drive.List("TMP").empty());
}

// Names nobody else can have made: a temporary directory full of files named
// as the list files of other runs does not stop this one.
TEST_F(ProgramSafetyTest, PremadeTemporaryNamesDoNotMatter) {
    fs::resize_file(drive.Host("EUDORA/attach/big.bin"), 100);
    for (int n = 0; n < 1000; ++n) {
        drive.Write("TMP/primport-attachments-" + std::to_string(n) + ".lst", "");
    }
    const Outcome outcome = RunScript(Program(kMailboxAndAttachments) + " 2>&1; echo \"exit=$?\"");
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(drive.List("TMP").size(), 1000u);
    EXPECT_EQ(drive.Read("ATT/big.bin").size(), 100u);
}

// The new prefs.js is exactly as readable as the one it replaces.
TEST_F(ProgramSafetyTest, PreferencesKeepTheirPermissions) {
    for (unsigned mode : {0600u, 0640u, 0644u}) {
        SCOPED_TRACE(mode);
        fs::permissions(drive.Host("BOB/prefs.js"), static_cast<fs::perms>(mode));
        const Outcome outcome = RunProgram(drive, "-c -eSrc 'C:\\EUDORA' -iset");
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        EXPECT_EQ(PermissionsOf(drive.Host("BOB/prefs.js")), mode);
    }
}

// Attachment lines come from received mail: only files of the Eudora
// directory and of the old machine's drives are attached and copied, never
// one of the host's own (Z:) and never through a link that leads out.
TEST_F(ProgramSafetyTest, AttachmentsStayWithinReach) {
    TempDrive outside('D');  // a directory on no drive of the program's map
    outside.Write("EUDORA/In.mbx",
                  "From ???@??? Mon Jan 05 09:03:00 1998\r\n"
                  "Mime-Version: 1.0\r\n"
                  "Content-Type: multipart/mixed; boundary=\"XYZ\"\r\n"
                  "\r\n"
                  "Attachment Converted: Z:\\etc\\passwd\r\n"
                  "Attachment Converted: C:\\..\\..\\..\\etc\\passwd\r\n"
                  "Attachment Converted: " +
                      AsHostDrivePath(outside.Host("EUDORA/attach/escape.txt")) +
                      "\r\n"
                      "Attachment Converted: " +
                      AsHostDrivePath(outside.Host("EUDORA/attach/own.txt")) +
                      "\r\n"
                      "Attachment Converted: C:\\OLDPC\\letter.txt\r\n"
                      "Attachment Converted: C:\\OLDPC\\link.txt\r\n");
    outside.Write("EUDORA/attach/own.txt", "own");
    fs::create_symlink("/etc/passwd", outside.Host("EUDORA/attach/escape.txt"));
    drive.Write("OLDPC/letter.txt", "letter");
    fs::create_symlink("/etc/passwd", drive.Host("OLDPC/link.txt"));
    const Outcome outcome =
        RunProgram(drive, "-c -eSrc '" + outside.Host("EUDORA") + "' -fldr Eudora -aDst 'C:\\ATT'");
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    const std::string mailbox = drive.Read("BOB/Mail/Eudora.sbd/In");
    const std::string refusedPaths[] = {"Z:\\etc\\passwd", "C:\\..\\..\\..\\etc\\passwd",
                                        AsHostDrivePath(outside.Host("EUDORA/attach/escape.txt")),
                                        "C:\\OLDPC\\link.txt"};
    for (const std::string& refused : refusedPaths) {
        EXPECT_NE(mailbox.find("NOT Found: " + refused), std::string::npos) << refused << "\n"
                                                                            << mailbox;
    }
    EXPECT_NE(mailbox.find("filename=\"own.txt\""), std::string::npos) << mailbox;
    EXPECT_NE(mailbox.find("filename=\"letter.txt\""), std::string::npos) << mailbox;
    EXPECT_EQ(drive.List("ATT"), (std::vector<std::string>{"letter.txt", "own.txt"}));
}

// A drive that is the host's root under another spelling, or through a
// link, is as far out of reach as Z:.
TEST_F(ProgramSafetyTest, EverySpellingOfTheHostRootIsOutOfReach) {
    TempDrive outside('D');  // a directory on no drive of the program's map
    outside.Write("secret.txt", "secret");
    fs::create_symlink("/", drive.Host("root-link"));
    const std::string onEachRoot = AsHostDrivePath(outside.Host("secret.txt")).substr(1);
    const std::string refused[] = {"R" + onEachRoot, "S" + onEachRoot, "T" + onEachRoot};
    std::string mailbox =
        "From ???@??? Mon Jan 05 09:03:00 1998\r\n"
        "Mime-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"XYZ\"\r\n"
        "\r\n";
    for (const std::string& path : refused)
        mailbox += "Attachment Converted: " + path + "\r\n";
    drive.Write("EUDORA/In.mbx", mailbox);
    const std::string drives = "C=" + drive.root() + ";R=/.;S=//;T=" + drive.Host("root-link");
    const Outcome outcome =
        RunScript("PRIMPORT_DRIVES='" + drives + "' PRIMPORT_WINDIR='C:\\WINDOWS' '" +
                  testing_support::ProgramPath() +
                  "' -c -eSrc 'C:\\EUDORA' -fldr Eudora -aDst 'C:\\ATT' 2>&1; echo \"exit=$?\"");
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    const std::string converted = drive.Read("BOB/Mail/Eudora.sbd/In");
    for (const std::string& path : refused) {
        EXPECT_NE(converted.find("NOT Found: " + path), std::string::npos) << path << "\n"
                                                                           << converted;
    }
    EXPECT_EQ(converted.find("name=\"secret.txt\""), std::string::npos) << converted;
    EXPECT_FALSE(drive.Exists("ATT/secret.txt"));
}

// An "Embedded Content:" name is a file of the Embedded folder, never a
// path nor a link that leads out: one that leads anywhere else embeds
// nothing and its line stays.
TEST_F(ProgramSafetyTest, EmbeddedImagesComeOnlyFromTheEmbeddedFolder) {
    drive.Write("EUDORA/Embedded/photo.gif", "GIF89a photo");
    drive.Write("EUDORA/Embedded/sub/inner.gif", "GIF89a inner");
    fs::create_symlink(drive.Host("BOB/prefs.js"), drive.Host("EUDORA/Embedded/link.gif"));
    const std::string refused[] = {
        "..\\..\\BOB\\prefs.js", "..",       ".", "C:\\BOB\\prefs.js", "sub/inner.gif",
        "sub\\inner.gif",        "link.gif",
    };
    std::string mailbox =
        "From ann Mon Jan 05 09:03:00 1998\r\nDate: x\r\n"
        "Content-Type: multipart/related; boundary=\"B\"\r\n\r\n"
        "<x-html>\r\n<img src=\"cid:p\">\r\n</x-html>\r\n";
    for (const std::string& name : refused)
        mailbox += "Embedded Content: " + name + ": 00000001,586425e8,00000000,00000000\r\n";
    mailbox += "Embedded Content: photo.gif: 00000001,586425e8,00000000,00000000\r\n";
    drive.Write("EUDORA/In.mbx", mailbox);
    const Outcome outcome = RunProgram(drive, "--modern -c -eSrc 'C:\\EUDORA' -fldr Eudora");
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    const std::string converted = drive.Read("BOB/Mail/Eudora.sbd/In");
    for (const std::string& name : refused) {
        EXPECT_NE(converted.find("\nEmbedded Content: " + name + ": "), std::string::npos)
            << name << "\n"
            << converted;
    }
    EXPECT_NE(converted.find("filename=\"photo.gif\""), std::string::npos) << converted;
    EXPECT_EQ(converted.find("Content-Disposition: inline"),
              converted.rfind("Content-Disposition: inline"))
        << converted;
}

// Attachment names go into the part headers as quoted strings, and with
// --modern an 8-bit name in the form of RFC 2231.
TEST_F(ProgramSafetyTest, AttachmentNamesAreWellFormedParameters) {
    drive.Write("EUDORA/attach/say \"hi\".txt", "quoted");
    drive.Write("EUDORA/attach/caf\xC3\xA9.txt", "accented");
    drive.Write("EUDORA/In.mbx",
                "From ann Mon Jan 05 09:03:00 1998\r\n"
                "Mime-Version: 1.0\r\n"
                "Content-Type: multipart/mixed; boundary=\"XYZ\"\r\n\r\n"
                "Attachment Converted: C:\\EUDORA\\attach\\say \"hi\".txt\r\n"
                "Attachment Converted: C:\\EUDORA\\attach\\caf\xC3\xA9.txt\r\n");
    struct Case {
        const char* option;
        std::string accented;  // the filename parameter of caf\xC3\xA9.txt
    };
    for (const Case& c : {Case{"", "filename=\"caf\xC3\xA9.txt\""},
                          Case{"--modern ", "filename*=utf-8''caf%C3%A9.txt"}}) {
        SCOPED_TRACE(c.option);
        const Outcome outcome =
            RunProgram(drive, c.option + std::string("-c -eSrc 'C:\\EUDORA' -fldr Eudora"));
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        const std::string converted = drive.Read("BOB/Mail/Eudora.sbd/In");
        EXPECT_NE(converted.find("filename=\"say \\\"hi\\\".txt\""), std::string::npos)
            << converted;
        EXPECT_NE(converted.find(c.accented), std::string::npos) << converted;
    }
}

// Attachments of the same name from different folders each keep their
// copy; one file named twice is copied once; a rerun lands on the same names.
TEST_F(ProgramSafetyTest, AttachmentCopiesGetFreeNames) {
    drive.Write("EUDORA/In.mbx",
                "From ???@??? Mon Jan 05 09:03:00 1998\r\n\r\n"
                "Attachment Converted: C:\\EUDORA\\attach\\report.txt\r\n"
                "Attachment Converted: C:\\EUDORA\\OLD\\report.txt\r\n"
                "Attachment Converted: C:\\eudora\\ATTACH\\Report.TXT\r\n"
                "Attachment Converted: C:\\EUDORA\\NEW\\REPORT.TXT\r\n"
                "Attachment Converted: C:\\EUDORA\\NEW\\notes\r\n"
                "Attachment Converted: C:\\EUDORA\\OLD\\notes\r\n");
    drive.Write("EUDORA/attach/report.txt", "one");
    drive.Write("EUDORA/OLD/report.txt", "two");
    drive.Write("EUDORA/NEW/REPORT.TXT", "three");
    drive.Write("EUDORA/NEW/notes", "four");
    drive.Write("EUDORA/OLD/notes", "five");
    const std::vector<std::string> expected = {"REPORT(2).TXT", "notes", "notes(1)",
                                               "report(1).txt", "report.txt"};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const Outcome outcome =
            RunProgram(drive, "-c -eSrc 'C:\\EUDORA' -fldr Eudora -aDst 'C:\\ATT'");
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        EXPECT_EQ(drive.List("ATT"), expected);
        EXPECT_EQ(drive.Read("ATT/report.txt"), "one");
        EXPECT_EQ(drive.Read("ATT/report(1).txt"), "two");
        EXPECT_EQ(drive.Read("ATT/REPORT(2).TXT"), "three");
        EXPECT_EQ(drive.Read("ATT/notes"), "four");
        EXPECT_EQ(drive.Read("ATT/notes(1)"), "five");
    }
}

// Another user's suite has another profile: it does not make this run wait.
// In a process namespace of its own, no other test's suite is seen either.
TEST_F(ProgramSafetyTest, AnotherUsersSuiteIsNotWaitedFor) {
    if (geteuid() != 0 || std::system("command -v setpriv >/dev/null") != 0 ||
        !testing_support::CanRunAlone()) {
        GTEST_SKIP() << "needs root, setpriv and unshare to start a process of another user";
    }
    const Outcome outcome = testing_support::RunScriptAlone(
        drive, ProgramScript(drive, "-c -eSrc 'C:\\EUDORA' -iset",
                             "setpriv --reuid=65534 --regid=65534 --clear-groups bash -c "
                             "'exec -a lumivard.exe sleep 3' >/dev/null 2>&1 & sleep 0.3; "));
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(outcome.output.find("Quillpost is active"), std::string::npos) << outcome.output;
    EXPECT_NE(drive.Read("BOB/prefs.js").find("\"Ann\""), std::string::npos);
}

}  // namespace
