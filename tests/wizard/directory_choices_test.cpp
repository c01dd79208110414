/*
 * Checks the lists offered for Eudora directories, installations and profiles, and the test of the
 * selected entries before the wizard goes on. Files are laid out on a temporary drive that stands
 * for C:. The lists are then filled either by BuildFromCandidates, from paths such as a disk
 * search finds, or by hand. CheckInto carries the selected entries into an ImportJob, or shows one
 * message and stays on the page. The catalogue WINDOWS/lmvd.ini supplies the profiles and the
 * current user.
 */
#include "wizard/directory_choices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/import_job.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/drive_map.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/support/captured_messages.h"
#include "tests/support/message_texts.h"
#include "tests/support/temp_drive.h"

namespace {

using Strings = std::vector<std::string>;

// Read in binary mode, because the version is later patched at fixed distances from a byte
// sequence. A file that cannot be opened gives an empty string, not an error.
std::string VersionFixture() {
    std::ifstream in(std::string(PRIMPORT_SOURCE_DIR) + "/tests/data/version/pe32-version.dll",
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fixture program (product version 4.2) with its major version changed.
std::string ProgramOfMajorVersion(uint16_t major) {
    std::string image = VersionFixture();
    const std::string signature = "\xBD\x04\xEF\xFE";
    // The product version begins 4 + 4 + 8 = 16 bytes after the signature's start. Its minor word
    // fills bytes 16 and 17, so the major word is at 18 and 19, low byte first: version 3 is
    // stored as 03 00.
    const size_t at = image.find(signature);
    EXPECT_NE(at, std::string::npos);
    // VS_FIXEDFILEINFO: signature, struct version, file version (8 bytes),
    // then the product version, minor word first.
    image[at + 18] = static_cast<char>(major & 0xFF);
    image[at + 19] = static_cast<char>(major >> 8);
    return image;
}

class DirectoryChoicesTest : public ::testing::Test {
  protected:
    // Once is enough for the suite, as no test changes the texts.
    static void SetUpTestSuite() {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
    }

    // An installation below C:\NAME\PROGRAM with the given DLL names.
    void WriteInstall(const std::string& name, const std::string& program, const Strings& files) {
        drive.Write(name + "/PROGRAM/LUMIVARD.EXE", program);
        for (const std::string& file : files)
            drive.Write(name + "/PROGRAM/" + file, "x");
    }

    // The users are whole lines, each with its line end, because the next section header follows
    // them directly. An empty string gives a section without profiles.
    void WriteProfiles(std::string_view users, std::string_view current) {
        drive.Write("WINDOWS/lmvd.ini",
                    std::string("[Users]\r\n") + std::string(users) +
                        "[Users Additional Info]\r\nCurrentUser=" + std::string(current) + "\r\n");
    }

    testing_support::TempDrive drive;
};

TEST_F(DirectoryChoicesTest, BuildsTheListsFromWhatTheSearchFound) {
    // A directory is listed when it holds both IN.MBX and OUT.MBX, in upper or lower case. OLD has
    // no OUT.MBX and is left out, while NEW with its mixed spelling is kept.
    for (const char* file :
         {"EUDORA/IN.MBX", "EUDORA/OUT.MBX", "OLD/IN.MBX", "NEW/in.mbx", "NEW/Out.Mbx"}) {
        drive.Write(file, "x");
    }
    const std::string v4 = VersionFixture();
    // Each refused installation fails on one point: ONE16 has a single DLL ending in 16, TWO32 has
    // two ending in 32, OLD3 has major version 3, NOVER has no version, and NOLDAP has neither
    // LVLDAP.DLL nor a Defaults/Mail directory. DEFMAIL lacks that DLL as well, but its
    // Defaults/Mail directory makes up for it.
    WriteInstall("QUILL", v4, {"A16.DLL", "B16.DLL", "C32.DLL", "LVLDAP.DLL"});
    WriteInstall("ONE16", v4, {"A16.DLL", "LVLDAP.DLL"});
    WriteInstall("TWO32", v4, {"A16.DLL", "B16.DLL", "C32.DLL", "D32.DLL", "LVLDAP.DLL"});
    WriteInstall("OLD3", ProgramOfMajorVersion(3), {"A16.DLL", "B16.DLL", "LVLDAP.DLL"});
    WriteInstall("NOVER", "MZ no version", {"A16.DLL", "B16.DLL", "LVLDAP.DLL"});
    WriteInstall("NOLDAP", v4, {"A16.DLL", "B16.DLL"});
    WriteInstall("DEFMAIL", v4, {"A16.DLL", "B16.DLL"});
    drive.MakeDirectory("DEFMAIL/PROGRAM/Defaults/Mail");
    // Bobby stands ahead of Bob in the file and so wins, although Bob is the closer match. The
    // comparison ignores case, as the current user is written "bob".
    WriteProfiles("Bobby=C:\\P\\BOBBY\r\nBob=C:\\P\\BOB\r\nAnn=C:\\P\\ANN\r\n", "bob");

    wizard::DirectoryChoices choices;
    for (const char* candidate : {"C:\\EUDORA\\IN.MBX", "C:\\OLD\\IN.MBX", "C:\\NEW\\in.mbx"})
        choices.eudoraCandidates.push_back(candidate);
    for (const char* name : {"QUILL", "ONE16", "TWO32", "OLD3", "NOVER", "NOLDAP", "DEFMAIL"})
        choices.installCandidates.push_back("C:\\" + std::string(name) + "\\PROGRAM\\LUMIVARD.EXE");
    choices.BuildFromCandidates();

    // The entries are directories that end in a backslash. The mailbox name is cut from a Eudora
    // candidate; an installation loses both the program's name and the PROGRAM directory above it.
    EXPECT_EQ(choices.eudoraDirectories.entries, (Strings{"C:\\EUDORA\\", "C:\\NEW\\"}));
    EXPECT_EQ(choices.eudoraDirectories.selected, 0);
    EXPECT_EQ(choices.installDirectories.entries, (Strings{"C:\\QUILL\\", "C:\\DEFMAIL\\"}));
    EXPECT_EQ(choices.installDirectories.selected, 0);
    // The current user "bob" selects the first profile that begins with it.
    EXPECT_EQ(choices.profiles.entries, (Strings{"Bobby", "Bob", "Ann"}));
    EXPECT_EQ(choices.profiles.Selected(), "Bobby");

    // A new search over nothing empties the lists; no current profile that
    // matches selects the first.
    WriteProfiles("Ann=C:\\P\\ANN\r\nCarl=C:\\P\\C\r\n", "Zed");
    choices.eudoraCandidates.clear();
    choices.installCandidates.clear();
    // The lists are built anew and not added to, and the catalogue is read again. Profiles do not
    // depend on the candidates, so they appear although the other two lists are empty and have -1
    // as their selection.
    choices.BuildFromCandidates();
    EXPECT_TRUE(choices.eudoraDirectories.entries.empty());
    EXPECT_EQ(choices.eudoraDirectories.selected, -1);
    EXPECT_TRUE(choices.installDirectories.entries.empty());
    EXPECT_EQ(choices.profiles.Selected(), "Ann");
}

TEST_F(DirectoryChoicesTest, ChosenFilesGiveTheirDirectoriesUntested) {
    wizard::DirectoryChoices choices;
    choices.eudoraDirectories.Append("C:\\EUDORA\\");
    // Nothing was written for D:\MAIL, yet the directory is taken, because a file the user chose
    // is not looked at again.
    choices.AddChosenMailbox("D:\\MAIL\\BOX.MBX");
    // The same choice made twice is listed twice. Each addition becomes the selected entry, here
    // index 2.
    choices.AddChosenMailbox("D:\\MAIL\\BOX.MBX");
    EXPECT_EQ(choices.eudoraDirectories.entries,
              (Strings{"C:\\EUDORA\\", "D:\\MAIL\\", "D:\\MAIL\\"}));
    EXPECT_EQ(choices.eudoraDirectories.selected, 2);
    choices.AddChosenProgram("C:\\QUILL\\PROGRAM\\LUMIVARD.EXE");
    EXPECT_EQ(choices.installDirectories.Selected(), "C:\\QUILL\\");
}

TEST_F(DirectoryChoicesTest, NextChecksInstallationProfileAndEudoraInThatOrder) {
    // The content "x" carries no version, and still the first case below passes: CheckInto asks
    // less of an installation than BuildFromCandidates does.
    drive.Write("QUILL/PROGRAM/LUMIVARD.EXE", "x");
    // Ann's prefs.js names no mail directory, and the profile is good with a Mail directory beside
    // the file. The one for NOMAIL names a directory that does not exist, which makes that profile
    // invalid.
    drive.Write("P/ANN/prefs.js", "user_pref(\"mail.check\", true);\r\n");
    drive.MakeDirectory("P/ANN/Mail");
    drive.Write("P/NOMAIL/prefs.js", "user_pref(\"mail.directory\", \"C:\\\\GONE\");\r\n");
    drive.MakeDirectory("P/NOPREFS");
    drive.MakeDirectory("CHOSEN");
    WriteProfiles(
        "Ann=C:\\P\\ANN\r\nNoMail=C:\\P\\NOMAIL\r\nNoPrefs=C:\\P\\NOPREFS\r\n"
        "Nowhere=\r\n",
        "Ann");

    struct Case {
        const char* name;
        const char* install;
        const char* profile;
        const char* eudora;
        wizard::PageAnswer answer;
        uint16_t message;  // the text shown, 0 for none
        const char* profileName;
        const char* eudoraDir;
    };
    // The order of the checks shows in the job. When the installation or the profile fails,
    // profileName stays empty; when only the Eudora directory fails, the profile has already been
    // stored, so Ann is expected there with an empty eudoraDir.
    const Case cases[] = {
        {"all good, a chosen directory without mailboxes", "C:\\QUILL", "Ann", "C:\\CHOSEN",
         wizard::kGoOn, 0, "Ann", "C:\\CHOSEN\\"},
        {"no installation", "", "Ann", "C:\\CHOSEN", wizard::kStay,
         core::TextId::kInvalidInstallDirectory, "", ""},
        {"installation gone", "C:\\GONE\\", "Ann", "C:\\CHOSEN", wizard::kStay,
         core::TextId::kInvalidInstallDirectory, "", ""},
        {"no profile", "C:\\QUILL\\", "", "C:\\CHOSEN", wizard::kStay,
         core::TextId::kInvalidProfile, "", ""},
        {"profile without prefs.js", "C:\\QUILL\\", "NoPrefs", "C:\\CHOSEN", wizard::kStay,
         core::TextId::kInvalidProfile, "", ""},
        {"profile whose mail directory is gone", "C:\\QUILL\\", "NoMail", "C:\\CHOSEN",
         wizard::kStay, core::TextId::kInvalidProfile, "", ""},
        {"profile without a directory", "C:\\QUILL\\", "Nowhere", "C:\\CHOSEN", wizard::kStay,
         core::TextId::kInvalidProfile, "", ""},
        {"no Eudora directory", "C:\\QUILL\\", "Ann", "", wizard::kStay,
         core::TextId::kNoEudoraMailboxes, "Ann", ""},
        {"Eudora directory gone", "C:\\QUILL\\", "Ann", "C:\\GONE", wizard::kStay,
         core::TextId::kNoEudoraMailboxes, "Ann", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wizard::DirectoryChoices choices;
        // An empty entry leaves the list without a selection, as if the user had picked nothing.
        // Otherwise the index returned by Append becomes the selection.
        auto choose = [](wizard::ChoiceList& list, const char* entry) {
            if (*entry != '\0')
                list.selected = list.Append(entry);
        };
        choose(choices.installDirectories, c.install);
        choose(choices.profiles, c.profile);
        choose(choices.eudoraDirectories, c.eudora);
        core::ImportJob job;
        // Made anew for each case and before CheckInto, so that it holds the messages of this case
        // alone.
        testing_support::CapturedMessages messages;
        EXPECT_EQ(choices.CheckInto(job), c.answer);
        if (c.message == 0) {
            EXPECT_TRUE(messages.texts().empty());
        } else {
            ASSERT_EQ(messages.texts().size(), 1u);
            EXPECT_EQ(messages.texts()[0], testing_support::MessageText(c.message));
        }
        EXPECT_EQ(job.profileName, c.profileName);
        // The job's directory gains a final backslash that the entry lacks: C:\CHOSEN becomes
        // C:\CHOSEN\.
        EXPECT_EQ(job.eudoraDir, c.eudoraDir);
        // A good profile leaves its directory in the job.
        EXPECT_EQ(job.profileDirectory, *c.profileName == '\0' ? "" : "C:\\P\\ANN\\");
    }
}

// With no drive of the old computer, no catalogue in the Windows directory
// or one that cannot be read, Next says which file was looked for and what
// to set, in place of the message about a badly configured user.
TEST_F(DirectoryChoicesTest, ACatalogueNeverFoundSaysWhatToSet) {
    drive.Write("QUILL/PROGRAM/LUMIVARD.EXE", "x");
    // With a drive mapped, the message gives the DOS path and the host path behind it in brackets.
    // Without one there is no host path to give, so the last row expects the DOS path alone.
    const std::string file = "C:\\WINDOWS\\lmvd.ini (" + drive.Host("WINDOWS/lmvd.ini") + ")";
    const struct {
        const char* name;
        bool drives;
        bool catalogueDirectory;  // a directory where the file should be
        std::string named;        // the file as the message names it
        uint16_t problem;
        uint16_t advice;  // 0: nothing to set
    } cases[] = {
        // in this order: each leaves what the next one needs
        {"no lmvd.ini", true, false, file, core::TextId::kNoCatalogueFile,
         core::TextId::kNameTheWindowsDirectory},
        {"lmvd.ini unreadable", true, true, file, core::TextId::kUnreadableCatalogue, 0},
        {"no drive mapped", false, false, "C:\\WINDOWS\\lmvd.ini", core::TextId::kNoDriveMapped,
         core::TextId::kNameTheDrives},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The map without drives stays in force for the rest of the loop, so the row that installs
        // it has to be the last.
        if (!c.drives)
            platform::InstallDriveMap(platform::DriveMap::FromDrives({}, "C:\\WINDOWS\\"));
        if (c.catalogueDirectory) {
            drive.MakeDirectory("WINDOWS/lmvd.ini");
        }
        wizard::DirectoryChoices choices;
        choices.installDirectories.selected = choices.installDirectories.Append("C:\\QUILL");
        core::ImportJob job;
        testing_support::CapturedMessages messages;
        EXPECT_TRUE(choices.SayWhatIsMissing());
        // CheckInto shows the same text that SayWhatIsMissing has just shown, which is why two
        // equal messages are expected. In the last row C:\QUILL cannot be reached either, and
        // still the catalogue is what the message is about.
        EXPECT_EQ(choices.CheckInto(job), wizard::kStay);
        ASSERT_EQ(messages.texts().size(), 2u);
        EXPECT_EQ(messages.texts()[0], messages.texts()[1]);
        const std::string& shown = messages.texts()[0];
        // Problem and advice are parts of one message, the advice at its end. Only start and end
        // are compared, so the text between them may change freely.
        EXPECT_TRUE(shown.starts_with(testing_support::MessageText(c.problem, c.named))) << shown;
        if (c.advice != 0) {
            EXPECT_TRUE(shown.ends_with(core::LoadText(c.advice))) << shown;
        }
    }
}

TEST_F(DirectoryChoicesTest, ACatalogueThatIsThereSaysNothingMore) {
    // The catalogue has no profiles and no current user, but it can be read, and that is enough
    // for nothing to be said.
    WriteProfiles("", "");
    wizard::DirectoryChoices choices;
    testing_support::CapturedMessages messages;
    EXPECT_FALSE(choices.SayWhatIsMissing());
    EXPECT_TRUE(messages.texts().empty());
}

}  // namespace
