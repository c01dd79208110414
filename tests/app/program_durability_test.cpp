// What the built program leaves behind on a real file system when a target
// is shared, another run works beside it, or a run was killed: nothing is
// written through a second name of a file, nothing lands in the Eudora
// directory, and a rerun repairs what a killed run left.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/text_ids.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/app/import_checks.h"
#include "tests/support/message_texts.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using testing_support::kBigAttachmentMailbox;
using testing_support::MessageText;
using testing_support::Outcome;
using testing_support::RunProgram;
using testing_support::TempDrive;

constexpr const char* kInMessage = "From ???@??? Mon Jan 05 09:03:00 1998\r\n\r\nin\r\n";
constexpr const char* kOutMessage = "From ???@??? Mon Jan 05 09:03:00 1998\r\n\r\nout\r\n";
constexpr const char* kOldMailbox = "the old mailbox\r\n";

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class ProgramDurabilityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::InstallResources(&resources::ProgramResources());
        testing_support::WriteSimpleProfile(drive);
        drive.Write("EUDORA/In.mbx", kInMessage);
        drive.Write("EUDORA/Out.mbx", kOutMessage);
    }
    TempDrive drive;
};

// An appended target with a second name is not written through, wherever
// that name leads (a file of Eudora's, or anyone's); the other mailboxes are
// still imported, and the run ends with status 1.
TEST_F(ProgramDurabilityTest, AppendIsNeverWrittenThroughASecondLink) {
    drive.Write("EUDORA/In.toc", "not a table");
    drive.Write("ELSEWHERE/notes", kOldMailbox);
    struct Case {
        const char* name;
        const char* linkedTo;  // the target's other name
    };
    for (const Case& c :
         {Case{"a file of Eudora's", "EUDORA/In.toc"}, Case{"a file outside", "ELSEWHERE/notes"}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(drive.Host("BOB/Mail"));
        drive.Write("BOB/Mail/Eudora.sbd/Out", kOldMailbox);
        fs::create_hard_link(drive.Host(c.linkedTo), drive.Host("BOB/Mail/Eudora.sbd/In"));
        const std::string before = drive.Read(c.linkedTo);
        const testing_support::TreeDigest eudora =
            testing_support::DigestTree(drive.Host("EUDORA"));
        const Outcome outcome =
            RunProgram(drive, "-c -eSrc 'C:\\EUDORA' -fldr Eudora -mcol append");
        EXPECT_EQ(outcome.status, 1) << outcome.output;
        EXPECT_TRUE(Contains(outcome.output, MessageText(core::TextId::kUnableToCreateFile,
                                                         "C:\\BOB\\Mail\\Eudora.sbd\\In")))
            << outcome.output;
        EXPECT_EQ(drive.Read(c.linkedTo), before);
        EXPECT_EQ(testing_support::DigestTree(drive.Host("EUDORA")), eudora);
        EXPECT_TRUE(Contains(drive.Read("BOB/Mail/Eudora.sbd/Out"), "\r\nout\r\n"));
        EXPECT_TRUE(testing_support::TemporaryFilesBelow(drive.root()).empty());
    }
}

// A profile that lies in the Eudora directory gets neither mailboxes nor
// settings, and the run says why.
TEST_F(ProgramDurabilityTest, AProfileInsideTheEudoraDirectoryIsRefused) {
    drive.Write("WINDOWS/lmvd.ini",
                "[Users]\r\nBob=C:\\EUDORA\\BOB\r\n[Users Additional Info]\r\nCurrentUser=Bob\r\n");
    drive.Write("EUDORA/BOB/prefs.js", "user_pref(\"a\", 1);\r\n");
    drive.MakeDirectory("EUDORA/BOB/Mail");
    for (const char* arguments : {"-fldr Eudora", "-iset"}) {
        SCOPED_TRACE(arguments);
        const testing_support::TreeDigest eudora =
            testing_support::DigestTree(drive.Host("EUDORA"));
        const Outcome outcome =
            RunProgram(drive, std::string("-c -eSrc 'C:\\EUDORA' ") + arguments);
        EXPECT_EQ(outcome.status, 1) << outcome.output;
        EXPECT_TRUE(Contains(outcome.output, "lies in the Eudora directory")) << outcome.output;
        EXPECT_EQ(testing_support::DigestTree(drive.Host("EUDORA")), eudora);
    }
}

// What killed runs left never blocks a later one, whatever its answers: a
// skipping run sweeps the folders it looks at, and leftover copies of
// prefs.js take none of its names. A dry run removes nothing.
TEST_F(ProgramDurabilityTest, LeftoversGoWithTheNextRunOfAnyAnswer) {
    const std::string dead = ".primport-999999999-abcdefghij.tmp";
    drive.Write("BOB/Mail/Eudora.sbd/In", kOldMailbox);
    drive.Write("BOB/Mail/Eudora.sbd/Out", kOldMailbox);
    drive.Write("BOB/Mail/Eudora.sbd/" + dead, "left by a killed run");
    drive.Write("AB/Nickname.ldi", "an old book");
    drive.Write("AB/" + dead, "left by a killed run");
    drive.Write("EUDORA/nndbase.txt", "alias kim kim@h1\r\n");
    for (char c : std::string("0123456789abcdefghijklmnopqrstuvwxyz"))
        drive.Write(std::string("BOB/prefs.js") + c, "left by a killed run");
    const std::string arguments =
        "-c -eSrc 'C:\\EUDORA' -fldr Eudora -mcol skip -bDst 'C:\\AB\\' -bCol skip -iset";
    const size_t left = testing_support::TemporaryFilesBelow(drive.root()).size();
    EXPECT_EQ(left, 38u);
    const Outcome dry = RunProgram(drive, "--dry-run " + arguments);
    EXPECT_EQ(dry.status, 0) << dry.output;
    EXPECT_EQ(testing_support::TemporaryFilesBelow(drive.root()).size(), left);
    const Outcome outcome = RunProgram(drive, arguments);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_TRUE(testing_support::TemporaryFilesBelow(drive.root()).empty());
    EXPECT_EQ(drive.Read("BOB/Mail/Eudora.sbd/In"), kOldMailbox);
    EXPECT_EQ(drive.Read("AB/Nickname.ldi"), "an old book");
    EXPECT_TRUE(Contains(drive.Read("BOB/prefs.js"), "\"Ann\""));
}

// Mailboxes whose targets would meet (the same name in two encodings, a
// descmap path beside the folder it names) or take a name the suite owns
// each get a target of their own, with their own messages, run after run.
TEST_F(ProgramDurabilityTest, TargetsCannotMeet) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;    // below EUDORA: bytes
        std::vector<std::pair<std::string, std::string>> targets;  // below the folder: a line
    };
    const auto mailbox = [](const char* line) {
        return std::string("From ???@??? Mon Jan 05 09:03:00 1998\r\n\r\n") + line + "\r\n";
    };
    const Case cases[] = {
        {"found by pattern",
         {{"caf\xe9.mbx", mailbox("in 1252")},
          {"caf\xc3\xa9.mbx", mailbox("in utf-8")},
          {"X.mbx", mailbox("x")},
          {"X.snm.mbx", mailbox("x summary")},
          {"Proj.sbd.mbx", mailbox("proj box")},
          {"Proj.fol/In.mbx", mailbox("proj in")}},
         {{"caf\xc3\xa9", "in utf-8"},
          {"caf\xc3\xa9 (2)", "in 1252"},
          {"X", "x"},
          {"X.snm (2)", "x summary"},
          {"Proj.sbd (2)", "proj box"},
          {"Proj.sbd/In", "proj in"}}},
        {"a descmap path beside its folder",
         {{"descmap.pce", "b,sub\\b.mbx,S\r\nsub,sub.fol,F\r\n"},
          {"sub/b.mbx", mailbox("listed by path")},
          {"sub.fol/b.mbx", mailbox("in the folder")}},
         {{"sub.sbd/b", "listed by path"}, {"sub.sbd/b (2)", "in the folder"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(drive.Host("EUDORA"));
        fs::remove_all(drive.Host("BOB/Mail"));
        drive.MakeDirectory("BOB/Mail");
        drive.Write("EUDORA/eudora.ini", "[Settings]\r\n");
        for (const auto& [file, bytes] : c.files)
            drive.Write("EUDORA/" + file, bytes);
        for (int run = 0; run < 2; ++run) {
            const Outcome outcome =
                RunProgram(drive, "-c -eSrc 'C:\\EUDORA' -fldr Eudora -mcol replace");
            EXPECT_EQ(outcome.status, 0) << outcome.output;
            for (const auto& [target, line] : c.targets) {
                EXPECT_TRUE(
                    Contains(drive.Read("BOB/Mail/Eudora.sbd/" + target), "\r\n" + line + "\r\n"))
                    << target;
            }
        }
        EXPECT_FALSE(drive.Exists("BOB/Mail/Eudora.sbd/X.snm"));
    }
}

struct Owner {
    unsigned user;
    unsigned group;
    bool operator==(const Owner&) const = default;
};

Owner OwnerOf(const std::string& hostPath) {
    struct stat status;
    return lstat(hostPath.c_str(), &status) == 0 ? Owner{status.st_uid, status.st_gid}
                                                 : Owner{~0u, ~0u};
}

// A single address book made from nickname files that others cannot read is
// no more readable than they are.
TEST_F(ProgramDurabilityTest, APrivateAddressBookStaysPrivate) {
    drive.Write("EUDORA/nndbase.txt", "alias kim kim@h1\r\n");
    drive.Write("EUDORA/Nickname/friends.txt", "alias lee lee@h2\r\n");
    fs::permissions(drive.Host("EUDORA/Nickname/friends.txt"), static_cast<fs::perms>(0600));
    const mode_t previous = umask(022);
    const Outcome outcome = RunProgram(drive, "-c -eSrc 'C:\\EUDORA' -bDst 'C:\\AB\\all.ldi'");
    umask(previous);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    struct stat status;
    ASSERT_EQ(stat(drive.Host("AB/all.ldi").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// A run as root into another user's profile and destinations writes as that
// user: every directory and file it creates there belongs to the owner of
// the directory it is created in, and a replaced prefs.js keeps its owner.
TEST_F(ProgramDurabilityTest, RootWritesIntoAnotherUsersPlacesAsThatUser) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand files to another user";
    const Owner nobody{65534, 65534};
    drive.Write("EUDORA/nndbase.txt", "alias kim kim@h1\r\n");
    drive.Write("EUDORA/In.mbx",
                "From ???@??? Mon Jan 05 09:03:00 1998\r\n\r\n"
                "Attachment Converted: C:\\EUDORA\\attach\\a.txt\r\n");
    drive.Write("EUDORA/attach/a.txt", "attached");
    drive.MakeDirectory("AB");
    drive.MakeDirectory("ATT");
    for (const char* place : {"BOB", "BOB/Mail", "BOB/prefs.js", "AB", "ATT"})
        ASSERT_EQ(chown(drive.Host(place).c_str(), nobody.user, nobody.group), 0) << place;
    const Outcome outcome = RunProgram(
        drive, "-c -eSrc 'C:\\EUDORA' -fldr Eudora -aDst 'C:\\ATT' -bDst 'C:\\AB\\' -iset");
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    std::vector<std::string> made;
    for (const char* place : {"BOB", "AB", "ATT"}) {
        for (const std::string& entry : testing_support::EntriesBelow(drive.Host(place)))
            made.push_back(std::string(place) + "/" + entry);
    }
    EXPECT_GE(made.size(), 9u);
    for (const std::string& entry : made)
        EXPECT_EQ(OwnerOf(drive.Host(entry)), nobody) << entry;
}

// Large enough that another run, or a kill, meets the append in the middle.
constexpr uintmax_t kBigAttachmentBytes = uintmax_t{128} << 20;
constexpr const char* kAppendIn = "-c -eSrc 'C:\\EUDORA' -fldr Eudora -incl In -mcol append";

class AppendInTheMiddleTest : public ProgramDurabilityTest {
  protected:
    void SetUp() override {
        ProgramDurabilityTest::SetUp();
        drive.Write("EUDORA/In.mbx", kBigAttachmentMailbox);
        drive.Write("EUDORA/attach/big.bin", "");
        fs::resize_file(drive.Host("EUDORA/attach/big.bin"), kBigAttachmentBytes);
        drive.Write("BOB/Mail/Eudora.sbd/In", kOldMailbox);
    }
    // Starts an append of In in the background, and once its record is
    // there, runs then.
    Outcome MeetTheAppend(const std::string& then) const {
        const std::string folder = drive.Host("BOB/Mail/Eudora.sbd");
        return testing_support::RunScript(
            testing_support::ProgramCommand(drive, kAppendIn) + " >'" + drive.Host("first") +
            "' 2>&1 & pid=$!; while ! ls -A '" + folder +
            "' | grep -q '^.primport-append-' && kill -0 $pid 2>/dev/null; do sleep 0.005; "
            "done; " +
            then);
    }
    // A kill once the append has written into the mailbox: waiting a fixed
    // time is not enough on a loaded machine.
    std::string KillOnceGrown() const {
        return "while [ \"$(stat -c %s '" + drive.Host("BOB/Mail/Eudora.sbd/In") + "')\" -le " +
               std::to_string(std::string(kOldMailbox).size()) +
               " ] && kill -0 $pid 2>/dev/null; do sleep 0.005; done; kill -KILL $pid; wait $pid; "
               "echo \"exit=$?\"";
    }
    // What one clean append of In adds to the old mailbox.
    std::string OneAppend() {
        TempDrive clean;
        testing_support::WriteSimpleProfile(clean);
        clean.Write("EUDORA/In.mbx", kBigAttachmentMailbox);
        clean.Write("EUDORA/attach/big.bin", "");
        fs::resize_file(clean.Host("EUDORA/attach/big.bin"), kBigAttachmentBytes);
        clean.Write("BOB/Mail/Eudora.sbd/In", kOldMailbox);
        const Outcome outcome = RunProgram(clean, kAppendIn);
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        return clean.Read("BOB/Mail/Eudora.sbd/In");
    }
};

// Two appends at once: the second passes over the mailbox the first holds,
// does the rest and ends with status 1; the mailbox gets one whole append.
TEST_F(AppendInTheMiddleTest, ASecondRunPassesOverTheMailboxBeingAppended) {
    const std::string expected = OneAppend();
    const Outcome second = MeetTheAppend(
        testing_support::ProgramCommand(drive, "-c -eSrc 'C:\\EUDORA' -fldr Eudora -mcol append") +
        " 2>&1; status=$?; wait $pid; echo \"first=$?\"; echo \"exit=$status\"");
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_TRUE(Contains(second.output, MessageText(core::TextId::kAppendedByAnotherRun,
                                                    "C:\\BOB\\Mail\\Eudora.sbd\\In")))
        << second.output;
    EXPECT_TRUE(Contains(second.output, "first=0")) << second.output << drive.Read("first");
    EXPECT_EQ(drive.Read("BOB/Mail/Eudora.sbd/In"), expected);
    EXPECT_TRUE(Contains(drive.Read("BOB/Mail/Eudora.sbd/Out"), "\r\nout\r\n"));
    EXPECT_TRUE(testing_support::TemporaryFilesBelow(drive.root()).empty());
}

// A run killed in the middle of an append leaves its record; the next run
// cuts the mailbox back, says so, and appends it once, whole. A dry run
// touches neither.
TEST_F(AppendInTheMiddleTest, AKilledAppendIsUndoneByTheNextRun) {
    const std::string expected = OneAppend();
    const Outcome killed = MeetTheAppend(KillOnceGrown());
    EXPECT_EQ(killed.status, 137) << killed.output;
    ASSERT_GT(drive.Read("BOB/Mail/Eudora.sbd/In").size(), std::string(kOldMailbox).size());
    const Outcome dry = RunProgram(drive, std::string("--dry-run ") + kAppendIn);
    EXPECT_EQ(dry.status, 0) << dry.output;
    EXPECT_EQ(testing_support::TemporaryFilesBelow(drive.root()).size(), 1u);

    const Outcome rerun = RunProgram(drive, kAppendIn);
    EXPECT_EQ(rerun.status, 0) << rerun.output;
    EXPECT_TRUE(Contains(rerun.output, MessageText(core::TextId::kInterruptedAppendUndone,
                                                   "C:\\BOB\\Mail\\Eudora.sbd\\In")))
        << rerun.output;
    EXPECT_EQ(drive.Read("BOB/Mail/Eudora.sbd/In"), expected);
    EXPECT_TRUE(testing_support::TemporaryFilesBelow(drive.root()).empty());
}

// When the mailbox changed after the kill, the next run leaves it and the
// record as they are, names both, and fails that mailbox.
TEST_F(AppendInTheMiddleTest, AChangedMailboxKeepsItsRecord) {
    const Outcome killed = MeetTheAppend(KillOnceGrown());
    EXPECT_EQ(killed.status, 137) << killed.output;
    fs::resize_file(drive.Host("BOB/Mail/Eudora.sbd/In"), 5);
    const Outcome rerun = RunProgram(drive, "-c -eSrc 'C:\\EUDORA' -fldr Eudora -mcol append");
    EXPECT_EQ(rerun.status, 1) << rerun.output;
    EXPECT_TRUE(
        Contains(rerun.output,
                 "C:\\BOB\\Mail\\Eudora.sbd\\In, C:\\BOB\\Mail\\Eudora.sbd\\.primport-append-"))
        << rerun.output;
    EXPECT_EQ(drive.Read("BOB/Mail/Eudora.sbd/In"), "the o");
    EXPECT_EQ(testing_support::TemporaryFilesBelow(drive.root()).size(), 1u);
    EXPECT_TRUE(Contains(drive.Read("BOB/Mail/Eudora.sbd/Out"), "\r\nout\r\n"));
}

}  // namespace
