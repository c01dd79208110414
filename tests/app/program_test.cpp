// The program as a batch user runs it: exit statuses, the failure line, the
// conventions of --help and --version, and the wait for a running suite.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/suite_detection.h"
#include "tests/support/temp_drive.h"

namespace {

using testing_support::TempDrive;

struct Outcome {
    int status = -1;
    std::string output;  // standard output and standard error together
};

// Runs the built program through the shell with the drive map of drive.
Outcome RunProgram(const TempDrive& drive, const std::string& arguments,
                   const std::string& before = "") {
    std::string command = before + "PRIMPORT_DRIVES='C=" + drive.root() +
                          "' PRIMPORT_WINDIR='C:\\WINDOWS' '" PRIMPORT_BINARY_DIR
                          "/postrider-import' " +
                          arguments + " 2>&1; echo \"exit=$?\"";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return outcome;
    std::array<char, 4096> chunk;
    size_t count;
    while ((count = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        outcome.output.append(chunk.data(), count);
    }
    pclose(pipe);
    size_t mark = outcome.output.rfind("exit=");
    if (mark != std::string::npos) {
        outcome.status = std::atoi(outcome.output.c_str() + mark + 5);
        outcome.output.erase(mark);
    }
    return outcome;
}

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        drive.Write("WINDOWS/lmvd.ini",
                    "[Users]\r\nBob=C:\\BOB\r\n[Users Additional Info]\r\nCurrentUser=Bob\r\n");
        drive.Write("BOB/prefs.js", "user_pref(\"a\", 1);\r\n");
        drive.MakeDirectory("BOB/Mail");
        drive.Write("EUDORA/eudora.ini", "[Settings]\r\nRealName=Ann\r\n");
    }
    TempDrive drive;
};

TEST_F(ProgramTest, SuccessExitsZeroAndWritesNothing) {
    Outcome outcome = RunProgram(drive, "-c -eSrc 'C:\\EUDORA' -iset");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "");
    EXPECT_NE(drive.Read("BOB/prefs.js").find("\"Ann\""), std::string::npos);
}

TEST_F(ProgramTest, FailureExitsOneWithTheStepAndReason) {
    Outcome outcome = RunProgram(drive, "-c -eSrc 'C:\\EUDORA' -user Nobody -iset");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.output.find("failed at the profile step: no profile named \"Nobody\""),
              std::string::npos)
        << outcome.output;
    EXPECT_FALSE(drive.Exists("BOB/prefs.old"));
}

TEST_F(ProgramTest, Conventions) {
    Outcome help = RunProgram(drive, "--help");
    EXPECT_EQ(help.status, 0);
    for (const char* key :
         {"-eSrc", "-user", "-fldr", "-incl", "-excl", "-mcol", "-aDst", "-aCol", "-bDst", "-bCol",
          "-iset", "-file", "-auto", "-nSrc", "PRIMPORT_DRIVES", "PRIMPORT_WINDIR"}) {
        EXPECT_NE(help.output.find(key), std::string::npos) << key;
    }
    Outcome version = RunProgram(drive, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output.rfind("postrider-import ", 0), 0u);
    EXPECT_EQ(RunProgram(drive, "").status, 0);
    EXPECT_EQ(RunProgram(drive, "-cfile x").status, 2);
}

TEST(SuiteDetectionTest, ProgramNames) {
    EXPECT_TRUE(app::IsSuiteProgramName("lumivard.exe", "lumivard.exe"));
    EXPECT_TRUE(app::IsSuiteProgramName("LUMIVARD.EXE", "lumivard.exe"));
    EXPECT_TRUE(app::IsSuiteProgramName("lumivard", "lumivard.exe"));
    EXPECT_TRUE(app::IsSuiteProgramName("Lumivard", "lumivard.exe"));
    EXPECT_FALSE(app::IsSuiteProgramName("lumivard2.exe", "lumivard.exe"));
    EXPECT_FALSE(app::IsSuiteProgramName("lumivard.exe.bak", "lumivard.exe"));
    EXPECT_FALSE(app::IsSuiteProgramName("", "lumivard.exe"));
}

// A copy of sleep named as the suite's program stands for a running suite.
class RunningSuiteTest : public ProgramTest {
  protected:
    void TearDown() override {
        std::string stop = "pkill -f '" + drive.Host("lumivard.exe") + "' 2>/dev/null";
        EXPECT_GE(std::system(stop.c_str()), 0);
    }
    std::string StartSuite(int seconds) {
        std::string program = drive.Host("lumivard.exe");
        return "cp /bin/sleep '" + program + "' && ('" + program + "' " + std::to_string(seconds) +
               " &) && sleep 0.3 && ";
    }
};

TEST_F(RunningSuiteTest, WaitsUntilTheSuiteHasQuit) {
    Outcome outcome = RunProgram(drive, "-c -eSrc 'C:\\EUDORA' -iset", StartSuite(2));
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("cannot be run while Quillpost is active"), std::string::npos);
    EXPECT_NE(drive.Read("BOB/prefs.js").find("\"Ann\""), std::string::npos);
}

TEST_F(RunningSuiteTest, InterruptedWaitFails) {
    std::string before = StartSuite(3);
    Outcome outcome =
        RunProgram(drive, "-c -eSrc 'C:\\EUDORA' -iset & sleep 1; kill -INT $!; wait $!", before);
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_FALSE(drive.Exists("BOB/prefs.old"));
}

}  // namespace
