/*
 * Runs unattended imports against a temporary drive C: and compares the files they leave, the step
 * they fail in and the reason they give. The fixture loads the program texts and fills the drive;
 * its Run method builds an app::UnattendedRun, calls CheckKeys and, if that succeeds, RunSteps,
 * then copies the outcome into fields the tests read. Faults, interrupts and races come from file
 * systems that wrap the host's one and are installed for a scope, after the files they act on have
 * been written.
 */
#include "app/unattended_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/collision.h"
#include "core/import_job.h"
#include "core/progress_task.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/drive_map.h"
#include "platform/resource_store.h"
#include "platform/system.h"
#include "resources/program_resources.h"
#include "tests/app/import_checks.h"
#include "tests/support/arguments.h"
#include "tests/support/captured_messages.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/temp_drive.h"

namespace {

using testing_support::CapturedMessages;
using testing_support::TempDrive;

// The prefs.js that both profiles start with. An import of the settings changes both lines: the
// server_type line is gone from kUpdatedPrefs, and the SMTP server "old" is replaced.
constexpr std::string_view kPrefs =
    "user_pref(\"mail.server_type\", 1);\r\n"
    "user_pref(\"network.hosts.smtp_server\", \"old\");\r\n";

// Five settings that become the seven lines of kUpdatedPrefs. POPAccount is split at the @ into
// pop_name "ann" and pop_server "pop.example.org", and ReturnAddress fills both reply_to and
// useremail.
constexpr std::string_view kEudoraIni =
    "[Settings]\r\n"
    "POPAccount=ann@pop.example.org\r\n"
    "RealName=Ann Lee\r\n"
    "ReturnAddress=ann@example.org\r\n"
    "SMTPServer=smtp.example.org\r\n"
    "LeaveMailOnServer=1\r\n";

// Compared as a whole with the file, so the order of the lines and their CRLF ends are part of
// what is expected. The replaced SMTP line stands before the added ones.
constexpr std::string_view kUpdatedPrefs =
    "user_pref(\"network.hosts.smtp_server\", \"smtp.example.org\");\r\n"
    "user_pref(\"network.hosts.pop_server\", \"pop.example.org\");\r\n"
    "user_pref(\"mail.leave_on_server\", true);\r\n"
    "user_pref(\"mail.pop_name\", \"ann\");\r\n"
    "user_pref(\"mail.identity.reply_to\", \"ann@example.org\");\r\n"
    "user_pref(\"mail.identity.username\", \"Ann Lee\");\r\n"
    "user_pref(\"mail.identity.useremail\", \"ann@example.org\");\r\n";

// Builds a mailbox of one message. The subject is repeated in the body, so a test can tell from
// the text which mailbox a converted file came from: Message("budget") holds "Body of budget".
std::string Message(std::string_view subject) {
    std::string text = "From joe Mon Jan 05 09:03:00 1998\r\nSubject: ";
    text += subject;
    text += "\r\n\r\nBody of ";
    text += subject;
    text += "\r\n";
    return text;
}

// A drive C: with two profiles (Bob current, Ann), each with prefs.js and a
// mail directory, and an Eudora directory with settings and mailboxes.
class UnattendedRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The texts are loaded from the installed resources, so the order of these two lines
        // matters. A failed assertion here keeps the test body from running.
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
        drive.Write("WINDOWS/lmvd.ini",
                    "[Users]\r\nBob=C:\\PROFILES\\BOB\r\nAnn=C:\\PROFILES\\ANN\r\n"
                    "[Users Additional Info]\r\nCurrentUser=Bob\r\n");
        for (std::string_view profile : {"BOB", "ANN"}) {
            std::string directory = "PROFILES/" + std::string(profile);
            drive.Write(directory + "/prefs.js", kPrefs);
            drive.MakeDirectory(directory + "/Mail");
        }
        drive.Write("EUDORA/eudora.ini", kEudoraIni);
        // Three of the names contain "In", and "In Tray" also contains "Tray", which lets the
        // filter tests tell a match on part of a name from a match on the whole name. BUDGET lies
        // in a folder, so it also covers the descent into one.
        drive.Write("EUDORA/In.mbx", Message("in"));
        drive.Write("EUDORA/Inbox.mbx", Message("inbox"));
        drive.Write("EUDORA/In Tray.mbx", Message("in tray"));
        drive.Write("EUDORA/WORK.FOL/BUDGET.MBX", Message("budget"));
    }

    // Runs a command line; returns the run's result.
    bool Run(std::string_view commandLine, core::ProgressMeter* meter = nullptr) {
        // The run lives only for this call, which is why its outcome is copied into the fixture
        // below. Tests that need the full report build their own UnattendedRun.
        app::UnattendedRun run(testing_support::Arguments(commandLine));
        run.ShowProgressOn(meter);
        // RunSteps is not called when CheckKeys fails; the fields below are filled either way, so
        // a mistake on the command line can be checked like a failed step.
        bool succeeded = run.CheckKeys() && run.RunSteps();
        failedStep = run.failedStep();
        failureReason = run.failureReason();
        failure = run.failure();
        profileName = run.report().profileName;
        return succeeded;
    }

    TempDrive drive;
    CapturedMessages messages;
    // The outcome of the latest Run. A further Run in the same test overwrites it, so check it
    // before running again.
    std::string failedStep;
    std::string profileName;
    std::string failureReason;
    // Holds a value when a failure stopped a step. It is empty when the run only passed something
    // over and failed at the end, a difference UnreachableEntryTest relies on.
    std::optional<core::Failure> failure;
};

