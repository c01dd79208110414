// The program as a batch user runs it: exit statuses, the failure line, the
// conventions of --help and --version, and the wait for a running suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "app/run_summary.h"
#include "tests/app/import_checks.h"
#include "tests/support/program_runner.h"
#include "tests/support/python_checks.h"
#include "tests/support/temp_drive.h"

namespace {

using testing_support::Outcome;
using testing_support::RunProgram;
using testing_support::TempDrive;

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override { testing_support::WriteSimpleProfile(drive); }
    TempDrive drive;
};

TEST_F(ProgramTest, SuccessExitsZeroAndQuietSaysNothing) {
    Outcome outcome = RunProgram(drive, "--quiet -c -eSrc 'C:\\EUDORA' -iset");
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
    EXPECT_NE(version.output.find("Copyright (C) 2026 the Postrider Import Utility authors"),
              std::string::npos);
}

constexpr char kTryHelp[] = "Try 'postrider-import --help' for more information.\n";

// Without a display, or with one that cannot be reached, a wizard command
// line is a usage error where Qt would abort.
TEST_F(ProgramTest, WizardWithoutADisplayIsAUsageError) {
    const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";
    for (const char* arguments : {"", "-1addr", "-cfile x"}) {
        SCOPED_TRACE(arguments);
        Outcome outcome = RunProgram(drive, arguments, noDisplay);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.output,
                  "postrider-import: no display for the wizard window (DISPLAY and "
                  "WAYLAND_DISPLAY are not set); -c runs the import without a window\n" +
                      std::string(kTryHelp));
    }
    const struct {
        const char* environment;
        const char* named;
    } unreachable[] = {
        {"DISPLAY=:9999", "DISPLAY=:9999"},
        {"QT_QPA_PLATFORM=xcb", "QT_QPA_PLATFORM=xcb"},
        {"WAYLAND_DISPLAY=/nonexistent/wayland-0", "WAYLAND_DISPLAY=/nonexistent/wayland-0"},
    };
    for (const auto& each : unreachable) {
        SCOPED_TRACE(each.environment);
        Outcome outcome =
            RunProgram(drive, "", noDisplay + "XAUTHORITY=/nonexistent " + each.environment + " ");
        EXPECT_EQ(outcome.status, 2);
        EXPECT_NE(outcome.output.find("postrider-import: no display for the wizard window can be "
                                      "reached (" +
                                      std::string(each.named) +
                                      "); -c runs the import without a window\n" + kTryHelp),
                  std::string::npos)
            << outcome.output;
    }
}

// The wizard is a module that the program loads only to show it: the running
// program maps it and Qt's offscreen platform, which its QApplication loads;
// it runs until it is stopped. --modern is an option it follows.
TEST_F(ProgramTest, WizardRunsFromItsModule) {
    const std::string script =
        "QT_QPA_PLATFORM=offscreen " + testing_support::ProgramCommand(drive, "--modern -1addr") +
        " 2>&1 & pid=$!; for i in $(seq 200); do "
        "grep -q libqoffscreen /proc/$pid/maps 2>/dev/null && break; sleep 0.1; done; "
        "grep -o 'postrider-import-wizard.so\\|libqoffscreen.so' "
        "/proc/$pid/maps | sort -u; kill $pid; wait $pid; echo \"exit=$?\"";
    Outcome outcome = testing_support::RunScript(script);
    EXPECT_EQ(outcome.status, 143) << outcome.output;
    EXPECT_NE(outcome.output.find("libqoffscreen.so\npostrider-import-wizard.so\n"),
              std::string::npos)
        << outcome.output;
}

