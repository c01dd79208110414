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

#include "tests/app/import_checks.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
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
        EXPECT_TRUE(
            Contains(outcome.output, "Unable to create file: C:\\BOB\\Mail\\Eudora.sbd\\In"))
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

}  // namespace