// Without -user the profile comes from CurrentUser in lmvd.ini, here Bob. The former file must
// survive unchanged as prefs.old, and Ann's profile must not be touched.
TEST_F(UnattendedRunTest, SettingsGoIntoTheCurrentUsersPrefs) {
    ASSERT_TRUE(Run("-c -eSrc C:\\EUDORA -iset"));
    EXPECT_EQ(drive.Read("PROFILES/BOB/prefs.js"), kUpdatedPrefs);
    EXPECT_EQ(drive.Read("PROFILES/BOB/prefs.old"), kPrefs);
    EXPECT_EQ(drive.Read("PROFILES/ANN/prefs.js"), kPrefs);
    EXPECT_EQ(profileName, "Bob");
    EXPECT_TRUE(messages.texts().empty());
}

// The name is matched without regard to letter case, but the report gives it as the catalogue
// spells it: "aNN" is reported as "Ann". A named user also takes precedence over the current one.
TEST_F(UnattendedRunTest, NamedUserInOtherLetterCase) {
    ASSERT_TRUE(Run("-c -eSrc C:\\EUDORA -user aNN -iset"));
    EXPECT_EQ(profileName, "Ann");
    EXPECT_EQ(drive.Read("PROFILES/ANN/prefs.js"), kUpdatedPrefs);
    EXPECT_EQ(drive.Read("PROFILES/BOB/prefs.js"), kPrefs);
}

TEST_F(UnattendedRunTest, ControlFileCarriesTheKeys) {
    // The keys stand on two lines of the file, so this also shows that a line end separates them
    // as a blank does.
    drive.Write("IMPORT/CTL.TXT", "-eSrc C:\\EUDORA\r\n-user Ann -iset\r\n");
    ASSERT_TRUE(Run("-c -file C:\\IMPORT\\CTL.TXT"));
    EXPECT_EQ(drive.Read("PROFILES/ANN/prefs.js"), kUpdatedPrefs);
}

// Read as empty, a control file that cannot be examined would lose its keys.
TEST_F(UnattendedRunTest, AControlFileThatCannotBeExaminedIsRefused) {
    drive.Write("IMPORT/CTL.TXT", "-eSrc C:\\EUDORA\r\n-user Ann -iset\r\n");
    testing_support::FaultFileSystem faults(platform::HostFiles());
    // Declared after the object it installs, so it is destroyed first, while that object still
    // exists. The other tests that install a file system keep the same order.
    testing_support::ScopedFileSystem installed(faults);
    faults.FailStatusOf("C:\\IMPORT\\CTL.TXT", platform::FsResult::accessDenied);
    EXPECT_FALSE(Run("-c -file C:\\IMPORT\\CTL.TXT"));
    EXPECT_NE(failureReason.find("the control file C:\\IMPORT\\CTL.TXT cannot be examined"),
              std::string::npos)
        << failureReason;
    EXPECT_EQ(drive.Read("PROFILES/ANN/prefs.js"), kPrefs);
}

// The Eudora directory is given here as a path of the host, not as one on drive C:, and must lead
// to the same result.
TEST_F(UnattendedRunTest, HostPathsAreAccepted) {
    std::string line = "-c -eSrc " + drive.Host("EUDORA") + " -iset";
    ASSERT_TRUE(Run(line));
    EXPECT_EQ(drive.Read("PROFILES/BOB/prefs.js"), kUpdatedPrefs);
}

// One way for the profile step to fail. An empty string in removed or unexamined means that this
// preparation is left out.
struct ProfileFailure {
    const char* name;
    const char* commandLine;
    const char* removed;  // what is taken away before the run
    // Looked for anywhere in the failure reason, so a case states only the words that tell its
    // cause apart.
    const char* reasonPart;
    const char* unexamined = "";  // a path whose status cannot be taken
};

// GoogleTest finds this function through the namespace of its argument and prints the case's name
// instead of its raw bytes. It has to stay in the same namespace as the struct.
void PrintTo(const ProfileFailure& failure, std::ostream* out) {
    *out << failure.name;
}

class ProfileFailureTest : public UnattendedRunTest,
                           public ::testing::WithParamInterface<ProfileFailure> {};

TEST_P(ProfileFailureTest, TouchesNothingAndSaysWhy) {
    const ProfileFailure& c = GetParam();
    // Done on the host before the faults are installed. remove_all serves both kinds of case,
    // since removed may be a single file or the whole mail directory.
    if (*c.removed != '\0')
        std::filesystem::remove_all(drive.Host(c.removed));
    testing_support::FaultFileSystem faults(platform::HostFiles());
    testing_support::ScopedFileSystem installed(faults);
    if (*c.unexamined != '\0')
        faults.FailStatusOf(c.unexamined, platform::FsResult::ioError);
    EXPECT_FALSE(Run(c.commandLine));
    EXPECT_EQ(failedStep, "profile");
    EXPECT_NE(failureReason.find(c.reasonPart), std::string::npos) << failureReason;
    // The UnknownUser case asks for settings, mailboxes and address books at once, so a step that
    // started before the profile was settled would leave one of these behind.
    EXPECT_FALSE(drive.Exists("PROFILES/BOB/prefs.old"));
    EXPECT_FALSE(drive.Exists("PROFILES/ANN/prefs.old"));
    EXPECT_FALSE(drive.Exists("AB"));
    EXPECT_FALSE(drive.Exists("PROFILES/BOB/Mail/Eudora.sbd"));
    // A failure that stops the run is told through its reason alone; a message as well would tell
    // it twice.
    EXPECT_TRUE(messages.texts().empty());
}