// The text, quoted, as one word of a shell command line.
std::string ShellWord(const std::string& text) {
    std::string word = "'";
    for (char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// When the wizard ends, the summary of an unattended run reaches standard
// output if it is a terminal, and a pipe gets nothing: here a signal ends it
// on its first page, before any import.
TEST_F(ProgramTest, TheWizardsSummaryGoesToATerminalOnly) {
    const std::string command =
        "exec env QT_QPA_PLATFORM=offscreen " + testing_support::ProgramCommand(drive, "");
    const auto run = [&command](const char* place) {
        return testing_support::RunScript("python3 '" PRIMPORT_SOURCE_DIR
                                          "/tests/app/stopped_on_terminal.py' " +
                                          std::string(place) + " " + ShellWord(command));
    };
    const Outcome terminal = run("terminal");
    EXPECT_EQ(terminal.status, 143) << terminal.output;
    EXPECT_EQ(terminal.output,
              app::SummaryText(core::RunReport{}, app::RunEnd{false, true, "welcome", ""}));
    const Outcome pipe = run("pipe");
    EXPECT_EQ(pipe.status, 143) << pipe.output;
    EXPECT_EQ(pipe.output, "");
}

// A program without its module says so in one line, with the loader's
// reason for each place it looked, and ends; its unattended run needs no
// module. A file in the module's place that is no module ends it too, with
// the reason for that file.
TEST_F(ProgramTest, WizardWithoutItsModuleSaysWhy) {
    std::filesystem::create_directories(drive.Host("bin"));
    const std::string bin = std::filesystem::canonical(drive.Host("bin")).string();
    const std::string copy = bin + "/postrider-import";
    std::filesystem::copy_file(testing_support::ProgramPath(), copy);
    Outcome outcome = testing_support::RunScript("QT_QPA_PLATFORM=offscreen " +
                                                 testing_support::ProgramCommand(drive, "", copy) +
                                                 " 2>&1; echo \"exit=$?\"");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output.rfind("postrider-import: the wizard's module cannot be loaded: " +
                                       bin + "/postrider-import-wizard.so" +
                                       ": cannot open shared object file: No such file or "
                                       "directory; ",
                                   0),
              0u)
        << outcome.output;
    EXPECT_EQ(std::count(outcome.output.begin(), outcome.output.end(), '\n'), 1);
    Outcome unattended = testing_support::RunScript(
        testing_support::ProgramCommand(drive, "--quiet -c -eSrc 'C:\\EUDORA' -iset", copy) +
        " 2>&1; echo \"exit=$?\"");
    EXPECT_EQ(unattended.status, 0) << unattended.output;
    EXPECT_NE(drive.Read("BOB/prefs.js").find("\"Ann\""), std::string::npos);

    drive.Write("bin/postrider-import-wizard.so", std::string(4096, 'x'));
    Outcome broken = testing_support::RunScript("QT_QPA_PLATFORM=offscreen " +
                                                testing_support::ProgramCommand(drive, "", copy) +
                                                " 2>&1; echo \"exit=$?\"");
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.output, "postrider-import: the wizard's module cannot be loaded: " + bin +
                                 "/postrider-import-wizard.so: invalid ELF header\n");
}

// A mistake on the command line or in the control file: exit status 2, the
// problem and the hint on two lines, and not one file written anywhere.
TEST_F(ProgramTest, MistakesExitTwoAndTouchNothing) {
    drive.Write("EUDORA/In.mbx", "From ann\r\nSubject: a\r\n\r\nbody\r\n");
    drive.Write("CTL/BADWORD.TXT", "-eSrc C:\\EUDORA\r\n-iset -aCol merge\r\n");
    drive.Write("CTL/LONG.TXT", "-eSrc C:\\EUDORA\r\n-fldr " + std::string(1100, 'x') + "\r\n");
    struct Case {
        const char* arguments;
        const char* problem;
    };
    const Case cases[] = {
        {"-c -eSrc 'C:\\EUDORA' -fldx Eudora -iset",
         "no key '-fldx' (a key is a dash and four letters)"},
        {"-c -eSrc 'C:\\EUDORA' -iset --wait 3",
         "the option '--wait' stands after -c; options stand before it"},
        {"--bogus -c -eSrc 'C:\\EUDORA' -iset", "unrecognised option '--bogus'"},
        {"--wait soon -c -eSrc 'C:\\EUDORA' -iset",
         "the option --wait takes a whole number of seconds, not 'soon'"},
        {"--jobs 0 -c -eSrc 'C:\\EUDORA' -fldr Eudora",
         "the option --jobs takes a whole number from 1 to 16, not '0'"},
        {"--jobs=many -c -eSrc 'C:\\EUDORA' -fldr Eudora",
         "the option --jobs takes a whole number from 1 to 16, not 'many'"},
        {"--jobs 17 -c -eSrc 'C:\\EUDORA' -fldr Eudora",
         "the option --jobs takes a whole number from 1 to 16, not '17'"},
        {"-c -eSrc 'C:\\EUDORA' -fldr Eudora -mcol merge",
         "-mcol takes replace, append or skip, not 'merge'"},
        {"-c -eSrc 'C:\\EUDORA' -bDst 'C:\\B\\' -bCol append",
         "-bCol takes replace or skip, not 'append'"},
        {"-c -file 'C:\\NOPE.TXT' -iset", "the control file C:\\NOPE.TXT does not exist"},
        {"-c -file 'C:\\CTL' -iset", "the control file C:\\CTL cannot be read"},
        {"-c -file 'C:\\CTL\\BADWORD.TXT'",
         "C:\\CTL\\BADWORD.TXT line 2: -aCol takes replace or skip, not 'merge'"},
        {"-c -file 'C:\\CTL\\LONG.TXT' -iset",
         "the control file C:\\CTL\\LONG.TXT, line 2, is longer than 1023 bytes; its keys were "
         "not read"},
        {"-c -eSrc 'C:\\EUDORA' -iset -fldr", "-fldr has no value"},
    };
    const testing_support::TreeDigest before = testing_support::DigestTree(drive.root());
    const std::vector<std::string> entries = testing_support::EntriesBelow(drive.root());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Outcome outcome = RunProgram(drive, c.arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.output, std::string("postrider-import: ") + c.problem + "\n" + kTryHelp);
        EXPECT_EQ(testing_support::DigestTree(drive.root()), before);
        EXPECT_EQ(testing_support::EntriesBelow(drive.root()), entries);
    }
}

