// The proof through the built program: what --verify and --check find on
// outputs as the import leaves them, and on outputs damaged afterwards, one
// damage at a time; a proof that cannot fail proves nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/program_runner.h"
#include "tests/support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Outcome;
using testing_support::RunProgram;
using testing_support::TempDrive;

// The three collision keys (-mcol, -bCol, -aCol) are left out here, so each test passes the ones
// it needs through extraKeys. The two destinations show up on the drive as Attachments/ and
// AddrBks/, the paths the tests read and clear.
constexpr std::string_view kDemoKeys =
    "-c -eSrc 'C:\\EUDORA' -fldr Eudora -aDst 'C:\\Attachments' -bDst 'C:\\AddrBks\\' -iset";
// It ends in a slash, so a mailbox name can be appended directly, as in std::string(kMail) + "In".
constexpr std::string_view kMail = "Quillpost/Users/demo/Mail/Eudora.sbd/";

// GoogleTest builds a new fixture for each test, so every test starts from a fresh copy of the
// demo drive and may damage it freely. Within one test all runs share the drive, and that is how a
// --check sees the outputs of the import before it.
class ProofTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::copy(PRIMPORT_SOURCE_DIR "/demo/drive-c", drive.root(), fs::copy_options::recursive);
    }

    Outcome Run(std::string_view options, std::string_view extraKeys = "") {
        return RunProgram(drive, std::string(options) + " " + std::string(kDemoKeys) + " " +
                                     std::string(extraKeys));
    }

    // The first occurrence of text replaced in a file of the drive.
    void Replace(const std::string& file, std::string_view text, std::string_view by) {
        std::string bytes = drive.Read(file);
        const size_t at = bytes.find(text);
        // A fatal assertion in a helper leaves only the helper. The calling test goes on with the
        // file undamaged, but it is already marked as failed, so a damage text that no longer
        // matches cannot pass unnoticed.
        ASSERT_NE(at, std::string::npos) << text << " in " << file;
        bytes.replace(at, text.size(), by);
        drive.Write(file, bytes);
    }

    TempDrive drive;
};

// The JSON item of a target (by the end of its path) has this verdict and,
// for a difference, this kind of difference.
void ExpectVerdict(const std::string& json, std::string_view target, std::string_view verdict,
                   std::string_view difference = "") {
    // The search starts at the "verify" key, so the same path named earlier in the output is not
    // taken for the proof's item. The added quote ties target to the end of a path. Callers write
    // four backslashes in C++ for the two that JSON uses to escape one. With no "verify" key the
    // inner find gives npos, the outer one then finds nothing, and the assertion below fails.
    const size_t item = json.find(std::string(target) + "\"", json.find("\"verify\""));
    ASSERT_NE(item, std::string::npos) << target << "\n" << json;
    // The item is read from its path up to the next closing brace, so the verdict and the
    // difference must follow the path, with no nested object before them.
    const size_t itemEnd = json.find('}', item);
    const std::string text = json.substr(item, itemEnd - item);
    EXPECT_NE(text.find("\"verdict\": \"" + std::string(verdict) + "\""), std::string::npos)
        << target << ": " << text;
    // An empty difference leaves the kind unchecked; the verdict alone must match.
    if (!difference.empty()) {
        EXPECT_NE(text.find("\"difference\": \"" + std::string(difference) + "\""),
                  std::string::npos)
            << target << ": " << text;
    }
}

TEST_F(ProofTest, VerifyAndCheckProveTheDemoWhole) {
    for (const char* form : {"", "--modern"}) {
        SCOPED_TRACE(form);
        // The replace keys matter in the second round, where the mailboxes and address books of
        // the default form are already on the drive. The --check further down takes the same form
        // as this import, because the two forms write different bytes.
        const Outcome verified =
            Run(std::string(form) + " --verify --json", "-mcol replace -bCol replace");
        EXPECT_EQ(verified.status, 0) << verified.output;
        EXPECT_NE(verified.output.find("\"holds\": true"), std::string::npos) << verified.output;
        const Outcome checked =
            Run(std::string(form) + " --check --json", "-mcol replace -bCol replace");
        EXPECT_EQ(checked.status, 0) << checked.output;
        EXPECT_NE(checked.output.find("\"holds\": true"), std::string::npos) << checked.output;
        ExpectVerdict(checked.output, "Eudora.sbd\\\\In", "proven");
        ExpectVerdict(checked.output, "Nickname.ldi", "proven");
    }
}