// The name field becomes the end of the test's name, as in
// Cases/ProfileFailureTest.TouchesNothingAndSaysWhy/NoPrefs. GoogleTest therefore needs the names
// to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileFailureTest,
    ::testing::Values(
        ProfileFailure{"UnknownUser",
                       "-c -eSrc C:\\EUDORA -user Carl -fldr Eudora -bDst C:\\AB\\ -iset", "",
                       "no profile named \"Carl\""},
        ProfileFailure{"NoPrefs", "-c -eSrc C:\\EUDORA -iset", "PROFILES/BOB/prefs.js", "prefs.js"},
        ProfileFailure{"NoMailDirectory", "-c -eSrc C:\\EUDORA -fldr Eudora", "PROFILES/BOB/Mail",
                       "mail directory"},
        ProfileFailure{"PrefsUnexamined", "-c -eSrc C:\\EUDORA -iset", "",
                       "C:\\PROFILES\\BOB\\prefs.js cannot be examined",
                       "C:\\PROFILES\\BOB\\prefs.js"},
        ProfileFailure{"MailDirectoryUnexamined", "-c -eSrc C:\\EUDORA -fldr Eudora", "",
                       "C:\\PROFILES\\BOB\\Mail\\ of the profile \"Bob\" cannot be examined",
                       "C:\\PROFILES\\BOB\\Mail"},
        ProfileFailure{"NoCatalogue", "-c -eSrc C:\\EUDORA -iset", "WINDOWS/lmvd.ini",
                       "the profile catalogue C:\\WINDOWS\\lmvd.ini does not exist"}),
    [](const ::testing::TestParamInfo<ProfileFailure>& tested) { return tested.param.name; });

// The reason names the cause: a catalogue that cannot be read, one that
// lists no profile, or no drives at all.
TEST_F(UnattendedRunTest, NoProfileSaysWhy) {
    // A directory in place of the file gives a catalogue that exists but cannot be read, which
    // must be told apart from one that does not exist.
    std::filesystem::remove(drive.Host("WINDOWS/lmvd.ini"));
    drive.MakeDirectory("WINDOWS/lmvd.ini");
    EXPECT_FALSE(Run("-c -eSrc C:\\EUDORA -iset"));
    EXPECT_EQ(failureReason, "the profile catalogue C:\\WINDOWS\\lmvd.ini cannot be read");
    std::filesystem::remove(drive.Host("WINDOWS/lmvd.ini"));
    drive.Write("WINDOWS/lmvd.ini", "[Users]\r\n");
    EXPECT_FALSE(Run("-c -eSrc C:\\EUDORA -iset"));
    EXPECT_EQ(failureReason, "C:\\WINDOWS\\lmvd.ini lists no profile");
    // With no drive mapped, C:\EUDORA would lead nowhere, so the next run names the Eudora
    // directory by its host path. That way the missing drives are reported by the search for the
    // profile and not by the source.
    platform::InstallDriveMap(platform::DriveMap::FromDrives({}, "C:\\WINDOWS\\"));
    EXPECT_FALSE(Run("-c -eSrc " + drive.Host("EUDORA") + " -iset"));
    EXPECT_NE(failureReason.find("no drive is mapped (PRIMPORT_DRIVES is not set and there is no "
                                 "Wine prefix)"),
              std::string::npos)
        << failureReason;
    // Replaces the empty map before the test ends, so that it does not stay installed.
    platform::ReloadDriveMap();
}

// Each step's percentage reaches 100, the attachment copies included.
TEST(UnattendedProgressTest, EveryStepReachesOneHundred) {
    // Keeps the last percentage shown under each title; earlier values are overwritten, because
    // only the end of a step matters here.
    struct RecordingMeter : core::ProgressMeter {
        void Show(uint16_t titleId, int percent) override { last[titleId] = percent; }
        void Finish() override {}
        std::map<uint16_t, int> last;
    };
    // This test does not use the fixture, so it loads the resources and texts itself.
    platform::InstallResources(&resources::ProgramResources());
    ASSERT_TRUE(core::LoadProgramTexts());
    TempDrive drive;
    // The demonstration drive from the source tree supplies mailboxes, attachments and address
    // books, so that all three steps have something to report.
    std::filesystem::copy(PRIMPORT_SOURCE_DIR "/demo/drive-c", drive.root(),
                          std::filesystem::copy_options::recursive);
    // Declared before the run, which is given its address, so it outlives the run.
    RecordingMeter meter;
    app::UnattendedRun run(testing_support::Arguments(
        "-c -eSrc C:\\EUDORA -fldr Eudora -aDst C:\\Attachments -bDst C:\\AddrBks\\"));
    run.ShowProgressOn(&meter);
    EXPECT_TRUE(run.CheckKeys() && run.RunSteps()) << run.failureReason();
    for (uint16_t title : {core::TextId::kImportingMailboxes, core::TextId::kCopyingAttachments,
                           core::TextId::kConvertingAddressBooks}) {
        // A title that was never shown is added by the index operator with the value 0, so a step
        // that reports nothing fails here too.
        EXPECT_EQ(meter.last[title], 100) << title;
    }
}

// Nothing to do is a mistake, found before the profile is looked for.
TEST_F(UnattendedRunTest, NothingRequestedLocatesNothing) {
    // An empty catalogue would make the profile step fail. Since the failed step is "command
    // line", the keys were judged before the catalogue mattered.
    drive.Write("WINDOWS/lmvd.ini", "");
    EXPECT_FALSE(Run("-c -eSrc C:\\EUDORA"));
    EXPECT_EQ(failedStep, "command line");
    EXPECT_EQ(profileName, "");
}

TEST_F(UnattendedRunTest, CommandLineFailures) {
    EXPECT_FALSE(Run("-c -iset"));
    EXPECT_EQ(failedStep, "command line");
    EXPECT_EQ(failureReason, "no Eudora directory was given (-eSrc DIR)");
    // The key stands last on the line, so nothing follows that could be its value. The reason
    // differs from the one for a key that was not given at all.
    EXPECT_FALSE(Run("-c -iset -eSrc"));
    EXPECT_EQ(failedStep, "command line");
    EXPECT_EQ(failureReason, "-eSrc has no value");
    EXPECT_EQ(drive.Read("PROFILES/BOB/prefs.js"), kPrefs);
}