// A typo in the Eudora directory, a drive that does not exist, a file, or a
// directory without Eudora's files: exit 1 before any step, nothing written.
TEST_F(ProgramTest, NoEudoraDirectoryFailsBeforeAnyStep) {
    drive.Write("NOTES.TXT", "a file");
    drive.Write("EMPTY/readme.txt", "no Eudora here");
    const testing_support::TreeDigest before = testing_support::DigestTree(drive.root());
    const std::vector<std::string> entries = testing_support::EntriesBelow(drive.root());
    for (const char* directory : {"C:\\EUDROA", "Q:\\EUDORA", "C:\\NOTES.TXT", "C:\\EMPTY"}) {
        SCOPED_TRACE(directory);
        Outcome outcome = RunProgram(
            drive, std::string("-c -eSrc '") + directory + "' -fldr Eudora -bDst 'C:\\B\\' -iset");
        EXPECT_EQ(outcome.status, 1);
        EXPECT_NE(outcome.output.find(std::string("failed at the Eudora directory step: no Eudora "
                                                  "directory at ") +
                                      directory),
                  std::string::npos)
            << outcome.output;
        EXPECT_EQ(testing_support::DigestTree(drive.root()), before);
        EXPECT_EQ(testing_support::EntriesBelow(drive.root()), entries);
    }
}

TEST_F(ProgramTest, AnInclListThatMatchesNothingFails) {
    drive.Write("EUDORA/In.mbx", "From ann Mon Jan 05 09:03:00 1998\r\nSubject: a\r\n\r\nb\r\n");
    Outcome outcome = RunProgram(drive, "-c -eSrc 'C:\\EUDORA' -fldr Eudora -incl Inbx,Wrok");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.output.find("no mailbox matches the -incl list Inbx,Wrok"), std::string::npos)
        << outcome.output;
    EXPECT_FALSE(drive.Exists("BOB/Mail/Eudora.sbd"));
}

// A plain file where the mail folder's directory must go: the reason, in
// the summary too, names the path and the cause.
TEST_F(ProgramTest, TheFailureReasonNamesThePathAndTheCause) {
    drive.Write("EUDORA/In.mbx", "From ann Mon Jan 05 09:03:00 1998\r\nSubject: a\r\n\r\nb\r\n");
    drive.Write("BOB/Mail/Blocked.sbd", "");
    Outcome outcome = RunProgram(drive, "--json -c -eSrc 'C:\\EUDORA' -fldr Blocked");
    EXPECT_EQ(outcome.status, 1);
    const std::string reason =
        "Unable to create directory: C:\\\\BOB\\\\Mail\\\\Blocked.sbd\\\\ (" +
        drive.Host("BOB/Mail/Blocked.sbd");
    EXPECT_NE(outcome.output.find("\"failure_reason\": \"" + reason), std::string::npos)
        << outcome.output;
    EXPECT_NE(outcome.output.find("); a file holds the folder's name\""), std::string::npos)
        << outcome.output;
    EXPECT_EQ(drive.Read("BOB/Mail/Blocked.sbd"), "");
}

TEST_F(ProgramTest, ControlFileWarningsNameTheLine) {
    drive.Write("CTL.TXT", "Bob's import\r\n-eSrc C:\\EUDORA -iset -verbose\r\n");
    Outcome outcome = RunProgram(drive, "--quiet -c -file 'C:\\CTL.TXT'");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output,
              "postrider-import: warning: C:\\CTL.TXT line 2: no key '-verbose'; it was passed "
              "over\n");
    EXPECT_NE(drive.Read("BOB/prefs.js").find("\"Ann\""), std::string::npos);
}