TEST_F(ProofTest, CheckCatchesEachDamage) {
    struct Damage {
        const char* name;
        std::string file;
        std::string text;
        std::string by;
        const char* target;  // the JSON target the proof blames
        const char* difference;
    };
    const std::string in = std::string(kMail) + "In";
    // Each row is a single edit to the outputs of a good import: text is what the import must have
    // written, and an empty by removes it. The mailbox rows use \r\n because the default form
    // keeps those line ends.
    const Damage damages[] = {
        {"message cut short", in, "Here is the report and the logo.\r\n", "Here is the re",
         "Eudora.sbd\\\\In", "body_line"},
        {"body byte changed", in, "Shall we meet at noon?", "Shall we meet at noom?",
         "Eudora.sbd\\\\In", "body_line"},
        {"message dropped", in,
         "From ???@??? Mon Jan  5 09:03:00 1998\r\nFrom: Bob Sender <bob@example.org>\r\n"
         "To: ann@example.org\r\nSubject: Lunch on Friday\r\n"
         "Date: Mon, 5 Jan 1998 09:02:41 -0500\r\n\r\nShall we meet at noon?\r\n"
         ">From here we go to the park.\r\n",
         "", "Eudora.sbd\\\\In", ""},
        {"attachment part truncated", in, "UXVhcnRlcmx5IHJlcG9ydA0KPT09PT09PT09PT09PT09PQ0K",
         "UXVhcnRlcmx5IHJlcG9ydA0K", "Eudora.sbd\\\\In", "attachment_part"},
        {"attachment note made false", in, "File: C:\\EUDORA\\attach\\logo.gif",
         "File NOT Found: C:\\EUDORA\\attach\\logo.gif", "Eudora.sbd\\\\In", "attachment_note"},
        {"separator changed", std::string(kMail) + "Out", "Jan  8", "Jan  9", "Eudora.sbd\\\\Out",
         "separator"},
        {"LDIF entry missing", "AddrBks/Nickname.ldi",
         "dn: cn=Robert Sender,mail=bob@example.org\r\ncn: Robert Sender\r\ngivenName: Robert\r\n"
         "sn: Sender\r\nobjectclass: top\r\nobjectclass: person\r\nmail: bob@example.org\r\n"
         "xzephyranickname: bob\r\ndescription: Met at the fair\r\ntelephonenumber: "
         "555-0100\r\n\r\n",
         "", "Nickname.ldi", "missing_entry"},
        {"LDIF entry renamed", "AddrBks/Nickname.ldi", "dn: cn=Robert Sender", "dn: cn=Someone",
         "Nickname.ldi", "unresolved_member"},
        {"prefs line changed", "Quillpost/Users/demo/prefs.js", "\"pop.example.org\"",
         "\"pop.example.net\"", "prefs.js", "prefs_line"},
        {"attachment copy changed", "Attachments/report.txt", "Sales", "Sails", "report.txt",
         "bytes"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // Mail, address books and attachments are removed and imported anew for each row, so a
        // damage made there by one row cannot be what the check finds in the next.
        fs::remove_all(drive.Host("Quillpost/Users/demo/Mail/Eudora.sbd"));
        fs::remove_all(drive.Host("AddrBks"));
        fs::remove_all(drive.Host("Attachments"));
        ASSERT_EQ(Run("--quiet", "-mcol replace").status, 0);
        // The days are padded as asctime pads them once that lands; older runs did not.
        std::string text = damage.text;
        // When the text is not there as written, runs of spaces are reduced to one, so "Jan  8" is
        // looked for as "Jan 8".
        if (drive.Read(damage.file).find(text) == std::string::npos) {
            for (size_t at = text.find("  "); at != std::string::npos; at = text.find("  "))
                text.erase(at, 1);
        }
        std::string by = damage.by;
        // The replacement gets the same spacing, but only if the text was changed. "Jan  9"
        // becomes "Jan 9" along with its "Jan 8", and the day stays the only difference.
        if (text != damage.text) {
            for (size_t at = by.find("  "); at != std::string::npos; at = by.find("  "))
                by.erase(at, 1);
        }
        Replace(damage.file, text, by);
        const Outcome checked = Run("--check --json", "-mcol replace");
        // Status 1 means the check ran and the proof does not hold. Status 2, for a mistaken
        // command line, would fail here, so a refused run cannot pass for a caught damage.
        EXPECT_EQ(checked.status, 1) << checked.output;
        ExpectVerdict(checked.output, damage.target, "differs", damage.difference);
    }
}

// The modern form's rewrites are allowed, nothing else: the same damages
// are caught, and a separator's filled-in sender must be its From: address.
TEST_F(ProofTest, CheckCatchesEachDamageInTheModernForm) {
    struct Damage {
        const char* name;
        std::string text;
        std::string by;
        const char* difference;
    };
    // The texts end lines with a bare \n, as the modern form writes them. The header row includes
    // the Subject line to pick out one message, since Replace changes the first match. The row
    // with an empty text is handled apart in the loop.
    const Damage damages[] = {
        {"body byte changed", "noon", "noom", "body_line"},
        {"line dropped", "Shall we meet at noon?\n", "", "body_line"},
        {"header changed", "To: ann@example.org\nSubject: Quarterly",
         "To: anne@example.org\nSubject: Quarterly", "header_line"},
        {"filled-in sender changed", "From carol@example.org", "From karol@example.org",
         "separator"},
        {"attachment part changed",
         "U2FsZXMgd2VudCB1cC4NCg==", "U2FsZXMgd2VudCB1cC5NCg==", "attachment_part"},
        {"note made false", "File: C:\\EUDORA\\attach\\logo.gif",
         "File NOT Found: C:\\EUDORA\\attach\\logo.gif", "attachment_note"},
        {"message dropped", "", "", "separator"},
        {"status not the table's", "Status: O\n", "Status: RO\n", "header_line"},
    };
    const std::string in = std::string(kMail) + "In";
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        fs::remove_all(drive.Host("Quillpost/Users/demo/Mail/Eudora.sbd"));
        // Only the mail folder was removed above, so address books and attachments remain from
        // earlier rounds, and all three collision keys say replace.
        ASSERT_EQ(Run("--modern --quiet", "-mcol replace -aCol replace -bCol replace").status, 0);
        // Replace would find an empty text at offset 0 and change nothing. Instead, everything
        // before the first "From carol" is cut off, so the file opens with a later message's
        // separator.
        if (damage.text.empty()) {
            const std::string bytes = drive.Read(in);
            drive.Write(in, bytes.substr(bytes.find("From carol")));
        } else {
            Replace(in, damage.text, damage.by);
        }
        const Outcome checked = Run("--modern --check --json", "-mcol replace");
        EXPECT_EQ(checked.status, 1) << checked.output;
        ExpectVerdict(checked.output, "Eudora.sbd\\\\In", "differs", damage.difference);
    }
}

