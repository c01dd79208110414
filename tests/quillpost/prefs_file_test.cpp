/*
 * Checks how the mail directory is found from the prefs.js of a profile, and when the default
 * below that profile is used instead. Most tests write a prefs.js to a temporary drive and run a
 * lookup through the fixture, which sets the profile, searches and then fetches the result, in
 * that order. The cases cover the line syntax, lines that straddle reads, unreadable files and a
 * second lookup with the same object.
 */
#include "quillpost/prefs_file.h"

#include <gtest/gtest.h>

#include <string>

#include "core/resources.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_drive.h"

namespace {

// The profile directory followed by Mail, which a lookup gives when no usable preference is found.
constexpr char kDefaultMail[] = "C:\\PROFILE\\Mail\\";

class PrefsLookupTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The bundle is installed before the texts are loaded, so that it is in place when loading
        // starts.
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
    }

    // The mail directory found for a profile whose prefs.js holds bytes.
    std::string MailDirectoryFor(std::string_view bytes) {
        // Each call replaces the file of the call before, so all cases of a table can share one
        // drive.
        drive.Write("PROFILE/prefs.js", bytes);
        return Lookup("C:\\PROFILE\\");
    }

    std::string Lookup(std::string_view profileDirectory) {
        // A new object for each lookup keeps an earlier result from showing through.
        quillpost::PrefsFile prefs;
        prefs.SetProfileDirectory(profileDirectory);
        prefs.FindMailDirectory();
        std::string directory;
        prefs.GetMailDirectory(directory);
        return directory;
    }

    // Each test gets its own fixture object and so its own drive, which starts without a prefs.js.
    testing_support::TempDrive drive;
};

struct LookupCase {
    const char* name;
    std::string prefs;
    std::string mailDirectory;
};

TEST_F(PrefsLookupTest, FindsTheMailDirectoryPreference) {
    // Backslashes are escaped both in this source and in the prefs file: four here are two in the
    // file and one in the result. The result ends in one backslash whether or not the value had
    // one, and longer runs shrink to one. A line that does not match in full leaves the default in
    // place.
    const LookupCase cases[] = {
        {"doubled backslashes", "user_pref(\"mail.directory\", \"C:\\\\Mail\\\\john\");\r\n",
         "C:\\Mail\\john\\"},
        {"case, blanks and another delimiter", "USER_PREF ( \"MAIL.DIRECTORY\" , 'D:\\mail' )\r\n",
         "D:\\mail\\"},
        {"among other lines",
         "// Quillpost prefs\r\n\r\nuser_pref(\"mail.check\", true);\r\n"
         "  user_pref(\"mail.directory\", \"C:\\\\M\\\\\");\r\nuser_pref(\"z\", 1);\r\n",
         "C:\\M\\"},
        {"longer key is no match", "user_pref(\"mail.directory2\", \"x\");\r\n", kDefaultMail},
        {"shorter key is no match", "user_pref(\"mail.director\", \"x\");\r\n", kDefaultMail},
        {"no such line", "user_pref(\"mail.check\", true);\r\n", kDefaultMail},
        {"empty file", "", kDefaultMail},
        {"first match wins",
         "user_pref(\"mail.directory\", \"C:\\\\One\");\nuser_pref(\"mail.directory\", "
         "\"C:\\\\Two\");\n",
         "C:\\One\\"},
        {"last line without closing quote",
         "user_pref(\"z\", 1);\r\nuser_pref(\"mail.directory\", \"C:\\\\Last", "C:\\Last\\"},
        // The line break is no part of the value.
        {"last line without closing quote, then a line break",
         "user_pref(\"mail.directory\", \"C:\\\\Last\r\n", "C:\\Last\\"},
        {"missing closing quote before more lines",
         "user_pref(\"mail.directory\", \"C:\\\\Open\r\nuser_pref(\"x\", \"y\");\r\n",
         "C:\\Open\\"},
        {"missing comma", "user_pref(\"mail.directory\" \"C:\\\\x\");\r\n", kDefaultMail},
        {"letter as delimiter", "user_pref(\"mail.directory\", C:\\\\x);\r\n", kDefaultMail},
        {"no opening quote", "user_pref(mail.directory, \"C:\\\\x\");\r\n", kDefaultMail},
        {"commented out", "// user_pref(\"mail.directory\", \"C:\\\\x\");\r\n", kDefaultMail},
        {"line of blanks before", "   \t\r\n  user_pref(\"mail.directory\", \"C:\\\\B\");",
         "C:\\B\\"},
        {"LF and CR line ends", "x\ny\rz\n\ruser_pref(\"mail.directory\", \"C:\\\\E\")\r",
         "C:\\E\\"},
        {"runs of backslashes", "user_pref(\"mail.directory\", \"C:\\\\\\\\\\\\A\\\\\\\\B\");",
         "C:\\A\\B\\"},
        {"host path", "user_pref(\"mail.directory\", \"" + drive.Host("mail/ann") + "\");",
         "C:\\mail\\ann\\"},
        {"after a line longer than the buffer",
         "// " + std::string(3000, 'c') + "\r\nuser_pref(\"mail.directory\", \"C:\\\\Far\");\r\n",
         "C:\\Far\\"},
        {"binary bytes before",
         std::string("\0\x01\xff\x80\r\n\0user_pref(\"mail.directory\", \"C:\\\\N\");", 8) +
             "\nuser_pref(\"mail.directory\", \"C:\\\\Bin\");\n",
         "C:\\Bin\\"},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MailDirectoryFor(c.prefs), c.mailDirectory);
    }
}

