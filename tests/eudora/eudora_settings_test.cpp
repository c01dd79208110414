/*
 * Writes settings files to a temporary drive C, reads them through the settings functions and
 * compares what reaches the sink, the label names and the failure returned. A missing file and an
 * unreadable one are kept apart throughout: the first gives no values and no failure, the second a
 * failure with text, path and cause. The helpers drop that failure and return only the reported
 * lines, so tests that care about it call the reader themselves.
 */
#include "eudora/eudora_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/support/allocation_budget.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_drive.h"

namespace {

using Kind = core::SettingKind;
using Lines = std::vector<std::pair<Kind, std::string>>;

// Copies each value into a string of its own, so the lines can be compared after the reader has
// returned and its buffer is gone. Order is kept, as it is part of what is tested.
class RecordingSettingSink : public core::SettingSink {
  public:
    void OnSetting(Kind kind, std::string_view value) override {
        lines.emplace_back(kind, std::string(value));
    }
    Lines lines;
};

class EudoraSettingsTest : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite, since the resources and texts are shared by
    // the whole process.
    static void SetUpTestSuite() {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
    }
    // Lifts the allocation limit even when a test ended early at a failed assertion; the limit
    // would otherwise stay on for the tests that follow.
    void TearDown() override { testing_support::SetAllocationBudget(std::nullopt); }

    Lines Read(std::string_view eudoraDir) {
        RecordingSettingSink sink;
        eudora::ReadEudoraSettings(eudoraDir, sink);
        return sink.lines;
    }

    // Removes the directory first so that the new file is the only one in it. The text goes under
    // [Settings], but a case may open another section in its own lines.
    Lines ReadSettings(const std::string& settingsLines) {
        std::filesystem::remove_all(drive.Host("EUDORA"));
        drive.Write("EUDORA/eudora.ini", "[Settings]\r\n" + settingsLines);
        return Read("C:\\EUDORA\\");
    }

    testing_support::TempDrive drive;
};

struct SettingsCase {
    const char* name;
    std::string settings;  // the lines of [Settings]
    Lines lines;
};

TEST_F(EudoraSettingsTest, ReportsTheSixSettingsInTheirOrder) {
    // The longest value that is still reported. One character more and the value is skipped as a
    // whole, not cut short.
    const std::string longest(1022, 'h');
    // The first case writes the keys in a different order from the one reported, so the order
    // comes from the reader and not from the file. POPAccount yields two settings, split at the
    // first "@": "a@b@c" gives "a" and "b@c". Without an "@" it gives none, and "@host" gives an
    // empty user name, although other empty values are skipped.
    const SettingsCase cases[] = {
        {"all six",
         "SMTPServer=smtp.example.com\r\nLeaveMailOnServer=1\r\nRealName=Ann Lee\r\n"
         "ReturnAddress=ann@example.com\r\nPOPAccount=ann@pop.example.com\r\n",
         {{Kind::popUserName, "ann"},
          {Kind::popServer, "pop.example.com"},
          {Kind::realName, "Ann Lee"},
          {Kind::returnAddress, "ann@example.com"},
          {Kind::smtpServer, "smtp.example.com"},
          {Kind::leaveOnServer, "true"}}},
        {"account without server", "POPAccount=user@\r\n", {{Kind::popUserName, "user"}}},
        {"account without user",
         "POPAccount=@host\r\n",
         {{Kind::popUserName, ""}, {Kind::popServer, "host"}}},
        {"account without at sign", "POPAccount=user\r\n", {}},
        {"split at the first at sign",
         "POPAccount=a@b@c\r\n",
         {{Kind::popUserName, "a"}, {Kind::popServer, "b@c"}}},
        {"leave mail 0", "LeaveMailOnServer=0", {{Kind::leaveOnServer, "false"}}},
        {"leave mail yes", "LeaveMailOnServer=yes", {{Kind::leaveOnServer, "false"}}},
        {"leave mail true", "LeaveMailOnServer=true", {{Kind::leaveOnServer, "false"}}},
        {"leave mail 10", "LeaveMailOnServer=10", {{Kind::leaveOnServer, "true"}}},
        {"keys ignore case, values trimmed", "realname =  Ann  \r\n", {{Kind::realName, "Ann"}}},
        {"a quoted value keeps its blanks",
         "RealName=\"  Ann Lee \"\r\n",
         {{Kind::realName, "  Ann Lee "}}},
        {"empty and missing values skipped", "RealName=\r\nSMTPServer=\"\"\r\n", {}},
        {"1022 characters kept", "SMTPServer=" + longest, {{Kind::smtpServer, longest}}},
        {"1023 characters skipped", "SMTPServer=" + longest + "h", {}},
        {"longer values skipped", "SMTPServer=" + std::string(5000, 'h'), {}},
        {"other sections ignored", "\r\n[Personalities]\r\nRealName=Other\r\n", {}},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadSettings(c.settings), c.lines);
    }
}