TEST_F(ProofTest, SwappedMessagesDiffer) {
    ASSERT_EQ(Run("--quiet").status, 0);
    const std::string in = std::string(kMail) + "In";
    const std::string bytes = drive.Read(in);
    // The first separator has no line end before it, so this finds the second one, and adding 2
    // steps over the \r\n. With a first message of 100 bytes, find gives 98 and second is 100. The
    // write then moves that message to the end: no byte is lost or altered, only the order
    // changes.
    const size_t second = bytes.find("\r\nFrom ???@???") + 2;
    drive.Write(in, bytes.substr(second) + bytes.substr(0, second));
    const Outcome checked = Run("--check --json");
    EXPECT_EQ(checked.status, 1) << checked.output;
    ExpectVerdict(checked.output, "Eudora.sbd\\\\In", "differs", "separator");
}

// The old part of an appended target is not this run's: a change there is
// not blamed on it.
TEST_F(ProofTest, AppendedOldPartIsNotBlamed) {
    ASSERT_EQ(Run("--quiet").status, 0);
    // The change comes before the appending run, so it belongs to the old part. It also makes that
    // part one byte shorter, "noon" to "one", so the new part begins at a different offset than
    // the first import's size would give.
    Replace(std::string(kMail) + "In", "Shall we meet at noon?", "Shall we meet at one?");
    const Outcome verified = Run("--verify --json", "-mcol append -bCol replace -aCol replace");
    EXPECT_EQ(verified.status, 0) << verified.output;
    ExpectVerdict(verified.output, "Eudora.sbd\\\\In", "proven");
    const Outcome checked = Run("--check --json", "-mcol append -bCol replace -aCol replace");
    EXPECT_EQ(checked.status, 0) << checked.output;
}