TEST_F(UnattendedRunTest, IncludeAndExcludeSelectMailboxes) {
    // The lists match parts of names. "In" includes In, Inbox and In Tray; "Inbox" then takes only
    // Inbox out again, so an exclusion outweighs an inclusion.
    ASSERT_TRUE(Run("-c -eSrc C:\\EUDORA -fldr Eudora -incl In,BUDGET -excl Inbox"));
    std::string root = "PROFILES/BOB/Mail/Eudora.sbd/";
    EXPECT_TRUE(drive.Exists(root + "In"));
    EXPECT_TRUE(drive.Exists(root + "In Tray"));
    EXPECT_FALSE(drive.Exists(root + "Inbox"));
    EXPECT_TRUE(drive.Exists(root + "WORK.sbd/BUDGET"));
    // The folder named by -fldr gives a file Eudora beside the directory Eudora.sbd that holds its
    // mailboxes.
    EXPECT_TRUE(drive.Exists("PROFILES/BOB/Mail/Eudora"));
    EXPECT_NE(drive.Read(root + "WORK.sbd/BUDGET").find("Body of budget"), std::string::npos);
}

// Each key alone filters: a mailbox outside the include list, or inside the
// exclude list, never comes across.
TEST_F(UnattendedRunTest, EachListAloneFiltersTheMailboxes) {
    struct Case {
        const char* keys;
        std::vector<std::string> imported;
        std::vector<std::string> leftOut;
    };
    // Names are matched in part: "-incl Tray" finds only In Tray, while "-excl In" removes In,
    // Inbox and In Tray together and leaves BUDGET.
    const Case cases[] = {
        {"-incl BUDGET", {"WORK.sbd/BUDGET"}, {"In", "Inbox", "In Tray"}},
        {"-incl Tray", {"In Tray"}, {"In", "Inbox", "WORK.sbd/BUDGET"}},
        {"-excl In", {"WORK.sbd/BUDGET"}, {"In", "Inbox", "In Tray"}},
    };
    const std::string root = "PROFILES/BOB/Mail/Eudora.sbd/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // Mailboxes of the case before would spoil the check of those left out. The first case
        // imports WORK.sbd/BUDGET, for example, and the second expects it to be absent.
        std::filesystem::remove_all(drive.Host("PROFILES/BOB/Mail"));
        drive.MakeDirectory("PROFILES/BOB/Mail");
        ASSERT_TRUE(Run(std::string("-c -eSrc C:\\EUDORA -fldr Eudora ") + c.keys));
        for (const std::string& name : c.imported)
            EXPECT_TRUE(drive.Exists(root + name)) << name;
        for (const std::string& name : c.leftOut)
            EXPECT_FALSE(drive.Exists(root + name)) << name;
    }
}

// Raises SIGINT at the first progress report, which an unattended run makes
// between two slices of a step.
class InterruptingMeter : public core::ProgressMeter {
  public:
    // std::raise returns after the signal handler has run, so the interrupt is already noted when
    // Show returns. A handler must be installed first, as SIGINT would otherwise end the test
    // process.
    void Show(uint16_t /*titleId*/, int /*percent*/) override {
        if (!raised) {
            raised = true;
            std::raise(SIGINT);
        }
    }
    void Finish() override {}
    bool raised = false;
};

TEST_F(UnattendedRunTest, AnInterruptStopsTheRunBetweenSlices) {
    // Taken before the run so that the listing afterwards shows any file the interrupted step left
    // in the Eudora directory.
    const std::vector<std::string> eudoraBefore = drive.List("EUDORA");
    platform::InstallInterruptHandler();
    InterruptingMeter meter;
    const bool succeeded = Run("-c -eSrc C:\\EUDORA -fldr Eudora -iset", &meter);
    // Comes before the assertions, since a failed ASSERT leaves the test at once and the noted
    // interrupt would then stop a later run.
    platform::ForgetInterrupt();
    ASSERT_TRUE(meter.raised);
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(failedStep, "mailboxes");
    // The steps after it never ran, and no copy is left beside the mailboxes.
    EXPECT_EQ(drive.Read("PROFILES/BOB/prefs.js"), kPrefs);
    EXPECT_EQ(drive.List("EUDORA"), eudoraBefore);
}

// Raises SIGINT when a path that holds a given text is first looked up or
// created: the scan identifies each folder before it enters it, and the
// settings step creates its temporary file before it copies prefs.js.
class InterruptingFileSystem : public testing_support::ForwardingFileSystem {
  public:
    InterruptingFileSystem(FileSystem& target, std::string trigger)
        : ForwardingFileSystem(target), trigger_(std::move(trigger)) {}
    FsResult Identify(std::string_view path, EntryIdentity& identity) override {
        // Counted before Check, so the call that raises the signal is not counted itself. With the
        // trigger WORK.FOL the count stays 0 if the scan stops there, and grows with each folder
        // looked up afterwards.
        identifiedAfter += raised ? 1 : 0;
        Check(path);
        return ForwardingFileSystem::Identify(path, identity);
    }
    FsResult CreateNew(std::string_view path, FileHandle& handle) override {
        // The signal is raised before the file is created, so the step meets the interrupt with a
        // temporary file already on the drive and has to remove it.
        Check(path);
        return ForwardingFileSystem::CreateNew(path, handle);
    }
    bool raised = false;
    size_t identifiedAfter = 0;  // folders looked up once it was raised

  private:
    void Check(std::string_view path) {
        // The flag limits the signal to the first matching path; later paths with the same text
        // pass through untouched.
        if (!raised && path.find(trigger_) != std::string_view::npos) {
            raised = true;
            std::raise(SIGINT);
        }
    }
    std::string trigger_;
};