// Names and nickname text that Eudora wrote in Windows-1252 arrive in UTF-8:
// the mailbox target and the address book on the host, and the LDIF values;
// an incl item in the raw bytes of a stored control file still selects.
// A descmap that lists its folder twice at every level ends at once: each
// directory is scanned once, each repeat named in a warning line, and the
// exit status stays 0.
TEST_F(ProgramTest, AFolderListedTwiceIsScannedOnceWithAWarning) {
    constexpr int kLevels = 24;
    std::string relative = "EUDORA";
    for (int level = 0; level < kLevels; ++level) {
        drive.Write(relative + "/descmap.pce", "M,M.MBX,S\r\nA,D.FOL,F\r\nB,D.FOL,F\r\n");
        drive.Write(relative + "/M.MBX", "From joe Mon Jan 05 09:03:00 1998\r\nS: x\r\n\r\nx\r\n");
        relative += "/D.FOL";
    }
    const Outcome outcome =
        RunProgram(drive, "-c -eSrc 'C:\\EUDORA' -fldr Eudora", "timeout -s KILL 60 env ");
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    size_t warnings = 0;
    for (size_t at = outcome.output.find("warning: the folder "); at != std::string::npos;
         at = outcome.output.find("warning: the folder ", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, static_cast<size_t>(kLevels - 1)) << outcome.output;
    EXPECT_NE(outcome.output.find("/D.FOL) is listed again; it was scanned once\n"),
              std::string::npos)
        << outcome.output;
    size_t written = 0;
    for (size_t at = outcome.output.find(": written, 1 message"); at != std::string::npos;
         at = outcome.output.find(": written, 1 message", at + 1))
        ++written;
    EXPECT_EQ(written, static_cast<size_t>(kLevels));
}

// Nickname lines longer than the read buffer are read whole: a group of 900
// members keeps them all and a long note keeps the contact's name and phone;
// a line past the limit is skipped, named in a warning, and nothing of it
// becomes an entry.
TEST_F(ProgramTest, LongNicknameLinesAreReadWholeOrSkippedByName) {
    std::string members;
    for (int i = 0; i < 900; ++i)
        members += "member" + std::to_string(i) + "@example.org, ";
    std::string huge;
    for (int i = 0; huge.size() < (3u << 20); ++i)
        huge += "cut" + std::to_string(i) + "@example.org, ";
    drive.Write("EUDORA/nndbase.txt", "alias team " + members +
                                          "\r\n"
                                          "alias ann ann@example.org\r\n"
                                          "note ann <name:Ann Lee><phone:555-0100>" +
                                          std::string(40000, 'n') +
                                          "\r\n"
                                          "alias huge " +
                                          huge +
                                          "\r\n"
                                          "alias kim kim@example.org\r\n");
    const Outcome outcome = RunProgram(drive, "-c -eSrc 'C:\\EUDORA' -bDst 'C:\\AB\\'");
    EXPECT_EQ(outcome.status, 0) << outcome.output.substr(0, 2000);
    EXPECT_NE(outcome.output.find("warning: the nickname file C:\\EUDORA\\nndbase.txt"),
              std::string::npos)
        << outcome.output.substr(0, 2000);
    EXPECT_NE(outcome.output.find(", line 4, is too long to read whole and was skipped"),
              std::string::npos)
        << outcome.output.substr(0, 2000);
    const std::string ldif = drive.Read("AB/Nickname.ldi");
    size_t memberLines = 0;
    for (size_t at = ldif.find("\r\nmember: cn="); at != std::string::npos;
         at = ldif.find("\r\nmember: cn=", at + 1))
        ++memberLines;
    EXPECT_EQ(memberLines, 900u);
    EXPECT_NE(ldif.find("\r\ncn: Ann Lee\r\n"), std::string::npos);
    EXPECT_NE(ldif.find("\r\ntelephonenumber: 555-0100\r\n"), std::string::npos);
    EXPECT_NE(ldif.find("\r\nmail: kim@example.org\r\n"), std::string::npos);
    EXPECT_EQ(ldif.find("cut"), std::string::npos);
    EXPECT_EQ(ldif.find("cn: huge"), std::string::npos);
}

TEST_F(ProgramTest, Windows1252NamesBecomeUtf8) {
    drive.Write(
        "EUDORA/B\xfc"
        "cher.mbx",
        "From ann Mon Jan 05 09:03:00 1998\r\nSubject: a\r\n\r\nb\r\n");
    drive.Write("EUDORA/Other.mbx", "From ann Mon Jan 05 09:03:00 1998\r\nSubject: o\r\n\r\nb\r\n");
    drive.Write("EUDORA/descmap.pce",
                "B\xfc"
                "cher,B\xfc"
                "cher.mbx,S\r\nOther,Other.mbx,S\r\n");
    drive.Write("EUDORA/nndbase.txt",
                "alias jm J\xfc"
                "rgen M\xfc"
                "ller <jm@h1>\r\n");
    drive.Write("CTL.TXT", "-eSrc C:\\EUDORA -fldr Eudora -bDst C:\\BOOKS\\\r\n-incl B\xfc\r\n");
    Outcome outcome = RunProgram(drive, "-c -file 'C:\\CTL.TXT'");
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(drive.List("BOB/Mail/Eudora.sbd"), std::vector<std::string>{"B\xc3\xbc"
                                                                          "cher"});
    EXPECT_EQ(drive.List("BOOKS"), std::vector<std::string>{"Nickname.ldi"});
    const std::string ldif = drive.Read("BOOKS/Nickname.ldi");
    // "cn=Jürgen Müller,mail=jm@h1" and "Jürgen Müller" in UTF-8, base64.
    EXPECT_NE(ldif.find("dn:: Y249SsO8cmdlbiBNw7xsbGVyLG1haWw9am1AaDE=\r\n"), std::string::npos)
        << ldif;
    EXPECT_NE(ldif.find("cn:: SsO8cmdlbiBNw7xsbGVy\r\n"), std::string::npos) << ldif;
}

// A copy of sleep named as the suite's program stands for a running suite;
// where the host allows, it runs in a process namespace with the program, out
// of sight of every other test on the machine. It is gone when the run
// returns: it ends with the namespace, or else the run reads its output to
// the end.
class RunningSuiteTest : public ProgramTest {
  protected:
    // Runs the program with arguments, after the shell commands of before,
    // while a suite runs for seconds.
    Outcome RunWhileSuiteRuns(int seconds, const std::string& arguments,
                              const std::string& before = "") {
        std::string program = drive.Host("lumivard.exe");
        std::string suite = "cp /bin/sleep '" + program + "' && ('" + program + "' " +
                            std::to_string(seconds) + " &) && sleep 0.3 && ";
        return testing_support::RunScriptAlone(
            drive, testing_support::ProgramScript(drive, arguments, before + suite));
    }
};

TEST_F(RunningSuiteTest, WaitsUntilTheSuiteHasQuit) {
    Outcome outcome = RunWhileSuiteRuns(2, "-c -eSrc 'C:\\EUDORA' -iset");
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("cannot be run while Quillpost is active"), std::string::npos);
    EXPECT_NE(drive.Read("BOB/prefs.js").find("\"Ann\""), std::string::npos);
}

