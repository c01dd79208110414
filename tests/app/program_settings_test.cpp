// The settings step as a batch user meets it: what goes into prefs.js, and
// a settings file that cannot be read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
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

// A settings file that is there but cannot be read fails the settings step,
// which names it, and prefs.js stays as it was: a directory, a FIFO, one the
// user may not read.
TEST_F(ProgramSettingsTest, ASettingsFileThatCannotBeReadFailsTheStep) {
    enum class Form { directory, fifo, forbidden };
    const std::string prefs = "user_pref(\"mail.server_type\", 1);\r\n";
    for (const Form form : {Form::directory, Form::fifo, Form::forbidden}) {
        SCOPED_TRACE(static_cast<int>(form));
        std::filesystem::remove_all(drive.Host("EUDORA/eudora.ini"));
        drive.Write("BOB/prefs.js", prefs);
        drive.Write("EUDORA/other.ini", "[Settings]\r\nRealName=Other\r\n");
        drive.Write("EUDORA/IN.MBX", "");
        std::string prefix;
        switch (form) {
            case Form::directory:
                drive.MakeDirectory("EUDORA/eudora.ini");
                break;
            case Form::fifo:
                ASSERT_EQ(mkfifo(drive.Host("EUDORA/eudora.ini").c_str(), 0644), 0);
                break;
            case Form::forbidden:
                drive.Write("EUDORA/eudora.ini", "[Settings]\r\nRealName=Ann\r\n");
                if (!testing_support::UnprivilegedPrefix(drive, prefix))
                    GTEST_SKIP() << "the program cannot be run here as another user";
                ASSERT_EQ(chmod(drive.Host("EUDORA/eudora.ini").c_str(), 0), 0);
                break;
        }
        const Outcome outcome = RunProgram(drive, "--json -c -eSrc 'C:\\EUDORA' -iset", prefix);
        EXPECT_EQ(outcome.status, 1) << outcome.output;
        EXPECT_NE(outcome.output.find("\"failed_step\": \"settings\""), std::string::npos)
            << outcome.output;
        EXPECT_NE(outcome.output.find("C:\\\\EUDORA\\\\eudora.ini"), std::string::npos)
            << outcome.output;
        EXPECT_EQ(drive.Read("BOB/prefs.js"), prefs);
        EXPECT_FALSE(drive.Exists("BOB/prefs.old"));
    }
}

}  // namespace