// The scan of the Eudora directory and the settings step look at interrupts
// as the slices of the other steps do: the run stops there, nothing after it
// runs, prefs.js stays as it was and no temporary file is left.
TEST_F(UnattendedRunTest, AnInterruptStopsTheScanAndTheSettingsStep) {
    struct Case {
        const char* name;
        const char* trigger;
        const char* step;
    };
    // Gives the scan a further folder besides WORK.FOL, so that there is something it could still
    // look up if it went on after the interrupt.
    drive.Write("EUDORA/ZZZ.FOL/LAST.MBX", Message("last"));
    const Case cases[] = {
        {"during the scan", "WORK.FOL", "mailboxes"},
        {"during the settings step", "prefs.js", "settings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(drive.Host("PROFILES/BOB/Mail"));
        drive.MakeDirectory("PROFILES/BOB/Mail");
        InterruptingFileSystem files(platform::HostFiles(), c.trigger);
        platform::InstallInterruptHandler();
        bool succeeded = true;
        {
            // Installed only for the run, so the checks below look at the drive without going
            // through the interrupting file system.
            testing_support::ScopedFileSystem installed(files);
            succeeded = Run("-c -eSrc C:\\EUDORA -fldr Eudora -iset");
        }
        // Needed before the next case as well as before the assertions: an interrupt still noted
        // would stop the second run before it reached its settings step.
        platform::ForgetInterrupt();
        ASSERT_TRUE(files.raised);
        EXPECT_FALSE(succeeded);
        EXPECT_EQ(failedStep, c.step);
        EXPECT_EQ(drive.Read("PROFILES/BOB/prefs.js"), kPrefs);
        // The listing is compared in full, so neither a prefs.old nor a temporary file under
        // whatever name can go unnoticed.
        EXPECT_EQ(drive.List("PROFILES/BOB"), (std::vector<std::string>{"Mail", "prefs.js"}));
        // Only the scan comes before the first output. In the settings case the mailboxes are
        // already in place, so an empty Mail directory cannot be expected there.
        if (std::string_view(c.step) == "mailboxes") {
            EXPECT_EQ(files.identifiedAfter, 0u);
            EXPECT_TRUE(drive.List("PROFILES/BOB/Mail").empty());
        }
    }
    EXPECT_TRUE(messages.texts().empty());
}

TEST_F(UnattendedRunTest, MailboxStepGoesOnToAddressBooksAndSettings) {
    drive.Write("EUDORA/nndbase.txt", "alias kim kim@h1\r\n");
    // All three kinds of output are asked for in one command. The nickname file nndbase.txt
    // becomes Nickname.ldi, and the alias kim gives the line "mail: kim@h1" in it.
    ASSERT_TRUE(Run("-c -eSrc C:\\EUDORA -fldr Eudora -bDst C:\\AB\\ -iset"));
    EXPECT_TRUE(drive.Exists("PROFILES/BOB/Mail/Eudora.sbd/In"));
    EXPECT_NE(drive.Read("AB/Nickname.ldi").find("mail: kim@h1"), std::string::npos);
    EXPECT_EQ(drive.Read("PROFILES/BOB/prefs.js"), kUpdatedPrefs);
}

TEST_F(UnattendedRunTest, AttachmentsAreCopiedOrSkipped) {
    drive.Write("EUDORA/attach/A.TXT", "new");
    // The message names one attachment that is there and one, GONE.TXT, that is not. The run must
    // succeed all the same and make no copy for the missing one.
    drive.Write("EUDORA/Attach.mbx",
                "From joe Mon Jan 05 09:03:00 1998\r\nSubject: a\r\n\r\n"
                "Attachment Converted: C:\\EUDORA\\attach\\A.TXT\r\n"
                "Attachment Converted: C:\\EUDORA\\attach\\GONE.TXT\r\n");
    ASSERT_TRUE(Run("-c -eSrc C:\\EUDORA -fldr Eudora -incl Attach -aDst C:\\COPIES"));
    EXPECT_EQ(drive.Read("COPIES/A.TXT"), "new");
    EXPECT_FALSE(drive.Exists("COPIES/GONE.TXT"));

    // The copy is changed by hand so that its text shows what happened to it: "kept" after a run
    // with -aCol skip, "new" again after a run without that key, which replaces it.
    drive.Write("COPIES/A.TXT", "kept");
    ASSERT_TRUE(Run("-c -eSrc C:\\EUDORA -fldr Eudora -incl Attach -aDst C:\\COPIES -aCol skip"));
    EXPECT_EQ(drive.Read("COPIES/A.TXT"), "kept");
    ASSERT_TRUE(Run("-c -eSrc C:\\EUDORA -fldr Eudora -incl Attach -aDst C:\\COPIES"));
    EXPECT_EQ(drive.Read("COPIES/A.TXT"), "new");
}

// Only an entry that is not there is passed over silently. One that is there
// but cannot be reached is tried or searched, named in a message, and the run
// does the rest and then fails.
struct UnreachableEntry {
    const char* name;
    const char* keys;  // after -c -eSrc C:\EUDORA
    const char* entry;
    platform::FsResult cause;
    const char* lost;        // the output the entry would have given
    const char* kept;        // output of the rest of the run; "" for none
    const char* failedStep;  // "" for a run that succeeds without a message
    const char* said;        // part of the message that names the entry
};

void PrintTo(const UnreachableEntry& entry, std::ostream* out) {
    *out << entry.name;
}

class UnreachableEntryTest : public UnattendedRunTest,
                             public ::testing::WithParamInterface<UnreachableEntry> {};

TEST_P(UnreachableEntryTest, IsSkippedOnlyWhenAbsent) {
    const UnreachableEntry& c = GetParam();
    // The two nickname sources give different books: nndbase.txt becomes Nickname.ldi and
    // Nickname\Family.txt becomes Family.ldi. When one is made unreachable, the other can show
    // whether the rest of the run went on.
    drive.Write("EUDORA/nndbase.txt", "alias kim kim@h1\r\n");
    drive.Write("EUDORA/Nickname/Family.txt", "alias ann ann@h2\r\n");
    testing_support::FaultFileSystem faults(platform::HostFiles());
    testing_support::ScopedFileSystem installed(faults);
    faults.FailAccessTo(c.entry, c.cause);
    const bool succeeded = Run(std::string("-c -eSrc C:\\EUDORA ") + c.keys);
    EXPECT_FALSE(drive.Exists(c.lost));
    if (*c.kept != '\0') {
        EXPECT_TRUE(drive.Exists(c.kept));
    }
    // For an absent entry the test ends here, with a successful run and no message. The checks
    // below concern entries that exist but were denied.
    if (*c.failedStep == '\0') {
        EXPECT_TRUE(succeeded) << failedStep << ": " << failureReason;
        EXPECT_TRUE(messages.texts().empty());
        return;
    }
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(failedStep, c.failedStep) << failureReason;
    EXPECT_NE(failureReason.find(c.said), std::string::npos) << failureReason;
    // What was passed over is named on standard error as well; what stopped
    // a step is named once, in the reason.
    const bool passedOver = !failure;
    ASSERT_EQ(messages.texts().size(), passedOver ? 1u : 0u);
    if (passedOver) {
        EXPECT_NE(messages.texts()[0].find(c.said), std::string::npos) << messages.texts()[0];
    }
    // Directories that cannot be searched are reported under this step, and the reason has to give
    // the cause as well as the path.
    if (failedStep == "Eudora directory") {
        EXPECT_NE(failureReason.find(": access denied"), std::string::npos) << failureReason;
    }
}

// Four entries, each once as absent and once as denied, with the same file expected to be lost in
// both. A denied directory fails the step "Eudora directory", a denied file the step that would
// have converted it. NicknameFileDenied leaves kept empty, so that case does not check what became
// of the other address book.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreachableEntryTest,
    ::testing::Values(
        UnreachableEntry{"MailboxAbsent", "-fldr Eudora", "C:\\EUDORA\\Inbox.mbx",
                         platform::FsResult::notFound, "PROFILES/BOB/Mail/Eudora.sbd/Inbox",
                         "PROFILES/BOB/Mail/Eudora.sbd/In Tray", "", ""},
        UnreachableEntry{"MailboxDenied", "-fldr Eudora", "C:\\EUDORA\\Inbox.mbx",
                         platform::FsResult::accessDenied, "PROFILES/BOB/Mail/Eudora.sbd/Inbox",
                         "PROFILES/BOB/Mail/Eudora.sbd/In Tray", "mailboxes", "C:\\EUDORA\\Inbox.mbx"},
        UnreachableEntry{"FolderAbsent", "-fldr Eudora", "C:\\EUDORA\\WORK.FOL",
                         platform::FsResult::notFound,
                         "PROFILES/BOB/Mail/Eudora.sbd/WORK.sbd/BUDGET",
                         "PROFILES/BOB/Mail/Eudora.sbd/In", "", ""},
        UnreachableEntry{
            "FolderDenied", "-fldr Eudora", "C:\\EUDORA\\WORK.FOL",
            platform::FsResult::accessDenied, "PROFILES/BOB/Mail/Eudora.sbd/WORK.sbd/BUDGET",
            "PROFILES/BOB/Mail/Eudora.sbd/In", "Eudora directory", "C:\\EUDORA\\WORK.FOL\\"},
        UnreachableEntry{"NicknameFileAbsent", "-bDst C:\\AB\\", "C:\\EUDORA\\nndbase.txt",
                         platform::FsResult::notFound, "AB/Nickname.ldi", "AB/Family.ldi", "", ""},
        UnreachableEntry{"NicknameFileDenied", "-bDst C:\\AB\\", "C:\\EUDORA\\nndbase.txt",
                         platform::FsResult::accessDenied, "AB/Nickname.ldi", "", "address books",
                         "C:\\EUDORA\\nndbase.txt"},
        UnreachableEntry{"NicknameDirectoryAbsent", "-bDst C:\\AB\\", "C:\\EUDORA\\Nickname\\",
                         platform::FsResult::notFound, "AB/Family.ldi", "AB/Nickname.ldi", "", ""},
        UnreachableEntry{"NicknameDirectoryDenied", "-bDst C:\\AB\\", "C:\\EUDORA\\Nickname\\",
                         platform::FsResult::accessDenied, "AB/Family.ldi", "AB/Nickname.ldi",
                         "Eudora directory", "C:\\EUDORA\\Nickname\\"}),
    [](const ::testing::TestParamInfo<UnreachableEntry>& tested) { return tested.param.name; });

