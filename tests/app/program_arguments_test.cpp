// The command line as a shell user types it: one argument is one token, no
// word is dropped, a run that would do nothing or something else than asked
// is a mistake, and a summary that cannot be written is a failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/import_checks.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_drive.h"

namespace {

using testing_support::Outcome;
using testing_support::RunProgram;
using testing_support::TempDrive;

// ExpectMistakes compares the whole output, so this line must match to the last character, its
// newline included.
constexpr char kTryHelp[] = "Try 'postrider-import --help' for more information.\n";
// Begins with a blank because it is joined straight onto the problem sentence. Only the stray-word
// cases carry it.
constexpr char kStrayHint[] =
    " (quote a value that holds blanks, and separate list items with commas)";
// One whole message: separator line, one header, a blank line and a body, with CRLF line ends.
constexpr char kMessage[] = "From ann Mon Jan 05 09:03:00 1998\r\nSubject: a\r\n\r\nb\r\n";

// gtest builds a new fixture for each test, and with it a new drive, so files or imports of one
// test are not there in the next. Cases inside one test do share the drive.
class ProgramArgumentsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::WriteSimpleProfile(drive);
        // The three mailboxes hold the same bytes, so the tests below tell them apart by name
        // only.
        for (const char* name : {"In", "Out", "Work"})
            drive.Write(std::string("EUDORA/") + name + ".mbx", kMessage);
    }

    // Runs each case and expects status 2 with its problem and hint, and not
    // one file written or changed anywhere.
    void ExpectMistakes(const std::vector<std::pair<std::string, std::string>>& cases) {
        // Both snapshots are taken once, before the first case. Files that a test needs, such as
        // control files, must therefore be written before the call, and a change made by one case
        // also fails the cases after it; the first trace reported is the one to look at.
        const testing_support::TreeDigest before = testing_support::DigestTree(drive.root());
        const std::vector<std::string> entries = testing_support::EntriesBelow(drive.root());
        for (const auto& [arguments, problem] : cases) {
            SCOPED_TRACE(arguments);
            // With both display variables removed, a refusal cannot depend on a desktop being
            // there.
            Outcome outcome = RunProgram(drive, arguments, "env -u DISPLAY -u WAYLAND_DISPLAY ");
            EXPECT_EQ(outcome.status, 2);
            EXPECT_EQ(outcome.output, "postrider-import: " + problem + "\n" + kTryHelp);
            EXPECT_EQ(testing_support::DigestTree(drive.root()), before);
            EXPECT_EQ(testing_support::EntriesBelow(drive.root()), entries);
        }
    }

    // Standard output alone, standard error dropped.
    Outcome RunForOutput(const std::string& arguments) {
        // The redirection binds to the program alone, and the echo must follow at once, since $?
        // holds the status of the last command only. A mistake gives the line "exit=2"; callers
        // expect it in the status and not in the output, which may be compared with an empty
        // string.
        return testing_support::RunScript(testing_support::ProgramCommand(drive, arguments) +
                                          " 2>/dev/null; echo \"exit=$?\"");
    }

    TempDrive drive;
};

TEST_F(ProgramArgumentsTest, NoWordIsDropped) {
    // Ends with a blank so that a case can add its own keys directly. The single quotes keep the
    // shell from touching the backslash.
    const std::string keys = "-c -eSrc 'C:\\EUDORA' ";
    // In "-fldr My Mail" the key takes the token My, and Mail is left over. The line break is a
    // real one in the argument but is expected as the two characters \n in the message, which so
    // stays on one line. "-isetx" is read as -iset with the value x joined to it, the form that
    // "-userBob" uses rightly.
    ExpectMistakes({
        {keys + "-fldr My Mail",
         "the word 'Mail' is neither a key nor the value of one" + std::string(kStrayHint)},
        {keys + "-fldr Eudora -incl In Work",
         "the word 'Work' is neither a key nor the value of one" + std::string(kStrayHint)},
        {keys + "-fldr Eudora -excl Out Work",
         "the word 'Work' is neither a key nor the value of one" + std::string(kStrayHint)},
        {keys + "-iset no",
         "the word 'no' is neither a key nor the value of one" + std::string(kStrayHint)},
        {"-c CTL.TXT",
         "the word 'CTL.TXT' is neither a key nor the value of one" + std::string(kStrayHint)},
        {keys + "-fldr 'My\nMail'",
         "the value 'My\\nMail' of -fldr holds a line break; a key's value is one line"},
        {keys + "-isetx", "-iset takes no value, not 'x'"},
    });
}