TEST_F(PrefsLookupTest, FindsTheLineWhereverTheBufferBoundaryFalls) {
    const std::string line = "user_pref(\"mail.directory\", \"C:\\\\Moved\");\r\n";
    // The wanted line starts at byte 905 for the first padding and at 1105 for the last, moving by
    // one each time. It is 43 bytes long, so a read boundary around byte 1000 falls before, inside
    // and after it.
    for (size_t padding = 900; padding <= 1100; ++padding) {
        SCOPED_TRACE(padding);
        const std::string prefs = "// " + std::string(padding, 'c') + "\r\n" + line +
                                  "user_pref(\"mail.directory\", \"C:\\\\Later\");\r\n";
        ASSERT_EQ(MailDirectoryFor(prefs), "C:\\Moved\\");
    }
}

TEST_F(PrefsLookupTest, DefaultWithoutAReadablePrefsFile) {
    EXPECT_EQ(Lookup("C:\\PROFILE\\"), kDefaultMail);
    // The profile directory may come without its closing backslash.
    EXPECT_EQ(Lookup("C:\\PROFILE"), kDefaultMail);
    // A directory of that name exists but cannot be read as a file.
    drive.MakeDirectory("PROFILE/prefs.js");
    EXPECT_EQ(Lookup("C:\\PROFILE\\"), kDefaultMail);
}

TEST_F(PrefsLookupTest, ReadErrorKeepsTheDefault) {
    // The long comment puts the preference behind the data of the first read, so the failing
    // second read comes before it is seen.
    drive.Write("PROFILE/prefs.js", "// " + std::string(2000, 'c') +
                                        "\r\nuser_pref(\"mail.directory\", \"C:\\\\M\");\r\n");
    testing_support::FaultFileSystem faults(platform::HostFiles());
    // Declared after faults and so destroyed first, which keeps the file system alive for as long
    // as it is installed.
    testing_support::ScopedFileSystem installed(faults);
    faults.FailCall(testing_support::FsOperation::read, 2, platform::FsResult::ioError);
    EXPECT_EQ(Lookup("C:\\PROFILE\\"), kDefaultMail);
    // Shows that the lookup did reach the failing read; without it, the default could have another
    // cause.
    EXPECT_EQ(faults.FaultsFired(), 1u);
    // As many closes as opens means the file is closed after the error too.
    EXPECT_EQ(faults.Calls(testing_support::FsOperation::close),
              faults.Calls(testing_support::FsOperation::open));
}

TEST_F(PrefsLookupTest, ALaterLookupReplacesTheEarlierProfile) {
    drive.Write("A/prefs.js", "user_pref(\"mail.directory\", \"C:\\\\AM\");");
    quillpost::PrefsFile prefs;
    prefs.SetProfileDirectory("C:\\A\\");
    prefs.FindMailDirectory();
    prefs.SetProfileDirectory("C:\\B\\");
    prefs.FindMailDirectory();
    std::string directory;
    prefs.GetMailDirectory(directory);
    EXPECT_EQ(directory, "C:\\B\\Mail\\");
}

}  // namespace