// The file name and the section name are both found regardless of case, and bare LF line ends are
// accepted. The directory is given without its last backslash.
TEST_F(EudoraSettingsTest, FindsTheSettingsFileWhateverItsCase) {
    drive.Write("EUDORA/EUDORA.INI", "[settings]\nRealName=Upper\n");
    std::string path;
    EXPECT_TRUE(eudora::FindEudoraIni("C:\\EUDORA", path));
    EXPECT_EQ(Read("C:\\EUDORA"), (Lines{{Kind::realName, "Upper"}}));
}

TEST_F(EudoraSettingsTest, FallsBackToAnotherIniFile) {
    // The only candidate: notes.txt has the right contents but the wrong ending, and dir.ini has
    // the right ending but is a directory.
    drive.Write("EUDORA/other.INI", "[Settings]\nRealName=Other\n");
    drive.Write("EUDORA/notes.txt", "[Settings]\nRealName=Text\n");
    drive.MakeDirectory("EUDORA/dir.ini");
    std::string path;
    EXPECT_TRUE(eudora::FindEudoraIni("C:\\EUDORA\\", path));
    EXPECT_EQ(path, "C:\\EUDORA\\other.INI");
    EXPECT_EQ(Read("C:\\EUDORA\\"), (Lines{{Kind::realName, "Other"}}));
}

TEST_F(EudoraSettingsTest, NothingWithoutASettingsFile) {
    drive.Write("EUDORA/notes.txt", "[Settings]\nRealName=Text\n");
    drive.MakeDirectory("EUDORA/dir.ini");
    std::string path;
    EXPECT_FALSE(eudora::FindEudoraIni("C:\\EUDORA\\", path));
    EXPECT_EQ(Read("C:\\EUDORA\\"), Lines{});
    EXPECT_EQ(Read("C:\\MISSING\\"), Lines{});
    RecordingSettingSink sink;
    // Asked directly, because the helper would hide a failure. Having no settings file is an
    // ordinary state and not an error.
    EXPECT_EQ(eudora::ReadEudoraSettings("C:\\EUDORA\\", sink), std::nullopt);
}

TEST_F(EudoraSettingsTest, NothingWithoutTheWorkBuffer) {
    drive.Write("EUDORA/eudora.ini", "[Settings]\nRealName=Ann\n");
    // Too small for the reader's work buffer. It is lifted again before the checks, which may
    // allocate themselves.
    testing_support::SetAllocationBudget(512);
    RecordingSettingSink sink;
    const std::optional<core::Failure> failure = eudora::ReadEudoraSettings("C:\\EUDORA\\", sink);
    testing_support::SetAllocationBudget(std::nullopt);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->text, core::TextId::kNoMemory);
    EXPECT_EQ(sink.lines, Lines{});
}

// A settings file that is there but cannot be read is a failure naming it
// and its cause, and nothing of it is reported; no file at all is none.
TEST_F(EudoraSettingsTest, ASettingsFileThatCannotBeReadIsAFailure) {
    // A second, readable file lies beside the broken one. The other file is used only when there
    // is no eudora.ini, so its "Other" must not show up in place of the failure.
    drive.Write("EUDORA/other.ini", "[Settings]\nRealName=Other\n");
    const std::string ini = "C:\\EUDORA\\eudora.ini";
    struct Case {
        const char* name;
        platform::FsResult cause;
        bool directory;  // eudora.ini is a directory, else a file whose open or read fails
        testing_support::FsOperation failing;
    };
    const Case cases[] = {
        {"a directory", platform::FsResult::isDirectory, true, testing_support::FsOperation::open},
        {"not opened", platform::FsResult::accessDenied, false, testing_support::FsOperation::open},
        {"a read error", platform::FsResult::ioError, false, testing_support::FsOperation::read},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes either a file or a directory, whichever the previous case left under this name.
        std::filesystem::remove_all(drive.Host("EUDORA/eudora.ini"));
        if (c.directory)
            drive.MakeDirectory("EUDORA/eudora.ini");
        else
            drive.Write("EUDORA/eudora.ini", "[Settings]\nRealName=Ann\n");
        testing_support::FaultFileSystem faults(platform::HostFiles());
        testing_support::ScopedFileSystem installed(faults);
        // A directory fails to open without help. For a plain file the first open or the first
        // read is made to fail with the cause expected below.
        if (!c.directory)
            faults.FailCall(c.failing, 1, c.cause);
        RecordingSettingSink sink;
        const std::optional<core::Failure> failure = eudora::ReadEudoraSettings("C:\\EUDORA", sink);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(*failure, (core::Failure{core::TextId::kSettingsReadError, ini, c.cause}));
        EXPECT_EQ(sink.lines, Lines{});
    }
    RecordingSettingSink sink;
    EXPECT_EQ(eudora::ReadEudoraSettings("C:\\MISSING", sink), std::nullopt);
}