TEST_F(ProgramArgumentsTest, NothingToDoIsAMistake) {
    // The cases also fix which mistake is reported first. "-c" alone asks for the Eudora
    // directory, not for something to do, while C:\NOPE, which is never created here, gets the
    // same answer as C:\EUDORA. In "-eSrc -iset" the second key is not taken as the value of the
    // first.
    ExpectMistakes({
        {"-c -eSrc 'C:\\EUDORA'",
         "nothing to do: give -fldr (mailboxes), -bDst (address books) or -iset (settings)"},
        {"-c -eSrc 'C:\\NOPE'",
         "nothing to do: give -fldr (mailboxes), -bDst (address books) or -iset (settings)"},
        {"-c -iset", "no Eudora directory was given (-eSrc DIR)"},
        {"-c", "no Eudora directory was given (-eSrc DIR)"},
        {"-c -eSrc -iset", "-eSrc has no value"},
        {"-c -eSrc 'C:\\EUDORA' -iset -incl In",
         "-incl chooses mailboxes, which only -fldr imports"},
        {"-c -eSrc 'C:\\EUDORA' -iset -excl In",
         "-excl chooses mailboxes, which only -fldr imports"},
        {"-c -eSrc 'C:\\EUDORA' -bDst 'C:\\B\\' -aDst 'C:\\ATT'",
         "-aDst copies the attachments of the mailboxes, which only -fldr imports"},
    });
}

// What the wizard cannot follow is refused before it starts (and so
// without a display).
TEST_F(ProgramArgumentsTest, TheWizardRefusesWhatItCannotFollow) {
    // Ends the message for options; keys have a longer one. The option is named as typed but
    // without its value: "--wait=5" is reported as --wait, and -n stays -n. An option after a key
    // is reported for its place instead, as in "-auto -n".
    const std::string needsC = " needs -c (an unattended run); the wizard cannot follow it";
    ExpectMistakes({
        {"--dry-run", "the option --dry-run" + needsC},
        {"-n -1addr", "the option -n" + needsC},
        {"--modern --quiet", "the option --quiet" + needsC},
        {"--wait 5", "the option --wait" + needsC},
        {"--wait=5 -auto", "the option --wait" + needsC},
        {"-fldr Eudora",
         "the key -fldr needs -c before it; the wizard takes only -1addr and -auto"},
        {"-1addr -ESRC 'C:\\EUDORA'",
         "the key -ESRC needs -c before it; the wizard takes only -1addr and -auto"},
        {"-iset", "the key -iset needs -c before it; the wizard takes only -1addr and -auto"},
        {"-1addr --modern",
         "the option '--modern' stands after '-1addr'; options stand before the other words"},
        {"-auto -n", "the option '-n' stands after '-auto'; options stand before the other words"},
    });
}

TEST_F(ProgramArgumentsTest, ControlFileMistakesNameTheLine) {
    drive.Write("CTL/OPTION.TXT", "-eSrc C:\\EUDORA -iset\r\n--dry-run\r\n");
    drive.Write("CTL/SHORT.TXT", "-eSrc C:\\EUDORA -iset -n\r\n");
    drive.Write("CTL/NOVALUE.TXT", "-eSrc C:\\EUDORA -iset\r\n-fldr Eudora -user\r\n");
    drive.Write("CTL/TWOWORDS.TXT", "-eSrc C:\\EUDORA -fldr Eudora\r\n-incl In\r\nOut Work\r\n");
    // A line of only a blank and a tab still counts as a list line, so it is an error and is not
    // skipped.
    drive.Write("CTL/NOITEM.TXT", "-eSrc C:\\EUDORA -fldr Eudora\r\n-excl In\r\n \t\r\n");
    drive.Write("CTL/FOLDER.TXT", "-eSrc C:\\EUDORA\r\n-fldr Old/Mail\r\n");
    // Nothing is wrong with any one line here, so the expected message names neither file nor
    // line.
    drive.Write("CTL/NOTHING.TXT", "-eSrc C:\\EUDORA\r\n");
    ExpectMistakes({
        {"-c -file 'C:\\CTL\\OPTION.TXT'",
         "C:\\CTL\\OPTION.TXT line 2: the option '--dry-run' cannot stand in a control file; "
         "options stand before -c"},
        {"-c -file 'C:\\CTL\\SHORT.TXT'",
         "C:\\CTL\\SHORT.TXT line 1: the option '-n' cannot stand in a control file; options "
         "stand before -c"},
        {"-c -file 'C:\\CTL\\NOVALUE.TXT'", "C:\\CTL\\NOVALUE.TXT line 2: -user has no value"},
        {"-c -file 'C:\\CTL\\TWOWORDS.TXT'",
         "C:\\CTL\\TWOWORDS.TXT line 3: the list line 'Out Work' holds more than one word; "
         "separate the items with commas, or quote them"},
        {"-c -file 'C:\\CTL\\NOITEM.TXT'",
         "C:\\CTL\\NOITEM.TXT line 3: a list line without an item"},
        {"-c -file 'C:\\CTL\\FOLDER.TXT'",
         "C:\\CTL\\FOLDER.TXT line 2: the folder name 'Old/Mail' (-fldr) holds one of / : * ? \" "
         "< > |, which a folder name cannot hold"},
        {"-c -file 'C:\\CTL\\NOTHING.TXT'",
         "nothing to do: give -fldr (mailboxes), -bDst (address books) or -iset (settings)"},
    });
}