// A copy whose status cannot be taken may exist: it is not replaced, and the
// run fails as when the copy cannot be made.
TEST_F(UnattendedRunTest, AnAttachmentCopyThatCannotBeExaminedIsLeftAlone) {
    drive.Write("EUDORA/attach/A.TXT", "new");
    drive.Write("EUDORA/Attach.mbx",
                "From joe Mon Jan 05 09:03:00 1998\r\nSubject: a\r\n\r\n"
                "Attachment Converted: C:\\EUDORA\\attach\\A.TXT\r\n");
    drive.Write("COPIES/A.TXT", "kept");
    testing_support::FaultFileSystem faults(platform::HostFiles());
    testing_support::ScopedFileSystem installed(faults);
    // Only the status of the copy fails; the source stays readable, so the failure cannot come
    // from reading it.
    faults.FailStatusOf("C:\\COPIES\\A.TXT", platform::FsResult::ioError);
    EXPECT_FALSE(Run("-c -eSrc C:\\EUDORA -fldr Eudora -incl Attach -aDst C:\\COPIES"));
    EXPECT_EQ(failedStep, "attachments");
    // Compares the text, the path and the cause together, so the original I/O error must still be
    // carried by the failure and not be replaced by a general one.
    EXPECT_EQ(failure, (core::Failure{core::TextId::kUnableToCreateFile, "C:\\COPIES\\A.TXT",
                                      platform::FsResult::ioError}));
    EXPECT_EQ(drive.Read("COPIES/A.TXT"), "kept");
}