TEST_F(RunningSuiteTest, InterruptedWaitEndsWithTheSignal) {
    struct Case {
        const char* signal;
        int status;
    };
    // SIGHUP's run asks for --json, whose document says it was cancelled.
    for (const Case& c : {Case{"INT", 130}, Case{"TERM", 143}, Case{"HUP", 129}}) {
        SCOPED_TRACE(c.signal);
        const bool json = c.status == 129;
        Outcome outcome = RunWhileSuiteRuns(3,
                                            std::string(json ? "--json " : "") +
                                                "-c -eSrc 'C:\\EUDORA' -iset & sleep 1; kill -" +
                                                c.signal + " $!; wait $!",
                                            "exec 2>&1; ");
        EXPECT_EQ(outcome.status, c.status) << outcome.output;
        EXPECT_NE(outcome.output.find("Ctrl+C"), std::string::npos);
        EXPECT_NE(outcome.output.find("cancelled while waiting for Quillpost to quit"),
                  std::string::npos);
        EXPECT_EQ(outcome.output.find("\"cancelled\": true,\n  \"failed_step\": \"Quillpost\",\n  "
                                      "\"failure_reason\": null,\n") != std::string::npos,
                  json)
            << outcome.output;
        EXPECT_FALSE(drive.Exists("BOB/prefs.old"));
    }
}

// With --json, the run that gave up still gives its document.
TEST_F(RunningSuiteTest, WaitGivesUpAfterItsSeconds) {
    const std::string reason =
        "Quillpost was still running after 1 seconds (--wait); nothing was imported";
    for (const std::string option : {"", "--json "}) {
        SCOPED_TRACE(option);
        Outcome outcome =
            RunWhileSuiteRuns(4, option + "--wait 1 -c -eSrc 'C:\\EUDORA' -iset </dev/null");
        EXPECT_EQ(outcome.status, 1) << outcome.output;
        EXPECT_NE(outcome.output.find(reason), std::string::npos) << outcome.output;
        if (!option.empty()) {
            EXPECT_NE(outcome.output.find("\"cancelled\": false,\n  \"failed_step\": "
                                          "\"Quillpost\",\n  \"failure_reason\": \"" +
                                          reason + "\",\n"),
                      std::string::npos)
                << outcome.output;
        }
        EXPECT_FALSE(drive.Exists("BOB/prefs.old"));
    }
}