TEST_F(ProgramArgumentsTest, FolderNamesTheFileSystemCannotTake) {
    const std::string reserved = "holds one of / : * ? \" < > |, which a folder name cannot hold";
    const std::string edge = "begins or ends with a blank or a dot";
    const std::string dots = "is . or .., which name directories of their own";
    const std::string suite = "ends in .sbd or .snm, which Quillpost uses for its own files";
    // The reason is a reference to one of the four strings above, which must outlive the table.
    struct Case {
        const char* quoted;  // as the shell takes it
        // The same value once the shell has removed the quotes, as the message shows it.
        const char* name;
        const std::string& reason;
    };
    // "." and ".." also begin and end with a dot, yet they expect the reason of their own, so that
    // check has to win over the one for edges. MAIL.SNM shows that the endings are matched
    // whatever their case.
    const Case cases[] = {
        {"Old/Mail", "Old/Mail", reserved},
        {"'Eu\"x y'", "Eu\"x y", reserved},
        {"a:b", "a:b", reserved},
        {"'a*b'", "a*b", reserved},
        {"'a?'", "a?", reserved},
        {"'a<b'", "a<b", reserved},
        {"'a>b'", "a>b", reserved},
        {"'a|b'", "a|b", reserved},
        {".", ".", dots},
        {"..", "..", dots},
        {"' Mail'", " Mail", edge},
        {"'Mail '", "Mail ", edge},
        {".Mail", ".Mail", edge},
        {"Mail.", "Mail.", edge},
        {"Mail.sbd", "Mail.sbd", suite},
        {"MAIL.SNM", "MAIL.SNM", suite},
    };
    // Collected first so that one call, with one pair of snapshots, covers the whole table.
    std::vector<std::pair<std::string, std::string>> mistakes;
    for (const Case& c : cases) {
        mistakes.emplace_back(std::string("-c -eSrc 'C:\\EUDORA' -fldr ") + c.quoted,
                              std::string("the folder name '") + c.name + "' (-fldr) " + c.reason);
    }
    ExpectMistakes(mistakes);
}

// A value with blanks is one value, a list is cut at commas only, a key may
// carry its value, and the control file keeps its own grammar (a byte-order
// mark at its start is skipped).
TEST_F(ProgramArgumentsTest, ValuesKeepTheirBlanks) {
    // 'In, Work' reaches the program as one token and is cut at the comma, and the blank after the
    // comma is not part of the name Work.
    Outcome joined = RunProgram(
        drive, "--quiet -c -eSrc 'C:\\EUDORA' -fldr 'My Mail' -incl 'In, Work' -userBob");
    ASSERT_EQ(joined.status, 0) << joined.output;
    EXPECT_EQ(drive.List("BOB/Mail/My Mail.sbd"), (std::vector<std::string>{"In", "Work"}));

    // A backslash is accepted in a folder name, unlike a slash, and becomes a hyphen: A\B is
    // written as A-B.sbd.
    Outcome backslash = RunProgram(drive, "--quiet -c -eSrc 'C:\\EUDORA' -fldr 'A\\B' -incl Out");
    ASSERT_EQ(backslash.status, 0) << backslash.output;
    EXPECT_EQ(drive.List("BOB/Mail/A-B.sbd"), std::vector<std::string>{"Out"});

    // Without a comma, 'In Out' is a single item that no mailbox matches. The command line itself
    // is well formed, so the run fails with status 1 and not 2.
    Outcome oneItem = RunProgram(drive, "-c -eSrc 'C:\\EUDORA' -fldr Eudora -incl 'In Out'");
    EXPECT_EQ(oneItem.status, 1);
    EXPECT_NE(oneItem.output.find("no mailbox matches the -incl list In Out"), std::string::npos)
        << oneItem.output;

    // The control file differs from the command line: the quoted list line 'In Work' chooses both
    // In and Work, which with Out makes three mailboxes. The last hex escape ends at the hyphen; a
    // letter from a to f in its place would be read as part of the escape.
    drive.Write("CTL.TXT",
                "\xef\xbb\xbf-eSrc C:\\EUDORA -fldr 'Old Mail'\r\n-incl Out\r\n'In Work'\r\n");
    Outcome file = RunProgram(drive, "--quiet -c -file 'C:\\CTL.TXT'");
    ASSERT_EQ(file.status, 0) << file.output;
    EXPECT_EQ(drive.List("BOB/Mail/Old Mail.sbd"), (std::vector<std::string>{"In", "Out", "Work"}));
}