// Finished mailboxes wait to be synced together before they are renamed in:
// when that sync fails, none of them takes its target's place, each is named,
// and the report calls none of them written.
TEST_F(UnattendedRunTest, MailboxesThatNeverReachTheDiskAreNotReportedWritten) {
    testing_support::FaultFileSystem faults(platform::HostFiles());
    testing_support::ScopedFileSystem installed(faults);
    // Makes the first sync of the run fail, which is the one the finished mailboxes share.
    faults.FailCall(testing_support::FsOperation::sync, 1, platform::FsResult::ioError);
    app::UnattendedRun run(testing_support::Arguments("-c -eSrc C:\\EUDORA -fldr Eudora"));
    EXPECT_FALSE(run.CheckKeys() && run.RunSteps());
    EXPECT_EQ(run.failedStep(), "mailboxes");
    const std::vector<core::MailboxReport>& boxes = run.report().mailboxes;
    // The fixture's mailboxes: In, Inbox, In Tray and BUDGET in its folder. All four must be
    // listed although none was put in place.
    ASSERT_EQ(boxes.size(), 4u);
    for (const core::MailboxReport& box : boxes)
        EXPECT_EQ(box.action, core::TargetAction::notWritten) << box.name;
    // Stops the test if no failure was stored, since the next line dereferences it.
    ASSERT_TRUE(run.failure());
    EXPECT_EQ(run.failure()->text, core::TextId::kMailboxDiskError);
    EXPECT_FALSE(std::filesystem::exists(drive.Host("PROFILES/BOB/Mail/Eudora.sbd/In")));
}

TEST_F(UnattendedRunTest, AnAddressBookThatIsNotCommittedIsNotReportedWritten) {
    drive.Write("EUDORA/nndbase.txt", "alias kim kim@h1\r\n");
    testing_support::FaultFileSystem faults(platform::HostFiles());
    testing_support::ScopedFileSystem installed(faults);
    // Address books are the only output asked for, so the first rename is the one that would put
    // Nickname.ldi in place.
    faults.FailCall(testing_support::FsOperation::rename, 1, platform::FsResult::accessDenied);
    app::UnattendedRun run(testing_support::Arguments("-c -eSrc C:\\EUDORA -bDst C:\\AB\\"));
    EXPECT_FALSE(run.CheckKeys() && run.RunSteps());
    EXPECT_EQ(run.failedStep(), "address books");
    // An ASSERT, because front() on an empty list would be undefined.
    ASSERT_EQ(run.report().addressBooks.size(), 1u);
    EXPECT_EQ(run.report().addressBooks.front().action, core::TargetAction::notWritten);
    EXPECT_FALSE(std::filesystem::exists(drive.Host("AB/Nickname.ldi")));
}

TEST_F(UnattendedRunTest, AttachmentCopyNeverEmptiesItsSource) {
    drive.Write("EUDORA/attach/A.TXT", "original");
    drive.Write("EUDORA/Attach.mbx",
                "From joe Mon Jan 05 09:03:00 1998\r\nSubject: a\r\n\r\n"
                "Attachment Converted: C:\\EUDORA\\attach\\A.TXT\r\n");
    // A destination inside the Eudora directory is refused before anything
    // is written.
    EXPECT_FALSE(Run("-c -eSrc C:\\EUDORA -fldr Eudora -incl Attach -aDst C:\\EUDORA\\attach"));
    EXPECT_EQ(failedStep, "attachments");
    EXPECT_EQ(drive.Read("EUDORA/attach/A.TXT"), "original");
    EXPECT_FALSE(drive.Exists("PROFILES/BOB/Mail/Eudora.sbd"));
}

// Another run into the same profile makes every directory a moment before
// this one does.
class RacingFileSystem : public testing_support::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    // The first call plays the other run, and its result is dropped. The caller gets the result of
    // the second, which finds the directory already there.
    platform::FsResult MakeDirectory(std::string_view path) override {
        (void)target().MakeDirectory(path);
        return target().MakeDirectory(path);
    }
};

TEST_F(UnattendedRunTest, DirectoriesMadeByAnotherRunCountAsMade) {
    drive.Write("EUDORA/nndbase.txt", "alias kim kim@h1\r\n");
    RacingFileSystem racing(platform::HostFiles());
    testing_support::ScopedFileSystem installed(racing);
    ASSERT_TRUE(Run("-c -eSrc C:\\EUDORA -fldr Eudora -aDst C:\\COPIES -bDst C:\\AB\\"))
        << failedStep << ": " << failureReason;
    EXPECT_TRUE(drive.Exists("PROFILES/BOB/Mail/Eudora.sbd/WORK.sbd/BUDGET"));
    EXPECT_TRUE(drive.Exists("AB/Nickname.ldi"));
    EXPECT_TRUE(messages.texts().empty());
}