TEST_F(ProofTest, SkippedTargetsAreNotProven) {
    // This first import puts the targets in place; without them the skip keys below would have
    // nothing to skip.
    ASSERT_EQ(Run("--quiet").status, 0);
    const Outcome verified = Run("--verify --json", "-mcol skip -bCol skip -aCol skip");
    EXPECT_EQ(verified.status, 0) << verified.output;
    ExpectVerdict(verified.output, "Eudora.sbd\\\\In", "skipped");
}

// A run that stops at its second mailbox: the first is proven, the rest are
// reported as not imported, never as differing.
TEST_F(ProofTest, RunStoppedHalfWayReportsNotImported) {
    // A directory stands where the Out mailbox has to be written, so the run fails there, after In
    // and before Archive.
    fs::create_directories(drive.Host(std::string(kMail) + "Out"));
    const Outcome verified = Run("--verify --json");
    EXPECT_EQ(verified.status, 1) << verified.output;
    ExpectVerdict(verified.output, "Eudora.sbd\\\\In", "proven");
    ExpectVerdict(verified.output, "Eudora.sbd\\\\Out", "not_imported");
    ExpectVerdict(verified.output, "Archive.sbd\\\\Budget", "not_imported");
}

TEST_F(ProofTest, MistakesExitTwo) {
    for (const char* options : {"--verify --dry-run", "--verify --check"}) {
        SCOPED_TRACE(options);
        EXPECT_EQ(Run(options).status, 2);
    }
    // These two go around Run, which would add the demo keys: either option without an import to
    // prove is a mistake too. The missing AddrBks then shows that none of the refused runs
    // imported anything.
    EXPECT_EQ(RunProgram(drive, "--verify").status, 2);
    EXPECT_EQ(RunProgram(drive, "--check").status, 2);
    EXPECT_FALSE(drive.Exists("AddrBks"));
}

TEST_F(ProofTest, RealSampleProvenWhole) {
    const fs::path real = PRIMPORT_SHARED_DIR "/peers-data/eudora2unix-win71";
    if (!fs::exists(real / "In.mbx"))
        GTEST_SKIP() << "the real Eudora folder of the peers' data is not there";
    // The sample gets a drive of its own, because the fixture's drive already holds the demo's
    // EUDORA folder.
    TempDrive sample;
    fs::copy(real, sample.Host("EUDORA"), fs::copy_options::recursive);
    // This adds the owner's rights to the copied folder itself, not to the files in it, and leaves
    // its other permission bits as they were.
    fs::permissions(sample.Host("EUDORA"), fs::perms::owner_all, fs::perm_options::add);
    // The ini file, prefs.js and the Mail directory must agree: the current user Ann leads to
    // C:\PROFILE, whose prefs.js names C:\PROFILE\Mail. The backslashes are doubled once more in
    // prefs.js, since they stand inside a JavaScript string.
    sample.Write("WINDOWS/lmvd.ini",
                 "[Users]\r\nAnn=C:\\PROFILE\r\n[Users Additional Info]\r\nCurrentUser=Ann\r\n");
    sample.Write("PROFILE/prefs.js",
                 "user_pref(\"mail.directory\", \"C:\\\\PROFILE\\\\Mail\");\r\n");
    fs::create_directories(sample.Host("PROFILE/Mail"));
    for (const char* form : {"", "--modern"}) {
        SCOPED_TRACE(form);
        const Outcome verified = RunProgram(
            sample, std::string(form) +
                        " --verify --json -c -eSrc 'C:\\EUDORA' -fldr Eudora -mcol replace -iset");
        EXPECT_EQ(verified.status, 0) << verified.output;
        EXPECT_NE(verified.output.find("\"holds\": true"), std::string::npos) << verified.output;
        ExpectVerdict(verified.output, "Eudora.sbd\\\\In", "proven");
    }
}

}  // namespace