// Help and mistakes answer at once, whatever runs.
TEST_F(RunningSuiteTest, HelpAndMistakesNeverWait) {
    Outcome help = RunWhileSuiteRuns(3, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.find("cannot be run"), std::string::npos);
    Outcome mistake = RunWhileSuiteRuns(3, "-c -eSrc 'C:\\EUDORA' -mcol merge");
    EXPECT_EQ(mistake.status, 2);
    EXPECT_EQ(mistake.output.find("cannot be run"), std::string::npos);
}

}  // namespace

namespace {

// --modern before -c writes the mailboxes in the modern form, and the
// summary says what each rewrite touched (a dry run counts the same without
// writing); without it they stay as the suite reads them.
TEST_F(ProgramTest, ModernOptionWritesTheModernForm) {
    drive.Write("EUDORA/IN.MBX",
                "From ???@??? Mon Jan 05 09:03:00 1998\r\nFrom: Bob <bob@example.org>\r\n"
                "Subject: hi\r\n\r\n<x-html>\r\n<b>hi</b>\r\n</x-html>\r\n");
    Outcome dry = RunProgram(drive, "--dry-run --modern --json -c -eSrc 'C:\\EUDORA' -fldr Eudora");
    EXPECT_EQ(dry.status, 0) << dry.output;
    EXPECT_NE(dry.output.find("\"modern_form\": {\"html\": 1,"), std::string::npos) << dry.output;
    EXPECT_FALSE(drive.Exists("BOB/Mail/Eudora.sbd/IN"));
    Outcome modern = RunProgram(drive, "--modern -c -eSrc 'C:\\EUDORA' -fldr Eudora");
    EXPECT_EQ(modern.status, 0) << modern.output;
    EXPECT_EQ(drive.Read("BOB/Mail/Eudora.sbd/IN"),
              "From bob@example.org Mon Jan  5 09:03:00 1998\nFrom: Bob <bob@example.org>\n"
              "Subject: hi\nDate: Mon, 5 Jan 1998 09:03:00 -0000\nMIME-Version: 1.0\n"
              "Content-Type: text/html; charset=\"us-ascii\"\n\n<b>hi</b>\n\n");
    for (const char* line :
         {"Modern form, messages touched by each rewrite:\n", "  <x-html> body made text/html: 1\n",
          "  <x-rich> body made text/enriched: 0\n",
          "  ???@??? separator given the From: address: 1\n",
          "  Date: added from the separator: 1\n"}) {
        EXPECT_NE(modern.output.find(line), std::string::npos) << line << modern.output;
    }
    Outcome json = RunProgram(drive, "--modern --json -c -eSrc 'C:\\EUDORA' -fldr Eudora");
    EXPECT_NE(json.output.find(
                  "\"modern_form\": {\"html\": 1, \"enriched\": 0, \"flowed\": 0, "
                  "\"utf8\": 0, \"charset\": 0, \"signed_to_mixed\": 0, \"lengths_dropped\": 0, "
                  "\"embedded_images\": 0, \"sender_filled\": 1, \"date_added\": 1, "
                  "\"line_ends\": 1, \"spaced\": 1, \"status\": 0, \"priority\": 0, "
                  "\"label\": 0},"),
              std::string::npos)
        << json.output;
    Outcome plain = RunProgram(drive, "--json -c -eSrc 'C:\\EUDORA' -fldr Eudora");
    EXPECT_EQ(plain.status, 0) << plain.output;
    EXPECT_NE(plain.output.find("\"modern_form\": null,"), std::string::npos) << plain.output;
    EXPECT_EQ(drive.Read("BOB/Mail/Eudora.sbd/IN").substr(0, 39),
              "From ???@??? Mon Jan  5 09:03:00 1998\r\n");

    // A run that fails before it writes a mailbox has no rewrites to count.
    Outcome failed = RunProgram(drive, "--modern -c -eSrc 'C:\\EUDORA' -user Nobody -fldr Eudora");
    EXPECT_EQ(failed.status, 1) << failed.output;
    EXPECT_EQ(failed.output.find("Modern form"), std::string::npos) << failed.output;
    Outcome failedJson =
        RunProgram(drive, "--modern --json -c -eSrc 'C:\\EUDORA' -user Nobody -fldr Eudora");
    EXPECT_NE(failedJson.output.find("\"modern_form\": null,"), std::string::npos)
        << failedJson.output;
}

// Appending in one form to a mailbox written in the other is done, with a
// warning that the file now mixes CR LF and LF; the exit status stays 0.
TEST_F(ProgramTest, AppendingInTheOtherFormWarns) {
    drive.Write("EUDORA/IN.MBX",
                "From ???@??? Mon Jan 05 09:03:00 1998\r\nSubject: hi\r\n\r\nbody\r\n");
    const std::string keys = "-c -eSrc 'C:\\EUDORA' -fldr Eudora -mcol ";
    struct Case {
        const char* written;   // the options of the run that writes the target
        const char* appended;  // and of the run that appends to it
        const char* warning;   // empty: none
    };
    for (const Case& c : {Case{"", "", ""}, Case{"--modern ", "--modern ", ""},
                          Case{"", "--modern ", "the file now holds both"},
                          Case{"--modern ", "", "the file now holds both"},
                          Case{"", "--dry-run --modern ", "the file would hold both"}}) {
        SCOPED_TRACE(std::string(c.written) + "then " + c.appended);
        ASSERT_EQ(RunProgram(drive, c.written + keys + "replace").status, 0);
        const Outcome outcome = RunProgram(drive, c.appended + keys + "append");
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        if (*c.warning == '\0') {
            EXPECT_EQ(outcome.output.find("warning:"), std::string::npos) << outcome.output;
        } else {
            EXPECT_NE(outcome.output.find("warning: IN "), std::string::npos) << outcome.output;
            EXPECT_NE(outcome.output.find(c.warning), std::string::npos) << outcome.output;
        }
    }
}

// The demo's drive, copied; its files before the run listed for the check.
class DemoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::copy(PRIMPORT_SOURCE_DIR "/demo/drive-c", drive.root(),
                              std::filesystem::copy_options::recursive);
        std::string before;
        for (const auto& [path, digest] : testing_support::DigestTree(drive.root()))
            before += path + "\n";
        scratch.Write("before", before);
    }

    // The JSON summary checked against the disk by Python; false when
    // Python is missing.
    bool CheckSummary(const std::string& json) {
        const std::string python = testing_support::PythonWith("json, mailbox");
        if (python.empty())
            return false;
        scratch.Write("summary.json", json);
        const std::string command =
            python + " '" PRIMPORT_SOURCE_DIR "/tests/app/check_summary.py' '" +
            scratch.Host("summary.json") + "' '" + drive.root() + "' '" + scratch.Host("before") +
            "' >'" + scratch.Host("report") + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << scratch.Read("report");
        return true;
    }

    static constexpr char kDemoKeys[] =
        "-c -eSrc 'C:\\EUDORA' -fldr Eudora -aDst 'C:\\Attachments' -bDst 'C:\\AddrBks\\' -iset";
    TempDrive scratch{'D'};  // beside the drive, never walked with it
    TempDrive drive;
};