// Another run's sweep tries every temporary file of this one at the worst
// moment: a target just before it is renamed into place, the attachment list
// just before it is read. Each is still locked then.
class SweepingFileSystem : public testing_support::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    platform::FsResult OpenRead(std::string_view path, platform::FileHandle& handle) override {
        // The attachment list is recognised by its name and the targets by ".primport-" in theirs.
        // Other files pass through without a sweep, which keeps the count exact.
        if (path.find("primport-attachments") != std::string_view::npos)
            Sweep(path);
        return target().OpenRead(path, handle);
    }
    platform::FsResult Rename(std::string_view from, std::string_view to) override {
        if (from.find(".primport-") != std::string_view::npos)
            Sweep(from);
        return target().Rename(from, to);
    }
    size_t sweeps() const { return sweeps_; }

  private:
    void Sweep(std::string_view path) {
        ++sweeps_;
        // Goes to the wrapped file system and expects the refusal "locked". Were the file deleted
        // instead, the rename or read that follows would have nothing to work on.
        EXPECT_EQ(target().DeleteUnlocked(path), platform::FsResult::locked) << path;
    }
    // Guards against a test that passes without testing: if the temporary names no longer matched,
    // no sweep would be tried and the expectation in Sweep would never be reached.
    size_t sweeps_ = 0;
};

TEST_F(UnattendedRunTest, AnotherRunsSweepNeverTakesALiveFile) {
    drive.Write("EUDORA/attach/A.TXT", "a");
    drive.Write("EUDORA/Attach.mbx",
                "From joe Mon Jan 05 09:03:00 1998\r\nSubject: a\r\n\r\n"
                "Attachment Converted: C:\\EUDORA\\attach\\A.TXT\r\n");
    drive.Write("EUDORA/nndbase.txt", "alias kim kim@h1\r\n");
    SweepingFileSystem sweeping(platform::HostFiles());
    testing_support::ScopedFileSystem installed(sweeping);
    // -incl Attach limits the run to one mailbox, so there is one rename for it. With the
    // fixture's other mailboxes the number of sweeps would be higher.
    ASSERT_TRUE(
        Run("-c -eSrc C:\\EUDORA -fldr Eudora -incl Attach -aDst C:\\COPIES -bDst "
            "C:\\AB\\"))
        << failedStep << ": " << failureReason;
    EXPECT_EQ(drive.Read("COPIES/A.TXT"), "a");
    EXPECT_TRUE(drive.Exists("AB/Nickname.ldi"));
    EXPECT_TRUE(drive.Exists("PROFILES/BOB/Mail/Eudora.sbd/Attach"));
    // The mailbox, the address book, the attachment copy and the list.
    EXPECT_EQ(sweeping.sweeps(), 4u);
}

// Turns one attachment file into a directory the moment the attachment
// copy starts reading its list: the file was readable when its line was met.
class ListOpenSwapsAttachment : public testing_support::ForwardingFileSystem {
  public:
    ListOpenSwapsAttachment(platform::FileSystem& target, std::string hostPath)
        : ForwardingFileSystem(target), hostPath_(std::move(hostPath)) {}
    platform::FsResult OpenRead(std::string_view path, platform::FileHandle& handle) override {
        // The name is tested first, so other files that are opened do not touch the attachment.
        // remove returns true only if it deleted something; should the list be opened again, the
        // empty directory is deleted and made anew, with the same result.
        if (path.find("primport-attachments") != std::string_view::npos &&
            std::filesystem::remove(hostPath_)) {
            std::filesystem::create_directory(hostPath_);
        }
        return target().OpenRead(path, handle);
    }

  private:
    std::string hostPath_;
};

// An attachment that cannot be read when it is copied is reported on its own
// line; the others are copied, the address books and settings are done, and
// the run fails at the end.
TEST_F(UnattendedRunTest, AttachmentThatCannotBeCopiedIsPassedOver) {
    // B.TXT, the one that is swapped, stands between the other two, so the test shows that copying
    // goes on after the failure and not just that earlier copies are kept. The content of each
    // file is its own name.
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"})
        drive.Write(std::string("EUDORA/attach/") + name, name);
    drive.Write("EUDORA/Attach.mbx",
                "From joe Mon Jan 05 09:03:00 1998\r\nSubject: a\r\n\r\n"
                "Attachment Converted: C:\\EUDORA\\attach\\A.TXT\r\n"
                "Attachment Converted: C:\\EUDORA\\attach\\B.TXT\r\n"
                "Attachment Converted: C:\\EUDORA\\attach\\C.TXT\r\n");
    drive.Write("EUDORA/nndbase.txt", "alias kim kim@h1\r\n");
    ListOpenSwapsAttachment swapping(platform::HostFiles(), drive.Host("EUDORA/attach/B.TXT"));
    testing_support::ScopedFileSystem installed(swapping);
    EXPECT_FALSE(
        Run("-c -eSrc C:\\EUDORA -fldr Eudora -incl Attach -aDst C:\\COPIES "
            "-bDst C:\\AB\\ -iset"));
    // The later steps succeed, yet the run still reports the step that passed something over. The
    // reason gives only the number of files; the message below names the file.
    EXPECT_EQ(failedStep, "attachments");
    EXPECT_NE(failureReason.find("1 attachment file(s) could not be read"), std::string::npos)
        << failureReason;
    ASSERT_EQ(messages.texts().size(), 1u);
    EXPECT_NE(messages.texts().front().find(
                  "original attachment file for copying: \"C:\\EUDORA\\attach\\B.TXT\""),
              std::string::npos)
        << messages.texts().front();
    // The full listing shows that no empty B.TXT and no temporary file remain beside the two
    // copies.
    EXPECT_EQ(drive.List("COPIES"), (std::vector<std::string>{"A.TXT", "C.TXT"}));
    EXPECT_NE(drive.Read("AB/Nickname.ldi").find("mail: kim@h1"), std::string::npos);
    EXPECT_EQ(drive.Read("PROFILES/BOB/prefs.js"), kUpdatedPrefs);
}

}  // namespace
