// Failures as a batch user meets them: each names what failed and why, not
// a cause the program only guesses at.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/app/import_checks.h"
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
        GTEST_SKIP() << "the program cannot be run here as another user";
    Forbid("EUDORA/WORK.FOL");
    const Outcome outcome = RunProgram(drive, "-c -eSrc 'C:\\EUDORA' -fldr Eudora", prefix);
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("C:\\EUDORA\\WORK.FOL\\ ("), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output.find("descmap"), std::string::npos) << outcome.output;
    EXPECT_TRUE(drive.Exists("BOB/Mail/Eudora.sbd/IN"));
}

// The value of a key of the JSON summary, as it stands on its line.
std::string JsonField(const std::string& json, const std::string& key) {
    const std::string start = "  \"" + key + "\": ";
    const size_t at = json.find(start);
    if (at == std::string::npos)
        return "";
    const size_t from = at + start.size();
    return json.substr(from, json.find('\n', from) - from);
}

// A dry run checks that it could make each directory and file the real run
// makes: where the real run fails, it stops with the same failure, says so
// and ends with status 1, having written nothing.
TEST_F(ProgramCausesTest, ADryRunFailsWhereTheRunWould) {
    drive.Write("EUDORA/IN.MBX",
                "From ???@??? Mon Jan 01 00:00:00 1996\r\nSubject: a\r\n\r\nb\r\n");
    drive.Write("EUDORA/nndbase.txt", "alias ann ann@example.org\r\n");
    drive.MakeDirectory("SHUT");
    struct Case {
        const char* name;
        const char* keys;
        const char* forbidden;  // made unwritable
        const char* step;
    };
    const Case cases[] = {
        {"mail folder", "-fldr Eudora", "BOB/Mail", "\"mailboxes\""},
        {"address books", "-bDst 'C:\\SHUT\\BOOKS\\'", "SHUT", "\"address books\""},
        {"settings", "-iset", "BOB", "\"settings\""},
    };
    std::string prefix;
    if (!testing_support::UnprivilegedPrefix(drive, prefix))
        GTEST_SKIP() << "the program cannot be run here as another user";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(chmod(drive.Host(c.forbidden).c_str(), 0555), 0);
        const std::string keys = std::string("--json -c -eSrc 'C:\\EUDORA' ") + c.keys;
        const std::vector<std::string> before = testing_support::EntriesBelow(drive.root());
        const Outcome dry = RunProgram(drive, "--dry-run " + keys, prefix);
        EXPECT_EQ(dry.status, 1) << dry.output;
        EXPECT_EQ(JsonField(dry.output, "failed_step"), std::string(c.step) + ",") << dry.output;
        EXPECT_NE(dry.output.find("would fail"), std::string::npos) << dry.output;
        EXPECT_EQ(testing_support::EntriesBelow(drive.root()), before);
        const Outcome real = RunProgram(drive, keys, prefix);
        EXPECT_EQ(real.status, 1) << real.output;
        EXPECT_EQ(JsonField(real.output, "failure_reason"), JsonField(dry.output, "failure_reason"))
            << real.output;
        ASSERT_EQ(chmod(drive.Host(c.forbidden).c_str(), 0777), 0);
    }
}

}  // namespace