TEST_F(ProgramArgumentsTest, AnExclListThatLeavesOutEveryChoiceSaysSo) {
    // -incl chooses one mailbox and -excl takes that one away, hence the count of 1 in the
    // message.
    Outcome outcome = RunProgram(drive, "-c -eSrc 'C:\\EUDORA' -fldr Eudora -incl In -excl In");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.output.find("failed at the mailboxes step: the -excl list In leaves out all "
                                  "1 mailbox(es) that the -incl list In chose"),
              std::string::npos)
        << outcome.output;
    // The failure comes before the target folder is made.
    EXPECT_FALSE(drive.Exists("BOB/Mail/Eudora.sbd"));
}

// Output that cannot be written fails the program; the import itself stands.
TEST_F(ProgramArgumentsTest, AnUnwritableStandardOutputFails) {
    struct Case {
        const char* arguments;
        int status;
    };
    // The --quiet run expects status 0 because it has no summary to write, so the full device is
    // never met.
    const Case cases[] = {
        {"--help", 1},
        {"--version", 1},
        {"-c -eSrc 'C:\\EUDORA' -iset", 1},
        {"--json -c -eSrc 'C:\\EUDORA' -iset", 1},
        {"--quiet -c -eSrc 'C:\\EUDORA' -iset", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // The order of the redirections matters: standard error is first pointed at the captured
        // output, and only then does standard output go to /dev/full, where each write fails for
        // lack of space. The other way round, the error message would be lost too.
        Outcome outcome =
            testing_support::RunScript(testing_support::ProgramCommand(drive, c.arguments) +
                                       " 2>&1 >/dev/full; echo \"exit=$?\"");
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.output, c.status == 0 ? ""
                                                : "postrider-import: write error on standard "
                                                  "output: No space left on device\n");
    }
    EXPECT_NE(drive.Read("BOB/prefs.js").find("\"Ann\""), std::string::npos);
}

// --json gives a document for a mistake too, once it has been read (also
// for the mistake of giving it to the wizard).
TEST_F(ProgramArgumentsTest, JsonDescribesAMistake) {
    // One case for each kind of mistake: nothing to do, an unknown option, a refused folder name,
    // and --json without -c.
    for (const char* arguments :
         {"--json -c -eSrc 'C:\\EUDORA'", "--json --bogus -c -eSrc 'C:\\EUDORA' -iset",
          "--json -c -eSrc 'C:\\EUDORA' -fldr .", "--json -1addr"}) {
        SCOPED_TRACE(arguments);
        Outcome outcome = RunForOutput(arguments);
        EXPECT_EQ(outcome.status, 2);
        // rfind with position 0 can match only at the very start, so nothing may be printed before
        // the document.
        EXPECT_EQ(outcome.output.rfind("{\n", 0), 0u) << outcome.output;
        EXPECT_NE(outcome.output.find("\"succeeded\": false,\n  \"cancelled\": false,\n  "
                                      "\"failed_step\": \"command line\",\n"),
                  std::string::npos)
            << outcome.output;
    }
    // The same two options as above in the other order: the unknown one is met before --json is
    // read, so standard output stays empty.
    Outcome before = RunForOutput("--bogus --json -c -eSrc 'C:\\EUDORA' -iset");
    EXPECT_EQ(before.status, 2);
    EXPECT_EQ(before.output, "");
}

}  // namespace