// The summary names exactly what the run put on the disk, in JSON that
// Python reads back, with each mailbox's message count right.
TEST_F(DemoTest, TheSummaryListsWhatIsOnDisk) {
    Outcome outcome = RunProgram(drive, std::string("--json ") + kDemoKeys);
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    if (!CheckSummary(outcome.output))
        GTEST_SKIP() << "Python 3 with its json and mailbox modules is missing";
}

// So does the modern form's, with the messages that got a status, a
// priority and a label.
TEST_F(DemoTest, TheModernSummaryListsWhatIsOnDisk) {
    Outcome outcome = RunProgram(drive, std::string("--modern --json ") + kDemoKeys);
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("\"with_status\": 2, \"with_priority\": 0, \"with_label\": 0"),
              std::string::npos)
        << outcome.output;
    if (!CheckSummary(outcome.output))
        GTEST_SKIP() << "Python 3 with its json and mailbox modules is missing";
}

// A dry run reads all and touches nothing, and its summary is the real
// run's, word for word.
TEST_F(DemoTest, ADryRunTouchesNothingAndSaysWhatTheRunDoes) {
    const testing_support::TreeDigest before = testing_support::DigestTree(drive.root());
    const std::vector<std::string> entries = testing_support::EntriesBelow(drive.root());
    Outcome dry = RunProgram(drive, std::string("--dry-run --json ") + kDemoKeys);
    ASSERT_EQ(dry.status, 0) << dry.output;
    EXPECT_EQ(testing_support::DigestTree(drive.root()), before);
    EXPECT_EQ(testing_support::EntriesBelow(drive.root()), entries);
    Outcome real = RunProgram(drive, std::string("--json ") + kDemoKeys);
    ASSERT_EQ(real.status, 0) << real.output;
    const std::string dryFlag = "\"dry_run\": true";
    ASSERT_NE(dry.output.find(dryFlag), std::string::npos) << dry.output;
    dry.output.replace(dry.output.find(dryFlag), dryFlag.size(), "\"dry_run\": false");
    EXPECT_EQ(dry.output, real.output);

    Outcome text = RunProgram(drive, std::string("-n ") + kDemoKeys);
    EXPECT_NE(text.output.find("would be replaced, 2 messages"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("Dry run: nothing was written.\n"), std::string::npos);
}

TEST_F(DemoTest, TheTextSummarySaysWhatWasDone) {
    Outcome outcome = RunProgram(drive, kDemoKeys);
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    for (const char* line :
         {"Imported into the profile \"demo\"\n", "Mailboxes:\n",
          "  In -> C:\\Quillpost\\Users\\demo\\Mail\\Eudora.sbd\\In (",
          "): written, 2 messages, 2 attachments embedded, 1 not found\n", "Attachment copies:\n",
          "Address books:\n", "  user_pref(\"mail.pop_name\", \"ann\");\n",
          "1 mail.server_type line removed", "Import finished.\n"}) {
        EXPECT_NE(outcome.output.find(line), std::string::npos) << line << "\n" << outcome.output;
    }
}

// Attachment copies keep their files' times, as cp -p does, on a first
// copy and on one that replaces an older copy.
TEST_F(DemoTest, AttachmentCopiesKeepTheirFilesTimes) {
    namespace fs = std::filesystem;
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20);
    for (const char* name : {"report.txt", "logo.gif"})
        fs::last_write_time(drive.Host(std::string("EUDORA/attach/") + name), past);
    for (int run = 0; run < 2; ++run) {
        Outcome outcome = RunProgram(drive, kDemoKeys);
        ASSERT_EQ(outcome.status, 0) << outcome.output;
        for (const char* name : {"report.txt", "logo.gif"}) {
            EXPECT_EQ(fs::last_write_time(drive.Host(std::string("Attachments/") + name)), past)
                << name << ", run " << run;
        }
    }
}

}  // namespace

