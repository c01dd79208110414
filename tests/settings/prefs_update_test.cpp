/*
 * Drives the update of a profile's prefs.js from the imported values down to the names and bytes
 * left in the directory. A run copies prefs.js to a temporary file named prefs.js plus one
 * character, replacing or dropping known statements and appending missing ones, then keeps the old
 * file as prefs.old and puts the new one in its place. The first tests check the text produced,
 * the later ones make single file calls fail and check that the old settings survive. The
 * fixture's Run holds the outcome for them, and file systems that fail, forward or live in memory
 * are installed for a scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "settings/prefs_update.h"
#include "tests/support/allocation_budget.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/lock_holder.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/temp_drive.h"

namespace {

using settings::PrefsValues;
using testing_support::FsOperation;

const PrefsValues kNoValues{};

// The position decides the meaning: SMTP server, POP server, leave on server, POP name, return
// address, user name. An empty optional means that the key is left alone.
const PrefsValues kAllValues{"smtp.example.com", "pop.example.com", "true", "ann",
                             "ann@example.com",  "Ann Lee"};

// The lines in the order in which they are appended. Six values give seven lines, because the
// return address is written as reply_to and again as useremail, and the latter comes last. The
// third value is written without quotes.
const std::string kAllLines =
    "user_pref(\"network.hosts.smtp_server\", \"smtp.example.com\");\r\n"
    "user_pref(\"network.hosts.pop_server\", \"pop.example.com\");\r\n"
    "user_pref(\"mail.leave_on_server\", true);\r\n"
    "user_pref(\"mail.pop_name\", \"ann\");\r\n"
    "user_pref(\"mail.identity.reply_to\", \"ann@example.com\");\r\n"
    "user_pref(\"mail.identity.username\", \"Ann Lee\");\r\n"
    "user_pref(\"mail.identity.useremail\", \"ann@example.com\");\r\n";

PrefsValues SmtpOnly(const char* server) {
    PrefsValues values;
    values[0] = server;
    return values;
}

// Each test gets a temporary drive of its own and a Run that stores its result in outcome. Tests
// that need a special file system install it first and then call Run as usual.
class PrefsUpdateTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
    }

    // The allocation budget is not part of the fixture, so it would go on limiting the tests that
    // follow. Lifting it here also covers a test that ends early.
    void TearDown() override { testing_support::SetAllocationBudget(std::nullopt); }

    // Runs the update, keeping its outcome; true when prefs.js was replaced.
    bool Run(const PrefsValues& values, std::string eudoraDirectory = "") {
        settings::PrefsUpdateRequest request;
        request.profileDirectory = profileDirectory;
        request.values = values;
        request.eudoraDirectory = std::move(eudoraDirectory);
        outcome = settings::UpdatePrefs(request);
        // The report and the failure must agree: a run either wrote the file or says why it did
        // not.
        EXPECT_EQ(outcome.report.written, !outcome.failure);
        return !outcome.failure;
    }

    // Writes prefs.js, runs the update and returns the new prefs.js.
    std::string Update(std::string_view prefs, const PrefsValues& values) {
        drive.Write("PROFILE/prefs.js", prefs);
        EXPECT_TRUE(Run(values));
        // The backup has to hold the exact bytes from before the run. Comparing inside EXPECT_TRUE
        // keeps a mismatch in a file of several megabytes from being printed.
        EXPECT_TRUE(drive.Read("PROFILE/prefs.old") == prefs);
        return drive.Read("PROFILE/prefs.js");
    }

    // After a failed update: prefs.js as it was, and no temporary file with
    // anything in it.
    void ExpectUntouched(std::string_view prefs) {
        EXPECT_EQ(drive.Read("PROFILE/prefs.js"), prefs);
        for (const std::string& name : drive.List("PROFILE")) {
            // prefs.js has eight characters and a temporary name adds one, as in prefs.js0. The
            // rfind from position 0 tests for the prefix, so prefs.old, also nine characters long,
            // is passed over.
            if (name.size() == 9 && name.rfind("prefs.js", 0) == 0) {
                EXPECT_EQ(drive.Read("PROFILE/" + name), "") << name;
            }
        }
    }

    std::string profileDirectory = "C:\\PROFILE\\";
    testing_support::TempDrive drive;
    settings::PrefsUpdateOutcome outcome;
};

// Leaving out the cause expects ok in the failure, so such a test also checks that the update does
// not pass on the file system's own result.
core::Failure FailureOf(uint16_t text, std::string argument,
                        platform::FsResult cause = platform::FsResult::ok) {
    return core::Failure{text, std::move(argument), cause};
}

const std::string kPrefsPath = "C:\\PROFILE\\prefs.js";

// One update: the old prefs.js, the values given, and the whole new prefs.js byte for byte.
struct UpdateCase {
    const char* name;
    std::string prefs;
    PrefsValues values;
    std::string expected;
};

// A replaced statement that ends its line takes the run of line break characters after it along
// and gets one CR LF instead, so "\r\n\r\n\n\rb" after it becomes "\r\nb". Line breaks before it
// stay. When another statement follows on the same line, only the statement itself is exchanged
// and no break is added. A removed statement leaves nothing behind, not even its line break.
TEST_F(PrefsUpdateTest, RewritesTheImportedLines) {
    // The end of a statement is looked for outside quotes: the ";)" in "a;)" and the escaped quote
    // in 'b\');' do not end theirs. A statement whose quotes never close is taken up to the line
    // break. In the case with control bytes the length 11 is needed because the text holds a zero
    // byte, and the literal is split before the c so that it is not read as part of the
    // hexadecimal escape.
    const UpdateCase cases[] = {
        {"replaced in place",
         "// prefs\r\nuser_pref(\"a\", 1);\r\nuser_pref(\"network.hosts.smtp_server\", "
         "\"old\");\r\n"
         "user_pref(\"z\", 2);\r\n",
         SmtpOnly("mailhost"),
         "// prefs\r\nuser_pref(\"a\", 1);\r\nuser_pref(\"network.hosts.smtp_server\", "
         "\"mailhost\");"
         "\r\nuser_pref(\"z\", 2);\r\n"},
        {"same key twice",
         "user_pref(\"network.hosts.smtp_server\", "
         "\"a\");\nx\nuser_pref(\"network.hosts.smtp_server\", "
         "\"b\");\n",
         SmtpOnly("new"),
         "user_pref(\"network.hosts.smtp_server\", \"new\");\r\nx\n"
         "user_pref(\"network.hosts.smtp_server\", \"new\");\r\n"},
        {"missing keys appended in index order", "user_pref(\"a\", 1);\r\n", kAllValues,
         "user_pref(\"a\", 1);\r\n" + kAllLines},
        {"last line ended before appending", "user_pref(\"a\", 1);\r\n// end", SmtpOnly("s"),
         "user_pref(\"a\", 1);\r\n// end\r\nuser_pref(\"network.hosts.smtp_server\", \"s\");\r\n"},
        {"nothing appended, nothing ended", "// end", kNoValues, "// end"},
        {"server type removed", "a\r\nuser_pref(\"mail.server_type\", 1);\r\nb\r\n", kAllValues,
         "a\r\nb\r\n" + kAllLines},
        {"server type removed without values", "a\nuser_pref(\"mail.server_type\", 1);\nb",
         kNoValues, "a\nb"},
        {"nothing else changes without values",
         "// x\r\n\r\nuser_pref(\"mail.pop_name\", \"old\");\r\n", kNoValues,
         "// x\r\n\r\nuser_pref(\"mail.pop_name\", \"old\");\r\n"},
        {"keys ignore case", "USER_PREF(\"Mail.Pop_Name\", \"x\");\r\n",
         PrefsValues{std::nullopt, std::nullopt, std::nullopt, "jo"},
         "user_pref(\"mail.pop_name\", \"jo\");\r\n"},
        {"blanks around the parts", "  user_pref ( \" mail.pop_name \" , \"x\" ) ;\r\nnext\r\n",
         PrefsValues{std::nullopt, std::nullopt, std::nullopt, "jo"},
         "user_pref(\"mail.pop_name\", \"jo\");\r\nnext\r\n"},
        {"longer and shorter keys pass through",
         "user_pref(\"mail.pop_name_2\", \"x\");\r\nuser_pref(\"mail.pop\", \"y\");\r\n",
         PrefsValues{std::nullopt, std::nullopt, std::nullopt, "jo"},
         "user_pref(\"mail.pop_name_2\", \"x\");\r\nuser_pref(\"mail.pop\", \"y\");\r\n"
         "user_pref(\"mail.pop_name\", \"jo\");\r\n"},
        {"key of a value not given passes through", "user_pref(\"mail.pop_name\", \"x\");\n",
         SmtpOnly("s"),
         "user_pref(\"mail.pop_name\", \"x\");\nuser_pref(\"network.hosts.smtp_server\", "
         "\"s\");\r\n"},
        {"line breaks passed through unchanged",
         "a\r\nb\nc\rd\n\re\r\n\r\nuser_pref(\"network.hosts.smtp_server\", \"o\");\nf",
         SmtpOnly("s"),
         "a\r\nb\nc\rd\n\re\r\n\r\nuser_pref(\"network.hosts.smtp_server\", \"s\");\r\nf"},
        {"blank line before a replaced line kept",
         "a\r\n  \t\r\nuser_pref(\"network.hosts.smtp_server\", \"o\");\r\nb\r\n", SmtpOnly("s"),
         "a\r\n  \t\r\nuser_pref(\"network.hosts.smtp_server\", \"s\");\r\nb\r\n"},
        {"line breaks after a replaced line dropped with it",
         "user_pref(\"network.hosts.smtp_server\", \"o\");\r\n\r\n\n\rb\r\n", SmtpOnly("s"),
         "user_pref(\"network.hosts.smtp_server\", \"s\");\r\nb\r\n"},
        {"quotes and backslashes escaped", "",
         PrefsValues{"a\\b", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                     "Jo \"JJ\" Smith"},
         "user_pref(\"network.hosts.smtp_server\", \"a\\\\b\");\r\n"
         "user_pref(\"mail.identity.username\", \"Jo \\\"JJ\\\" Smith\");\r\n"},
        {"control bytes escaped as JavaScript reads them", "",
         PrefsValues{std::string("a\0b\x01\t\r\n\x1f\x7f"
                                 "c\xe9",
                                 11)},
         "user_pref(\"network.hosts.smtp_server\", \"a\\x00b\\x01\\t\\r\\n\\x1f\\x7f"
         "c\xe9\");\r\n"},
        {"a second statement after a replaced one stays",
         "user_pref(\"network.hosts.smtp_server\", \"o\"); user_pref(\"z\", 2); // z\r\nb\r\n",
         SmtpOnly("s"),
         "user_pref(\"network.hosts.smtp_server\", \"s\"); user_pref(\"z\", 2); // z\r\nb\r\n"},
        {"a second imported statement is replaced too",
         "user_pref(\"network.hosts.smtp_server\", \"a;)\");\tuser_pref(\"mail.server_type\", 1);"
         "user_pref(\"network.hosts.smtp_server\", 'b\\');');user_pref(\"z\", true);\nb",
         SmtpOnly("s"),
         "user_pref(\"network.hosts.smtp_server\", \"s\");\t"
         "user_pref(\"network.hosts.smtp_server\", \"s\");user_pref(\"z\", true);\nb"},
        {"blanks and a line break after a removed statement dropped",
         "user_pref(\"mail.server_type\", 1); \t\r\nb\r\n", kNoValues, "b\r\n"},
        {"a statement that cannot be followed to its end is replaced whole",
         "user_pref(\"network.hosts.smtp_server\", \"open); user_pref(\"z\", 2);\r\nb\r\n",
         SmtpOnly("s"), "user_pref(\"network.hosts.smtp_server\", \"s\");\r\nb\r\n"},
        {"return address fills both identity keys",
         "user_pref(\"mail.identity.useremail\", \"old\");\r\n",
         PrefsValues{std::nullopt, std::nullopt, std::nullopt, std::nullopt, "r@x"},
         "user_pref(\"mail.identity.useremail\", \"r@x\");\r\n"
         "user_pref(\"mail.identity.reply_to\", \"r@x\");\r\n"},
        {"leave on server written bare", "", PrefsValues{std::nullopt, std::nullopt, "false"},
         "user_pref(\"mail.leave_on_server\", false);\r\n"},
    };
    // The cases share one drive, so the backups of earlier cases are still there. That does no
    // harm, as the newest backup is the one named prefs.old, which Update compares.
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Update(c.prefs, c.values), c.expected);
    }
    EXPECT_FALSE(outcome.failure);
}

// Compares large byte strings by their first difference, not by printing them.
void ExpectSameBytes(const std::string& actual, const std::string& expected) {
    const auto [a, e] =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    EXPECT_TRUE(a == actual.end() && e == expected.end())
        << "first difference at byte " << (a - actual.begin()) << " of " << actual.size()
        << " (expected " << expected.size() << " bytes)";
}

// prefs.js files of any shape are copied whole apart from the replaced lines.
TEST_F(PrefsUpdateTest, CopiesLongBinaryAndHugeFilesWhole) {
    // A fixed seed gives the same bytes in each run. The case with binary data around a replaced
    // line relies on this: line breaks right after a replaced statement are dropped, so its
    // expected text holds only while the noise does not begin with one.
    std::mt19937 random(5);
    auto noise = [&](size_t size) {
        std::string bytes(size, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        return bytes;
    };
    // With 3000 characters in its value the statement is longer than the update's buffer, so its
    // end has to be found over several reads.
    const std::string old =
        "user_pref(\"network.hosts.smtp_server\", \"" + std::string(3000, 'o') + "\");";
    const std::string line = "user_pref(\"network.hosts.smtp_server\", \"s\");\r\n";
    const std::string longLine = "// " + std::string(5000, 'L');
    const std::string binary = noise(300000);
    const std::string huge = noise(8u << 20);
    // The last byte of the random data decides whether a line break must come before the appended
    // line. The string must not be empty, since back() needs a last byte.
    auto endsWithBreak = [](const std::string& bytes) {
        return bytes.back() == '\r' || bytes.back() == '\n';
    };
    const UpdateCase cases[] = {
        {"long lines", longLine + "\r\n" + longLine + "\n", SmtpOnly("s"),
         longLine + "\r\n" + longLine + "\n" + line},
        {"no line breaks at all", std::string(10000, 'n'), SmtpOnly("s"),
         std::string(10000, 'n') + "\r\n" + line},
        {"replaced line longer than the buffer", "a\r\n" + old + "\r\nb\r\n", SmtpOnly("s"),
         "a\r\n" + line + "b\r\n"},
        {"replaced line longer than the buffer, at the start", old + "\nb", SmtpOnly("s"),
         line + "b"},
        {"binary", binary, kNoValues, binary},
        {"binary around a replaced line", binary + "\n" + old + "\r\n" + binary, SmtpOnly("s"),
         binary + "\n" + line + binary},
        {"huge", huge, SmtpOnly("s"), huge + (endsWithBreak(huge) ? "" : "\r\n") + line},
    };
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameBytes(Update(c.prefs, c.values), c.expected);
    }
}

TEST_F(PrefsUpdateTest, SameResultWhereverTheBufferBoundaryFalls) {
    const std::string old = "user_pref(\"network.hosts.smtp_server\", \"o\");";
    const std::string line = "user_pref(\"network.hosts.smtp_server\", \"s\");\r\n";
    // The first line is 955 to 1105 bytes long, being the padding and five more. The 44-byte
    // statement after it thus moves one byte at a time across offset 1024, and each of its bytes
    // falls there once.
    for (size_t padding = 950; padding <= 1100; ++padding) {
        SCOPED_TRACE(padding);
        const std::string head = "// " + std::string(padding, 'c') + "\r\n";
        const std::string tail = "  \r\nuser_pref(\"x\", 1);\r\n" + std::string(900, 't') + "\r\n";
        const std::string second = " user_pref(\"y\", 2);\r\n";
        // Three occurrences with different surroundings: one followed by two line breaks, one
        // after a lone CR and before a lone LF, and one with a second statement on its line.
        const std::string prefs =
            head + old + "\r\n\r\n" + tail + "\r" + old + "\n" + tail + old + second + tail;
        // The third statement is followed by another on the same line, so its replacement has no
        // line break; substr cuts off the two bytes of the CR LF. The blanks at the start of tail
        // stay, because they come after the dropped breaks.
        ASSERT_EQ(Update(prefs, SmtpOnly("s")), head + line + tail + "\r" + line + tail +
                                                    line.substr(0, line.size() - 2) + second +
                                                    tail);
    }
}

TEST_F(PrefsUpdateTest, SameResultForReadsOfAnySize) {
    // Mixes removal, replacement, a similar longer key and a second statement on a line, so that
    // short reads cut each of these at many points. The last statement has no line break and can
    // be finished only at the end of the file.
    const std::string prefs =
        "// prefs\r\n\r\nuser_pref(\"mail.server_type\", 1);\r\n"
        "  USER_PREF(\"mail.pop_name\", \"old\");\n\n"
        "user_pref(\"mail.pop_name_2\", \"keep\");\r\n"
        "user_pref(\"mail.server_type\", 1);user_pref(\"k\", 1);\r\n" +
        std::string(1500, 'x') + "\r\nuser_pref(\"network.hosts.smtp_server\", \"o\");";
    // The POP name is missing from the appended lines because it was replaced where it stood. The
    // SMTP server is replaced in place as well and gets the line break that the input lacked, so
    // the appended lines begin on a new one.
    const std::string expected =
        "// prefs\r\n\r\nuser_pref(\"mail.pop_name\", \"ann\");\r\n"
        "user_pref(\"mail.pop_name_2\", \"keep\");\r\n"
        "user_pref(\"k\", 1);\r\n" +
        std::string(1500, 'x') +
        "\r\nuser_pref(\"network.hosts.smtp_server\", \"smtp.example.com\");\r\n"
        "user_pref(\"network.hosts.pop_server\", \"pop.example.com\");\r\n"
        "user_pref(\"mail.leave_on_server\", true);\r\n"
        "user_pref(\"mail.identity.reply_to\", \"ann@example.com\");\r\n"
        "user_pref(\"mail.identity.username\", \"Ann Lee\");\r\n"
        "user_pref(\"mail.identity.useremail\", \"ann@example.com\");\r\n";
    for (size_t chunk : {1, 2, 3, 7, 64, 1000, 1023, 1024, 0}) {
        SCOPED_TRACE(chunk);
        // A new file system for each size, so that no backup from the size before is in the
        // directory.
        testing_support::MemoryFileSystem memory;
        testing_support::ScopedFileSystem installed(memory);
        ASSERT_TRUE(memory.AddFile("C:\\PROFILE\\prefs.js", prefs));
        memory.SetReadChunkLimit(chunk);
        ASSERT_TRUE(Run(kAllValues));
        EXPECT_EQ(memory.Contents("C:\\PROFILE\\prefs.js"), expected);
        EXPECT_EQ(memory.Contents("C:\\PROFILE\\prefs.old"), prefs);
        EXPECT_EQ(memory.OpenHandleCount(), 0u);
    }
}

// Copies that earlier runs left go, but one that a run at work holds stays,
// and the copy takes the first free name.
TEST_F(PrefsUpdateTest, LeftoverCopiesGoUnlessSomeoneHoldsThem) {
    // The file must exist before the lock can be taken on it. The lock is what tells it from the
    // two strays, which are named in the same way but held by nobody.
    drive.Write("PROFILE/prefs.js0", "a run at work");
    testing_support::LockHolder writer(drive.Host("PROFILE/prefs.js0"));
    // Without the lock the file would count as a leftover, and the rest of the test would prove
    // nothing.
    ASSERT_TRUE(writer.holding());
    drive.Write("PROFILE/prefs.js1", "stray 1");
    drive.Write("PROFILE/prefs.jsz", "stray z");
    drive.Write("PROFILE/prefs.old", "older");
    Update("user_pref(\"a\", 1);\r\n", SmtpOnly("s"));
    // The update has also moved the older prefs.old to prefs.old.1 to make room for its own
    // backup. No temporary file of this run is left.
    EXPECT_EQ(drive.List("PROFILE"),
              (std::vector<std::string>{"prefs.js", "prefs.js0", "prefs.old", "prefs.old.1"}));
    EXPECT_EQ(drive.Read("PROFILE/prefs.old.1"), "older");
    EXPECT_EQ(drive.Read("PROFILE/prefs.js0"), "a run at work");
}

// The missing separator has to be supplied by the update. Without it the file name would be joined
// to the directory name.
TEST_F(PrefsUpdateTest, ProfileDirectoryWithoutTrailingBackslash) {
    profileDirectory = "C:\\PROFILE";
    EXPECT_EQ(Update("", SmtpOnly("s")), "user_pref(\"network.hosts.smtp_server\", \"s\");\r\n");
}

// ---------------------------------------------------------------------------
// Failures: each says what and where, and leaves prefs.js alone.

const std::string kPrefs = "user_pref(\"mail.pop_name\", \"old\");\r\nuser_pref(\"b\", 2);\r\n";

TEST_F(PrefsUpdateTest, MissingPrefsFile) {
    EXPECT_FALSE(Run(kAllValues));
    EXPECT_EQ(outcome.failure, FailureOf(core::TextId::kPrefsFileNotFound, kPrefsPath));
    // Nothing was written to the drive, so the directory does not exist either, and a failed
    // update must not create it.
    EXPECT_FALSE(drive.Exists("PROFILE"));
}

// Eudora's files are only read, even where a profile lies among them.
TEST_F(PrefsUpdateTest, AProfileInsideTheEudoraDirectoryIsNotWritten) {
    drive.Write("PROFILE/prefs.js", kPrefs);
    // The root of the drive is given as Eudora's directory, so the profile lies inside it. The run
    // has to stop before it creates a temporary file, which the listing below confirms.
    EXPECT_FALSE(Run(kAllValues, "C:\\"));
    EXPECT_EQ(outcome.failure, FailureOf(core::TextId::kUnableToCreateFile, kPrefsPath));
    EXPECT_EQ(drive.List("PROFILE"), std::vector<std::string>{"prefs.js"});
}

// One whose status cannot be taken is not reported as missing.
TEST_F(PrefsUpdateTest, PrefsFileThatCannotBeExamined) {
    drive.Write("PROFILE/prefs.js", kPrefs);
    testing_support::FaultFileSystem faults(platform::HostFiles());
    testing_support::ScopedFileSystem installed(faults);
    // Unlike a missing file, which gives kPrefsFileNotFound, this is a read error, and the failure
    // carries the cause that the file system gave.
    faults.FailStatusOf("C:\\PROFILE\\prefs.js", platform::FsResult::ioError);
    EXPECT_FALSE(Run(kAllValues));
    EXPECT_EQ(outcome.failure,
              FailureOf(core::TextId::kPrefsReadError, kPrefsPath, platform::FsResult::ioError));
    EXPECT_EQ(drive.List("PROFILE"), std::vector<std::string>{"prefs.js"});
}

// A file system without locks cannot tell leftovers from copies at work:
// when they take every name, the run names them and changes nothing.
TEST_F(PrefsUpdateTest, LeftoversThatTakeEveryNameAreNamed) {
    // Both calls must be refused: Lock so that a new copy cannot be marked as in use, and
    // DeleteUnlocked so that the leftovers cannot be removed.
    class WithoutLocks : public testing_support::ForwardingFileSystem {
      public:
        using ForwardingFileSystem::ForwardingFileSystem;
        FsResult Lock(FileHandle) override { return FsResult::notSupported; }
        FsResult DeleteUnlocked(std::string_view) override { return FsResult::notSupported; }
    };
    drive.Write("PROFILE/prefs.js", kPrefs);
    drive.Write("PROFILE/prefs.old", "older");
    std::string names;
    // These 36 characters are all the suffixes a temporary name can have. The names are joined in
    // the same order, as the failure lists them from 0 to z, separated by a comma and a blank.
    for (char c : std::string("0123456789abcdefghijklmnopqrstuvwxyz")) {
        drive.Write(std::string("PROFILE/prefs.js") + c, "");
        names += std::string(names.empty() ? "" : ", ") + "C:\\PROFILE\\prefs.js" + c;
    }
    {
        WithoutLocks files(platform::HostFiles());
        testing_support::ScopedFileSystem installed(files);
        EXPECT_FALSE(Run(kAllValues));
    }
    EXPECT_EQ(outcome.failure, FailureOf(core::TextId::kPrefsTemporaryNamesTaken, names));
    ExpectUntouched(kPrefs);
    EXPECT_EQ(drive.Read("PROFILE/prefs.old"), "older");
    // 36 leftovers together with prefs.js and prefs.old.
    EXPECT_EQ(drive.List("PROFILE").size(), 38u);

    // Where locks tell, they all go.
    EXPECT_TRUE(Run(kAllValues));
    EXPECT_EQ(drive.List("PROFILE"),
              (std::vector<std::string>{"prefs.js", "prefs.old", "prefs.old.1"}));
}

TEST_F(PrefsUpdateTest, NoMemoryForTheOutputBuffer) {
    drive.Write("PROFILE/prefs.js", kPrefs);
    // Set after the file is written, so that preparing the drive does not use up the budget. It
    // stays in force until TearDown.
    testing_support::SetAllocationBudget(1000);
    EXPECT_FALSE(Run(kAllValues));
    EXPECT_EQ(outcome.failure, FailureOf(core::TextId::kNoMemory, ""));
    ExpectUntouched(kPrefs);
    EXPECT_EQ(drive.List("PROFILE"), std::vector<std::string>{"prefs.js"});
}

TEST_F(PrefsUpdateTest, TemporaryFileCannotBeCreated) {
    drive.Write("PROFILE/prefs.js", kPrefs);
    drive.Write("PROFILE/prefs.old", "older");
    testing_support::FaultFileSystem faults(platform::HostFiles());
    testing_support::ScopedFileSystem installed(faults);
    // A create that is denied ends the run; the update does not go on to the next name as it does
    // for one that is taken. The failure names the temporary file, prefs.js0, and not prefs.js.
    faults.FailCall(FsOperation::create, 1, platform::FsResult::accessDenied);
    EXPECT_FALSE(Run(kAllValues));
    EXPECT_EQ(outcome.failure, FailureOf(core::TextId::kUnableToCreateFile, kPrefsPath + "0",
                                         platform::FsResult::accessDenied));
    ExpectUntouched(kPrefs);
    EXPECT_EQ(drive.Read("PROFILE/prefs.old"), "older");
}

TEST_F(PrefsUpdateTest, PrefsFileCannotBeOpened) {
    drive.Write("PROFILE/prefs.js", kPrefs);
    drive.Write("PROFILE/prefs.old", "older");
    testing_support::FaultFileSystem faults(platform::HostFiles());
    testing_support::ScopedFileSystem installed(faults);
    faults.FailCall(FsOperation::open, 1, platform::FsResult::accessDenied);
    EXPECT_FALSE(Run(kAllValues));
    // The cause is expected to be ok although the open was denied; for this error only the text
    // and the path are reported.
    EXPECT_EQ(outcome.failure, FailureOf(core::TextId::kPrefsReadError, kPrefsPath));
    ExpectUntouched(kPrefs);
    EXPECT_EQ(drive.Read("PROFILE/prefs.old"), "older");
    // The temporary file created before prefs.js was opened goes again.
    EXPECT_EQ(drive.List("PROFILE"), (std::vector<std::string>{"prefs.js", "prefs.old"}));
}

// The call to fail is given by its kind and its number, counted from 1 among the calls of that
// kind. The size of prefs decides in which phase of the update that call falls.
struct FaultCase {
    const char* name;
    FsOperation operation;
    size_t call;
    std::string prefs;
    core::Failure failure;
};

// Failures once the copy has begun: prefs.js and prefs.old stay as they were
// (no backup is ever deleted) and the temporary file is deleted.
TEST_F(PrefsUpdateTest, FailuresDuringTheCopyAndTheRenames) {
    // Long enough to fill the output buffer, so the first write happens while copying, and to need
    // a second read, which is the one that fails in the first case.
    const std::string big = kPrefs + std::string(3000, 'x') + "\r\n";
    // 2002 bytes stay in the buffer during the copy. The appended lines then fill it, so the first
    // write falls into the appending. With the short kPrefs nothing is written before the final
    // flush.
    const std::string justBelowTheOutputBuffer = std::string(2000, 'y') + "\r\n";
    const core::Failure diskError =
        FailureOf(core::TextId::kDiskErrorWritingFile, kPrefsPath + "0");
    // Both renames report prefs.js, the file that could not be replaced, whichever name the
    // failing call was about.
    const core::Failure renameError = FailureOf(core::TextId::kPrefsSaveError, kPrefsPath);
    const FaultCase cases[] = {
        {"read error", FsOperation::read, 2, big,
         FailureOf(core::TextId::kPrefsReadError, kPrefsPath)},
        {"write error while copying", FsOperation::write, 1, big, diskError},
        {"write error while appending", FsOperation::write, 1, justBelowTheOutputBuffer, diskError},
        {"write error in the final flush", FsOperation::write, 1, kPrefs, diskError},
        {"sync error", FsOperation::sync, 1, kPrefs, diskError},
        {"first rename", FsOperation::rename, 1, kPrefs, renameError},
        {"second rename", FsOperation::rename, 2, kPrefs, renameError},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        drive.Write("PROFILE/prefs.js", c.prefs);
        drive.Write("PROFILE/prefs.old", "older");
        testing_support::FaultFileSystem faults(platform::HostFiles());
        testing_support::ScopedFileSystem installed(faults);
        faults.FailCall(c.operation, c.call, platform::FsResult::diskFull);
        EXPECT_FALSE(Run(kAllValues));
        EXPECT_EQ(outcome.failure, c.failure);
        // No prefs.old.1 and no temporary file may be left. Where the second rename fails,
        // whatever the first steps had moved must therefore have been moved back.
        EXPECT_EQ(drive.List("PROFILE"), (std::vector<std::string>{"prefs.js", "prefs.old"}));
        EXPECT_EQ(drive.Read("PROFILE/prefs.js"), c.prefs);
        EXPECT_EQ(drive.Read("PROFILE/prefs.old"), "older");
    }
}

// A file system without hard links.
class NoLinksFileSystem : public testing_support::ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    platform::FsResult Link(std::string_view, std::string_view) override {
        return platform::FsResult::notSupported;
    }
};

// Without hard links, prefs.js is renamed away first. When the new file
// cannot be renamed into place and prefs.old cannot be renamed back either, prefs.old is copied
// back; a copy that fails half-way is removed, so prefs.js is the old one, whole, or (with
// prefs.old kept) not there at all.
TEST_F(PrefsUpdateTest, RenamesThatKeepFailingNeverLeaveHalfPrefs) {
    struct RestoreCase {
        const char* name;
        bool copyFails;
    };
    for (const RestoreCase& c :
         {RestoreCase{"copied back", false}, RestoreCase{"copy fails", true}}) {
        SCOPED_TRACE(c.name);
        drive.Write("PROFILE/prefs.js", kPrefs);
        // Without an older backup there is nothing to move aside, so the first rename is that of
        // prefs.js to prefs.old and the second that of the new file into place. The first case
        // leaves a prefs.old behind, which would shift this count in the second.
        std::filesystem::remove(drive.Host("PROFILE/prefs.old"));
        testing_support::FaultFileSystem faults(platform::HostFiles());
        // The layers stand in this order so that a link is refused before it reaches the fault
        // layer, and the renames and writes are counted below it.
        NoLinksFileSystem noLinks(faults);
        testing_support::ScopedFileSystem installed(noLinks);
        // The last argument makes the later renames fail too. With the second rename alone
        // failing, prefs.old could simply be renamed back and the copying would never be reached.
        faults.FailCall(FsOperation::rename, 2, platform::FsResult::accessDenied, true);
        // Write 1 is the temporary file's flush, write 2 the copy back.
        if (c.copyFails)
            faults.FailCall(FsOperation::write, 2, platform::FsResult::diskFull);
        EXPECT_FALSE(Run(kAllValues));
        EXPECT_EQ(outcome.failure, FailureOf(core::TextId::kPrefsSaveError, kPrefsPath));
        // The backup stays in both cases, also after it was copied back, so one whole copy of the
        // old settings is there whatever the copy does.
        EXPECT_EQ(drive.Read("PROFILE/prefs.old"), kPrefs);
        if (c.copyFails) {
            // The half-written prefs.js is deleted, since a cut file under that name could be
            // taken for the real one.
            EXPECT_EQ(drive.List("PROFILE"), std::vector<std::string>{"prefs.old"});
        } else {
            EXPECT_EQ(drive.Read("PROFILE/prefs.js"), kPrefs);
            EXPECT_EQ(drive.List("PROFILE"), (std::vector<std::string>{"prefs.js", "prefs.old"}));
        }
    }
}

// Watches prefs.js after every call that renames, links or deletes.
class PrefsWatcher : public testing_support::ForwardingFileSystem {
  public:
    // Takes the host path of prefs.js because the check asks the host directly and does not pass
    // through the file system being watched.
    PrefsWatcher(platform::FileSystem& target, std::string hostPrefs)
        : ForwardingFileSystem(target), hostPrefs_(std::move(hostPrefs)) {}
    platform::FsResult Rename(std::string_view from, std::string_view to) override {
        return Watched(target().Rename(from, to));
    }
    platform::FsResult Link(std::string_view existing, std::string_view newName) override {
        return Watched(target().Link(existing, newName));
    }
    platform::FsResult Delete(std::string_view path) override {
        return Watched(target().Delete(path));
    }
    bool everMissing = false;

  private:
    // The real call is made while the argument is evaluated, so the check sees the directory as
    // that call left it. The flag is never reset: one moment without prefs.js is enough, even if a
    // later call brings it back.
    platform::FsResult Watched(platform::FsResult result) {
        everMissing = everMissing || !std::filesystem::exists(hostPrefs_);
        return result;
    }
    std::string hostPrefs_;
};

// A second update keeps the first one's backup as prefs.old.1, a third as
// prefs.old.2: the user's original settings are never lost. Between any two
// calls of an update prefs.js exists, so a run killed anywhere leaves one.
TEST_F(PrefsUpdateTest, BackupsAreKeptAndPrefsNeverGoesMissing) {
    drive.Write("PROFILE/prefs.js", kPrefs);
    // Holds the contents by age: the original, then the file after each update. After three
    // updates the last entry is the present prefs.js, and the three before it must be found in the
    // backups.
    std::vector<std::string> versions = {kPrefs};
    for (const char* server : {"one", "two", "three"}) {
        SCOPED_TRACE(server);
        // A new watcher for each update, so a failure is reported under the server name that
        // caused it.
        PrefsWatcher watcher(platform::HostFiles(), drive.Host("PROFILE/prefs.js"));
        testing_support::ScopedFileSystem installed(watcher);
        ASSERT_TRUE(Run(SmtpOnly(server)));
        EXPECT_FALSE(watcher.everMissing);
        versions.push_back(drive.Read("PROFILE/prefs.js"));
    }
    EXPECT_EQ(drive.List("PROFILE"),
              (std::vector<std::string>{"prefs.js", "prefs.old", "prefs.old.1", "prefs.old.2"}));
    // The numbers grow with time. The second update moved the original to prefs.old.1, the first
    // free name, and the third moved the result of the first to prefs.old.2. A numbered backup is
    // not moved again, so the original stays at 1.
    EXPECT_EQ(drive.Read("PROFILE/prefs.old.1"), versions[0]);
    EXPECT_EQ(drive.Read("PROFILE/prefs.old.2"), versions[1]);
    EXPECT_EQ(drive.Read("PROFILE/prefs.old"), versions[2]);
}

// A backup name whose status cannot be taken is never taken for a free one:
// a rename would land on the backup it holds. The update fails instead, with
// and without hard links, and every file stays as it was.
TEST_F(PrefsUpdateTest, ABackupNameThatCannotBeExaminedIsNeverRenamedOver) {
    // With the first name the update cannot tell whether a backup exists at all. With the second
    // it knows that prefs.old must be moved, but not whether the name to move it to is free.
    for (const char* unknown : {"C:\\PROFILE\\prefs.old", "C:\\PROFILE\\prefs.old.1"}) {
        for (bool links : {true, false}) {
            SCOPED_TRACE(testing::Message() << unknown << (links ? ", links" : ", no links"));
            drive.Write("PROFILE/prefs.js", kPrefs);
            drive.Write("PROFILE/prefs.old", "older");
            drive.Write("PROFILE/prefs.old.1", "oldest");
            testing_support::FaultFileSystem faults(platform::HostFiles());
            NoLinksFileSystem noLinks(faults);
            // The cast gives both branches the type of the common base. Without it the conditional
            // would have two different class types and would not compile.
            testing_support::ScopedFileSystem installed(
                links ? static_cast<platform::FileSystem&>(faults) : noLinks);
            // Set once the three files are written, and by path instead of call number, so it
            // holds however often the update asks.
            faults.FailStatusOf(unknown, platform::FsResult::accessDenied);
            EXPECT_FALSE(Run(kAllValues));
            EXPECT_EQ(outcome.failure, FailureOf(core::TextId::kPrefsSaveError, kPrefsPath));
            EXPECT_EQ(drive.List("PROFILE"),
                      (std::vector<std::string>{"prefs.js", "prefs.old", "prefs.old.1"}));
            EXPECT_EQ(drive.Read("PROFILE/prefs.js"), kPrefs);
            EXPECT_EQ(drive.Read("PROFILE/prefs.old"), "older");
            EXPECT_EQ(drive.Read("PROFILE/prefs.old.1"), "oldest");
        }
    }
}

// Every single failing call of the update, in turn: each run ends with the
// new prefs.js, or with the old one and a failure; no handle stays open.
TEST_F(PrefsUpdateTest, FaultSweepNeverLosesPrefs) {
    // The last line has no line break: it is taken only once the reader
    // knows it is at the end of the file.
    const std::string prefs = kPrefs + std::string(2500, 'x') + "\r\nuser_pref(\"z\", 3);";
    // The result of a run without faults, taken as the measure for the sweep. It comes from the
    // update itself, since the tests above check its text.
    std::string updated;
    {
        testing_support::MemoryFileSystem memory;
        testing_support::ScopedFileSystem installed(memory);
        ASSERT_TRUE(memory.AddFile("C:\\PROFILE\\prefs.js", prefs));
        ASSERT_TRUE(Run(kAllValues));
        updated = *memory.Contents("C:\\PROFILE\\prefs.js");
    }
    const FsOperation operations[] = {
        FsOperation::open,       FsOperation::create, FsOperation::read,  FsOperation::write,
        FsOperation::atEnd,      FsOperation::sync,   FsOperation::close, FsOperation::rename,
        FsOperation::deleteFile, FsOperation::status};
    for (FsOperation operation : operations) {
        // There is no upper bound because the number of calls is not known beforehand. The loop
        // ends when the chosen call is never reached, so the last round for each operation is a
        // run without a fault.
        for (size_t call = 1;; ++call) {
            SCOPED_TRACE(testing::Message()
                         << "operation " << static_cast<int>(operation) << ", call " << call);
            testing_support::MemoryFileSystem memory;
            testing_support::FaultFileSystem faults(memory);
            testing_support::ScopedFileSystem installed(faults);
            // Added to the memory below the fault layer, so that preparing the file does not count
            // as one of the update's calls.
            ASSERT_TRUE(memory.AddFile("C:\\PROFILE\\prefs.js", prefs));
            faults.FailCall(operation, call, platform::FsResult::ioError);
            const bool updatedOk = Run(kAllValues);
            const bool fired = faults.FaultsFired() > 0;
            // Checked for success and failure alike, as a handle is most easily forgotten on the
            // way out after an error.
            EXPECT_EQ(memory.OpenHandleCount(), 0u);
            const std::optional<std::string> now = memory.Contents("C:\\PROFILE\\prefs.js");
            // A run may succeed although a fault fired, if the failing call was not essential. The
            // new file must then be complete, the same as without faults.
            if (updatedOk) {
                EXPECT_EQ(now, updated);
            } else {
                // An empty optional would also fail here, so this covers a prefs.js that has
                // vanished as well as one that was changed.
                EXPECT_EQ(now, prefs);
                EXPECT_TRUE(outcome.failure);
            }
            if (!fired)
                break;
        }
    }
}

}  // namespace
