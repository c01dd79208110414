// The settings step as a batch user meets it: what goes into prefs.js, and
// a settings file that cannot be read.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/program_runner.h"
#include "tests/support/temp_drive.h"

namespace {

using testing_support::Outcome;
using testing_support::RunProgram;
using testing_support::TempDrive;

class ProgramSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { testing_support::WriteSimpleProfile(drive); }
    TempDrive drive;
};

// Values reach prefs.js as JavaScript strings that read back as they were,
// and a statement that shares a line with a replaced one stays.
TEST_F(ProgramSettingsTest, ValuesAreEscapedAndNeighbouringStatementsStay) {
    drive.Write("EUDORA/eudora.ini",
                std::string("[Settings]\r\nRealName=Jo \"JJ\" \\ Smith\x01\x7f\r\n"
                            "POPAccount=ann@pop\x1bhost\r\n"));
    drive.Write("BOB/prefs.js",
                "user_pref(\"mail.identity.username\", \"old\"); user_pref(\"keep\", 1);\r\n"
                "user_pref(\"mail.server_type\", 1);user_pref(\"also\", \"k;)\");\r\n");
    const Outcome outcome = RunProgram(drive, "--quiet -c -eSrc 'C:\\EUDORA' -iset");
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(drive.Read("BOB/prefs.js"),
              "user_pref(\"mail.identity.username\", \"Jo \\\"JJ\\\" \\\\ Smith\\x01\\x7f\"); "
              "user_pref(\"keep\", 1);\r\n"
              "user_pref(\"also\", \"k;)\");\r\n"
              "user_pref(\"network.hosts.pop_server\", \"pop\\x1bhost\");\r\n"
              "user_pref(\"mail.pop_name\", \"ann\");\r\n");
}

}  // namespace