namespace {

// A note whose nickname has no alias is counted in both summaries.
TEST_F(DemoTest, NotesWithoutAnAliasAreCounted) {
    drive.Write("EUDORA/Nickname/Family.txt",
                drive.Read("EUDORA/Nickname/Family.txt") + "note nobody lost words\r\n");
    Outcome text = RunProgram(drive, kDemoKeys);
    ASSERT_EQ(text.status, 0) << text.output;
    EXPECT_NE(text.output.find(", 1 note without an alias, from "), std::string::npos)
        << text.output;
    Outcome json = RunProgram(drive, std::string("--json ") + kDemoKeys);
    EXPECT_NE(json.output.find("\"notes_without_alias\": 1,"), std::string::npos) << json.output;
    EXPECT_NE(json.output.find("\"notes_without_alias\": 0,"), std::string::npos) << json.output;
}

// The modern address books: a group without a member found and an entry
// merged into one of its DN are counted in both summaries, and the entries
// the summary counts are the file's.
TEST_F(DemoTest, ModernAddressBooksCountWhatTheyLeaveOutAndMerge) {
    drive.Write("EUDORA/Nickname/Family.txt",
                drive.Read("EUDORA/Nickname/Family.txt") +
                    "alias mother Mum <MUM@example.net>\r\nalias ghosts nobody, nothing\r\n");
    Outcome json = RunProgram(drive, std::string("--modern --json ") + kDemoKeys);
    ASSERT_EQ(json.status, 0) << json.output;
    EXPECT_NE(json.output.find("\"groups_without_members\": 1, \"merged_entries\": 1}"),
              std::string::npos)
        << json.output;
    const bool checked = CheckSummary(json.output);
    Outcome text = RunProgram(drive, std::string("--modern ") + kDemoKeys);
    ASSERT_EQ(text.status, 0) << text.output;
    EXPECT_NE(text.output.find(", 1 group left out (no member found), 1 entry merged into one "
                               "of the same DN, from "),
              std::string::npos)
        << text.output;
    if (!checked)
        GTEST_SKIP() << "Python 3 with its json and mailbox modules is missing";
}

}  // namespace
