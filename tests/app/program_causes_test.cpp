// Failures as a batch user meets them: each names what failed and why, not
// a cause the program only guesses at.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tests/support/program_runner.h"
#include "tests/support/temp_drive.h"

namespace {

using testing_support::Outcome;
using testing_support::RunProgram;
using testing_support::TempDrive;

class ProgramCausesTest : public ::testing::Test {
  protected:
    void SetUp() override { testing_support::WriteSimpleProfile(drive); }

    void Forbid(const std::string& relative) const {
        ASSERT_EQ(chmod(drive.Host(relative).c_str(), 0), 0);
    }

    TempDrive drive;
};

// A folder that may not be searched is named with its cause, not a
// descmap.pce inside it.
TEST_F(ProgramCausesTest, AFolderThatCannotBeSearchedIsNamed) {
    drive.Write("EUDORA/IN.MBX",
                "From ???@??? Mon Jan 01 00:00:00 1996\r\nSubject: a\r\n\r\nb\r\n");
    drive.Write("EUDORA/WORK.FOL/A.MBX", "");
    std::string prefix;
    if (!testing_support::UnprivilegedPrefix(drive, prefix))
        GTEST_SKIP() << "root without setpriv cannot run the program as another user";
    Forbid("EUDORA/WORK.FOL");
    const Outcome outcome = RunProgram(drive, "-c -eSrc 'C:\\EUDORA' -fldr Eudora", prefix);
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("C:\\EUDORA\\WORK.FOL\\ ("), std::string::npos)
        << outcome.output;
    EXPECT_EQ(outcome.output.find("descmap"), std::string::npos) << outcome.output;
    EXPECT_TRUE(drive.Exists("BOB/Mail/Eudora.sbd/IN"));
}

}  // namespace