// Each label's name: [Settings] LabelTextN first, then the name after the
// colour of [Labels] LabelN, else Eudora's default; bytes as they stand.
TEST_F(EudoraSettingsTest, ReadsTheLabelNames) {
    // The array counts from zero and the labels from one, so label N is at index N - 1.
    const eudora::LabelNames defaults = eudora::DefaultLabelNames();
    EXPECT_EQ(defaults[0], "Label 1");
    EXPECT_EQ(defaults[6], "Label 7");
    struct Case {
        const char* name;
        std::string ini;
        eudora::LabelNames names;
    };
    // Starts from the defaults and changes only the labels the file names. Label3 has a name in
    // both sections, and the one from [Settings] wins. Label4 has only a colour and Label5 an
    // empty name, so both keep their defaults.
    eudora::LabelNames mixed = defaults;
    mixed[0] = "Project X";
    mixed[1] = "Urgent \xE9!";
    mixed[2] = "Both";
    // Only the three commas of the colour separate fields, so a comma inside the name belongs to
    // it: "1,2,3,Later, too" gives "Later, too". The file's Label8 lies beyond the seven names and
    // changes nothing.
    mixed[6] = "Later, too";
    const Case cases[] = {
        {"no label names", "[Settings]\r\nRealName=Ann\r\n", defaults},
        {"from both sections",
         "[Settings]\r\nLabelText1=Project X\r\nLabelText3=Both\r\n"
         "[Labels]\r\nLabelCount=7\r\nLabel2=255,0,0,Urgent \xE9!\r\nLabel3=0,0,0,Not this\r\n"
         "Label4=0,0,255\r\nLabel5=1,2,3,\r\nLabel7=1,2,3,Later, too\r\nLabel8=1,2,3,Eighth\r\n",
         mixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drive.Write("EUDORA/eudora.ini", c.ini);
        eudora::LabelNames names;
        EXPECT_EQ(eudora::ReadLabelNames("C:\\EUDORA", names), std::nullopt);
        EXPECT_EQ(names, c.names);
    }
    eudora::LabelNames names;
    // Without a file the result is the full set of defaults, and no failure is returned.
    EXPECT_EQ(eudora::ReadLabelNames("C:\\MISSING", names), std::nullopt);
    EXPECT_EQ(names, defaults);
}

// A settings file that cannot be read leaves the default names and says why.
TEST_F(EudoraSettingsTest, LabelNamesOfASettingsFileThatCannotBeRead) {
    drive.MakeDirectory("EUDORA/eudora.ini");
    eudora::LabelNames names;
    // Shows that the names are overwritten even when reading fails, so the caller never keeps
    // values from before the call.
    names[0] = "stale";
    EXPECT_EQ(eudora::ReadLabelNames("C:\\EUDORA", names),
              (core::Failure{core::TextId::kSettingsReadError, "C:\\EUDORA\\eudora.ini",
                             platform::FsResult::isDirectory}));
    EXPECT_EQ(names, eudora::DefaultLabelNames());
}

// Real files written by Eudora, mapped as drive E.
std::string PeersData(std::string_view relative) {
    return std::string(PRIMPORT_SHARED_DIR) + "/peers-data/" + std::string(relative);
}

TEST_F(EudoraSettingsTest, ReadsARealEudoraFolder) {
    const std::string folder = PeersData("eudora2unix-win71");
    // Skipping returns from the test at once, so nothing below runs without the sample folder.
    if (!std::filesystem::exists(folder + "/Eudora.ini"))
        GTEST_SKIP() << "no " << folder;
    drive.AddDrive('E', folder);
    EXPECT_EQ(Read("E:\\"), (Lines{{Kind::popUserName, "eudtest"},
                                   {Kind::popServer, "mailboxes.arlut.utexas.edu"},
                                   {Kind::realName, "Eudora Test"},
                                   {Kind::returnAddress, "eudtest@arlut.utexas.edu"},
                                   {Kind::smtpServer, "mail.arlut.utexas.edu"},
                                   {Kind::leaveOnServer, "false"}}));
    // Its [Labels] holds Eudora's default names.
    eudora::LabelNames names;
    EXPECT_EQ(eudora::ReadLabelNames("E:\\", names), std::nullopt);
    EXPECT_EQ(names, eudora::DefaultLabelNames());
}

TEST_F(EudoraSettingsTest, ReadsARealQaSettingsFile) {
    const std::string file = PeersData("eudora-win-source/QA-test-eudora.ini");
    // Opened in binary mode so that the bytes, line ends included, reach the copy unchanged.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        GTEST_SKIP() << "no " << file;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Copied under the name the reader looks for, since the sample has a name of its own. The case
    // differs from "eudora.ini", which the search accepts.
    drive.Write("EUDORA/Eudora.ini", bytes.str());
    EXPECT_EQ(Read("C:\\EUDORA\\"), (Lines{{Kind::popUserName, "jmiller"},
                                           {Kind::popServer, "swamp.qualcomm.com"},
                                           {Kind::realName, "Jason"},
                                           {Kind::returnAddress, "jmiller@swamp.qualcomm.com"},
                                           {Kind::smtpServer, "swamp.qualcomm.com"},
                                           {Kind::leaveOnServer, "false"}}));
}

}  // namespace
