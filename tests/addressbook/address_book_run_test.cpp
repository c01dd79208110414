/*
 * Runs whole conversions of nickname files into LDIF address books and checks the written bytes,
 * the reported outcome, the collision questions and the progress. A test puts inputs into the
 * fixture's in-memory drive and request, and Convert steps a task to its end and keeps its outcome
 * for the checks. The request, prompter, meter and drive last for the whole test, so a second
 * Convert sees the inputs, answers and output files of the first. Tests that need injected faults,
 * a fresh drive or the host's files install another file system over the fixture's for a scope.
 * Failure tests also check that no handle stays open and that no partial output is left.
 */
#include "addressbook/address_book_run.h"

#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "addressbook/address_book_task.h"
#include "core/collision.h"
#include "core/path_utils.h"
#include "core/progress_task.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/code_page.h"
#include "tests/addressbook/address_book_testing.h"
#include "tests/support/allocation_budget.h"
#include "tests/support/temp_drive.h"

namespace {

using testing_support::Crlf;
using testing_support::FsOperation;

// Answers collision questions from a table by file name (replace when the
// name is not in it) and records what was asked.
class ScriptedPrompter : public core::CollisionPrompter {
  public:
    // A mailbox question is answered with cancel, so an address-book run that asked one by mistake
    // would be told to stop instead of quietly going on.
    core::CollisionAnswer AskMailbox(std::string_view, bool&) override {
        return core::CollisionAnswer::cancel;
    }
    // Despite its name, fileName arrives as the full target path, such as "C:\OUT\Family.ldi". The
    // bool is left as the caller set it.
    core::CollisionAnswer AskAddressBook(std::string_view fileName, bool&) override {
        asked.emplace_back(fileName);
        const auto found = answers.find(std::string(fileName));
        return found == answers.end() ? core::CollisionAnswer::replace : found->second;
    }
    // Keyed by the full target path exactly as the run spells it. The lookup is case-sensitive, so
    // a key in another spelling is not found and the answer falls back to replace.
    std::map<std::string, core::CollisionAnswer> answers;
    std::vector<std::string> asked;
};

// Keeps the percentages in the order they were shown and counts the calls of Finish, so a test can
// check both the course of the progress and its single end.
class RecordingMeter : public core::ProgressMeter {
  public:
    void Show(uint16_t titleId, int percent) override {
        EXPECT_EQ(titleId, core::TextId::kConvertingAddressBooks);
        percents.push_back(percent);
    }
    void Finish() override { ++finishes; }
    std::vector<int> percents;
    int finishes = 0;
};

// The record expected for the line "alias a a@h1". It is written with LF and has to go through
// Crlf before it is compared with an output file.
constexpr std::string_view kPersonA =
    "dn: cn=a,mail=a@h1\ncn: a\ngivenName: a\nobjectclass: top\nobjectclass: person\n"
    "mail: a@h1\n";

// Shared set-up for the runs: an in-memory drive, a scripted prompter, and a request whose
// existing targets lead to a question unless a test says otherwise.
class AddressBookRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::LoadProgramResources();
        request.collision = core::CollisionAnswer::ask;
        // The request holds a bare pointer to the fixture's own prompter, which lives as long as
        // the request does.
        request.prompter = &prompter;
    }
    // The allocation budget is set through a free function and not held by the fixture. Lifting it
    // here keeps a limit from reaching the next test even when a failed ASSERT ends this one
    // early.
    void TearDown() override { testing_support::SetAllocationBudget(std::nullopt); }

    // Runs the conversion to its end, keeping its outcome; true when it
    // succeeded.
    bool Convert(std::string_view destination) {
        // Only the destination is set here; the nickname files, the collision choice and the
        // modern flag stay as the test or an earlier call left them.
        request.destination = destination;
        const std::unique_ptr<addressbook::AddressBookTask> task =
            addressbook::StartAddressBookConversion(request);
        const bool ok = core::RunToEnd(*task, core::TextId::kConvertingAddressBooks, &meter);
        // The outcome is taken after a failed run too, since the failure tests read their message
        // from it.
        outcome = task->TakeOutcome();
        // Success must come without a failure, but the reverse is not demanded: a cancelled run
        // returns false and has no failure to report.
        if (ok) {
            EXPECT_FALSE(outcome.failure);
        }
        return ok;
    }

    // The base names of the output files, in the order they were chosen.
    std::vector<std::string> OutputNames() const {
        std::vector<std::string> names;
        // The name is taken without directory and extension, so the target "C:\OUT\Family.ldi" is
        // listed as "Family".
        for (const core::AddressBookReport& book : outcome.addressBooks)
            names.push_back(core::FileNameOf(book.target, true));
        return names;
    }

    // Adds to the end of the list, and the order matters: it decides the order of the books in a
    // joined file and which of two equal names gets a number.
    void AddInput(const std::string& path, std::string_view text) {
        files.AddFile(path, text);
        request.nicknameFiles.push_back(path);
    }

    std::string Output(std::string_view path) const {
        return files.Contents(path).value_or("<none>");
    }

    // Must be declared before the member that installs it: members are destroyed in reverse order,
    // so the drive is still there when the installation is undone.
    testing_support::MemoryFileSystem files;
    testing_support::ScopedFileSystem installed{files};
    ScriptedPrompter prompter;
    RecordingMeter meter;
    addressbook::AddressBookRequest request;
    addressbook::AddressBookOutcome outcome;
};

// Builds the failure a test expects. Without a third argument the expected cause is FsResult::ok.
core::Failure FailureOf(uint16_t text, std::string argument,
                        platform::FsResult cause = platform::FsResult::ok) {
    return core::Failure{text, std::move(argument), cause};
}

// A name that is already taken is cut to six characters and gets a two-digit number, eight
// characters in all: the second "Colleagues" becomes "Collea01", while the first keeps its full
// length. Names are compared without regard to case but keep their own, so "FAMILY" after two
// "Family" files becomes "FAMILY02". The main file nndbase.txt counts as "Nickname" and takes part
// in the same numbering.
TEST_F(AddressBookRunTest, OutputNamesInDirectoryMode) {
    struct Case {
        const char* name;
        std::vector<std::string> inputs;
        std::vector<std::string> outputs;
    };
    const std::string lite = core::LoadText(core::TextId::kFirstForeignNicknameFile + 1);
    // Six characters that take twelve bytes in code page 932. Cutting by bytes would leave only
    // three of them, so this case tells the two ways apart. If the conversion fails, the "?" makes
    // the comparison fail.
    const std::string liteCut =
        platform::FromUtf8("電子メールニ", platform::CodePage::shiftJis932).value_or("?");
    const Case cases[] = {
        {"the main file is Nickname",
         {"C:\\EUDORA\\nndbase.txt", "C:\\EUDORA\\Nickname\\Family.txt"},
         {"Nickname", "Family"}},
        {"equal names are counted",
         {"C:\\A\\Family.txt", "C:\\B\\Family.txt", "C:\\C\\FAMILY.txt"},
         {"Family", "Family01", "FAMILY02"}},
        {"long names are cut first",
         {"C:\\A\\Colleagues.txt", "C:\\B\\Colleagues.txt"},
         {"Colleagues", "Collea01"}},
        {"the main file and a Nickname file",
         {"C:\\EUDORA\\NNDBASE.TXT", "C:\\EUDORA\\Nickname\\Nickname.txt"},
         {"Nickname", "Nickna01"}},
        {"cut by characters",
         {"C:\\A\\Grüßgott.txt", "C:\\B\\Grüßgott.txt"},
         {"Grüßgott", "Grüßgo01"}},
        {"code page 932 names are cut by characters",
         {"C:\\A\\" + lite, "C:\\B\\" + lite},
         {lite, liteCut + "01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets an empty drive, so an output found below was written by this case and not
        // by an earlier one.
        testing_support::MemoryFileSystem fresh;
        testing_support::ScopedFileSystem scoped(fresh);
        request.nicknameFiles.clear();
        for (const std::string& input : c.inputs) {
            fresh.AddFile(input, "alias a a@h1\r\n");
            request.nicknameFiles.push_back(input);
        }
        ASSERT_TRUE(Convert("C:\\OUT\\"));
        EXPECT_EQ(OutputNames(), c.outputs);
        for (const std::string& name : c.outputs) {
            EXPECT_EQ(fresh.Contents("C:\\OUT\\" + name + ".ldi"), Crlf(kPersonA)) << name;
        }
    }
}

// Groups are held back until all books are read. That is how g1, defined in the first file, can
// list b from the second, and g2 can join a from the first with c from the third.
TEST_F(AddressBookRunTest, SingleFileModeJoinsAllBooksAndEndsWithTheirGroups) {
    AddInput("C:\\E\\one.txt", "alias a a@h1\r\nalias g1 a, b\r\n");
    AddInput("C:\\E\\two.txt", "alias b b@h1\r\nalias g2 a, c\r\n");
    // The last line has no line end and must still give a record.
    AddInput("C:\\E\\three.txt", "alias c c@h1");
    ASSERT_TRUE(Convert("C:\\OUT\\all.ldi"));
    EXPECT_EQ(Output("C:\\OUT\\all.ldi"),
              Crlf(std::string(kPersonA) + "\n" + "\n" +
                   "dn: cn=b,mail=b@h1\ncn: b\ngivenName: b\nobjectclass: top\n"
                   "objectclass: person\nmail: b@h1\n\n" +
                   "\n" +
                   "dn: cn=c,mail=c@h1\ncn: c\ngivenName: c\nobjectclass: top\n"
                   "objectclass: person\nmail: c@h1\n"
                   "\ndn: cn=g1\ncn: g1\nobjectclass: top\nobjectclass: groupOfNames\n"
                   "member: cn=a,mail=a@h1\nmember: cn=b,mail=b@h1\n"
                   "\ndn: cn=g2\ncn: g2\nobjectclass: top\nobjectclass: groupOfNames\n"
                   "member: cn=a,mail=a@h1\nmember: cn=c,mail=c@h1\n"));
    // Three inputs joined into one file are reported as a single address book.
    EXPECT_EQ(OutputNames(), std::vector<std::string>{"all"});
}

// Here each book is resolved by itself. The nickname a is defined in one.txt only, so the group in
// two.txt leaves it out; the plain address b@h2 gets a person record of its own, named after the
// part before the @, and becomes the only member.
TEST_F(AddressBookRunTest, DirectoryModeKeepsGroupsPerBook) {
    AddInput("C:\\E\\one.txt", "alias a a@h1\r\n");
    AddInput("C:\\E\\two.txt", "alias g a, b@h2\r\n");
    ASSERT_TRUE(Convert("C:\\OUT\\"));
    EXPECT_EQ(Output("C:\\OUT\\one.ldi"), Crlf(kPersonA));
    EXPECT_EQ(Output("C:\\OUT\\two.ldi"),
              Crlf("\ndn: cn=b,mail=b@h2\ncn: b\ngivenName: b\nobjectclass: top\n"
                   "objectclass: person\nmail: b@h2\n"
                   "\ndn: cn=g\ncn: g\nobjectclass: top\nobjectclass: groupOfNames\n"
                   "member: cn=b,mail=b@h2\n"));
}

// A note finds its alias anywhere in the file; one whose nickname no alias
// line names is counted for the summary, per address book.
TEST_F(AddressBookRunTest, NotesWithoutAnAliasAreCounted) {
    // The note for a stands before its alias and still becomes its description. The notes for zz
    // and yy match no alias, which gives the count of 2; in two.txt only q is left over.
    AddInput("C:\\E\\one.txt", "note a early\r\nalias a a@h1\r\nnote zz hi\r\nnote yy x\r\n");
    AddInput("C:\\E\\two.txt", "alias b b@h1\r\nalias c c@h1\r\nnote b bee\r\nnote q x\r\n");
    ASSERT_TRUE(Convert("C:\\OUT\\"));
    ASSERT_EQ(outcome.addressBooks.size(), 2u);
    EXPECT_EQ(outcome.addressBooks[0].notesWithoutAlias, 2u);
    EXPECT_EQ(outcome.addressBooks[1].notesWithoutAlias, 1u);
    EXPECT_NE(Output("C:\\OUT\\one.ldi").find("description: early"), std::string::npos);
    EXPECT_NE(Output("C:\\OUT\\two.ldi").find("mail: b@h1\r\ndescription: bee"), std::string::npos);
}

TEST_F(AddressBookRunTest, ExistingFilesAreAskedAbout) {
    AddInput("C:\\E\\Family.txt", "alias a a@h1\r\n");
    AddInput("C:\\E\\Work.txt", "alias a a@h1\r\n");
    files.AddFile("C:\\OUT\\Family.ldi", "old family");
    files.AddFile("C:\\OUT\\Work.ldi", "old work");
    // Only Family.ldi has an answer in the table; Work.ldi falls back to replace, so one run shows
    // both a kept and a rewritten file.
    prompter.answers["C:\\OUT\\Family.ldi"] = core::CollisionAnswer::skip;
    // The destination has no trailing backslash and is still taken as a directory.
    ASSERT_TRUE(Convert("C:\\OUT"));
    EXPECT_EQ(prompter.asked,
              (std::vector<std::string>{"C:\\OUT\\Family.ldi", "C:\\OUT\\Work.ldi"}));
    EXPECT_EQ(Output("C:\\OUT\\Family.ldi"), "old family");
    EXPECT_EQ(Output("C:\\OUT\\Work.ldi"), Crlf(kPersonA));
    // A skipped address book still appears in the report, along with the written one.
    EXPECT_EQ(OutputNames(), (std::vector<std::string>{"Family", "Work"}));

    prompter.answers["C:\\OUT\\Family.ldi"] = core::CollisionAnswer::cancel;
    // Puts back the old content, which the first run replaced, so that the check below can show
    // whether the second run reached this file.
    files.AddFile("C:\\OUT\\Work.ldi", "old work");
    EXPECT_FALSE(Convert("C:\\OUT"));
    EXPECT_EQ(Output("C:\\OUT\\Family.ldi"), "old family");
    // Cancelling at Family.ldi ends the run for the later books too: Work.ldi stays old although
    // its answer would have been replace.
    EXPECT_EQ(Output("C:\\OUT\\Work.ldi"), "old work");
    EXPECT_FALSE(outcome.failure);
}

// With a single target, skip counts as success and cancel does not, though both leave the old file
// in place. Only replace writes it.
TEST_F(AddressBookRunTest, AnExistingSingleFileIsAskedAbout) {
    AddInput("C:\\E\\one.txt", "alias a a@h1\r\n");
    files.AddFile("C:\\OUT\\all.ldi", "old");
    prompter.answers["C:\\OUT\\all.ldi"] = core::CollisionAnswer::skip;
    EXPECT_TRUE(Convert("C:\\OUT\\all.ldi"));
    EXPECT_EQ(Output("C:\\OUT\\all.ldi"), "old");
    prompter.answers["C:\\OUT\\all.ldi"] = core::CollisionAnswer::cancel;
    EXPECT_FALSE(Convert("C:\\OUT\\all.ldi"));
    EXPECT_EQ(Output("C:\\OUT\\all.ldi"), "old");
    prompter.answers["C:\\OUT\\all.ldi"] = core::CollisionAnswer::replace;
    EXPECT_TRUE(Convert("C:\\OUT\\all.ldi"));
    EXPECT_EQ(Output("C:\\OUT\\all.ldi"), Crlf(kPersonA));
}

// An output whose status cannot be taken may well exist: it is neither
// asked about nor written over, and fails as one that cannot be created.
TEST_F(AddressBookRunTest, AnOutputThatCannotBeExaminedIsLeftAlone) {
    AddInput("C:\\E\\one.txt", "alias a a@h1\r\n");
    for (const auto& [destination, output] : {std::pair{"C:\\OUT\\", "C:\\OUT\\one.ldi"},
                                              std::pair{"C:\\OUT\\all.ldi", "C:\\OUT\\all.ldi"}}) {
        SCOPED_TRACE(destination);
        prompter.asked.clear();
        files.AddFile(output, "old");
        // If the run did ask, this answer would let it succeed by skipping, and the checks for a
        // failure and for no questions would both catch that.
        prompter.answers[output] = core::CollisionAnswer::skip;
        // The faults wrap the fixture's drive, so checks made directly on that drive are not hit
        // by them.
        testing_support::FaultFileSystem faults(files);
        testing_support::ScopedFileSystem scoped(faults);
        faults.FailStatusOf(output, platform::FsResult::ioError);
        EXPECT_FALSE(Convert(destination));
        EXPECT_EQ(outcome.failure, FailureOf(core::TextId::kUnableToCreateFile, output,
                                             platform::FsResult::ioError));
        EXPECT_TRUE(prompter.asked.empty());
        EXPECT_EQ(Output(output), "old");
    }
}

// The destination is the input itself, spelled in another case. Even with replace as the prepared
// answer the run must refuse, because creating the output would destroy the nicknames before they
// were read. The failure names the path as the caller spelled it.
TEST_F(AddressBookRunTest, ANicknameFileIsNeverTheSingleFileDestination) {
    testing_support::TempDrive drive;
    testing_support::ScopedFileSystem host(platform::HostFiles());
    drive.Write("EUDORA/nndbase.txt", "alias a a@h1\r\n");
    request.nicknameFiles = {drive.Dos("EUDORA/nndbase.txt")};
    prompter.answers[drive.Dos("EUDORA/NNDBASE.TXT")] = core::CollisionAnswer::replace;
    EXPECT_FALSE(Convert(drive.Dos("EUDORA/NNDBASE.TXT")));
    EXPECT_EQ(drive.Read("EUDORA/nndbase.txt"), "alias a a@h1\r\n");
    EXPECT_EQ(outcome.failure,
              FailureOf(core::TextId::kUnableToCreateFile, drive.Dos("EUDORA/NNDBASE.TXT")));
}

TEST_F(AddressBookRunTest, AMissingDestinationDirectoryIsCreated) {
    AddInput("C:\\E\\one.txt", "alias a a@h1\r\n");
    AddInput("C:\\E\\two.txt", "alias a a@h1\r\n");
    // Neither level of this path exists, so the parent has to be created as well.
    ASSERT_TRUE(Convert("C:\\AddrBks\\Deeper\\"));
    EXPECT_EQ(files.List("C:\\AddrBks\\Deeper"), (std::vector<std::string>{"one.ldi", "two.ldi"}));
}

TEST_F(AddressBookRunTest, NothingToConvert) {
    EXPECT_TRUE(Convert("C:\\OUT\\"));
    EXPECT_TRUE(outcome.addressBooks.empty());
    // Replaces the list, and the next line appends to it: a missing and an empty file together
    // still count as nothing to convert, which is a success.
    request.nicknameFiles = {"C:\\E\\missing.txt"};
    AddInput("C:\\E\\empty.txt", "");
    EXPECT_TRUE(Convert("C:\\OUT\\"));
    EXPECT_TRUE(outcome.addressBooks.empty());
    // With nothing to convert, not even the destination directory is created.
    EXPECT_FALSE(files.Exists("C:\\OUT"));
    AddInput("C:\\E\\one.txt", "alias a a@h1\r\n");
    // Once there is something to convert, an empty destination ends the run as unsuccessful but
    // without a failure to show.
    EXPECT_FALSE(Convert(""));
    EXPECT_FALSE(outcome.failure);
}

// Next to a file with content, an empty input does get its own, empty output, and a missing one
// fails the run. Without such a file both are passed over, as NothingToConvert checks.
TEST_F(AddressBookRunTest, EmptyAndMissingInputs) {
    AddInput("C:\\E\\empty.txt", "");
    AddInput("C:\\E\\one.txt", "alias a a@h1\r\n");
    ASSERT_TRUE(Convert("C:\\OUT\\"));
    EXPECT_EQ(Output("C:\\OUT\\empty.ldi"), "");
    EXPECT_EQ(Output("C:\\OUT\\one.ldi"), Crlf(kPersonA));

    request.nicknameFiles.push_back("C:\\E\\missing.txt");
    EXPECT_FALSE(Convert("C:\\OUT\\"));
    EXPECT_EQ(outcome.failure, FailureOf(core::TextId::kUnableToOpenFile, "C:\\E\\missing.txt",
                                         platform::FsResult::notFound));
    // An address book that could not be converted leaves nothing, not an
    // empty file.
    EXPECT_EQ(Output("C:\\OUT\\missing.ldi"), "<none>");
}

TEST_F(AddressBookRunTest, FailuresSayWhatAndWhere) {
    using core::TextId::kUnableToCreateFile;
    // The call is counted from 1 within its own kind of operation: create with 1 fails the first
    // file created.
    struct Case {
        const char* name;
        std::string destination;
        FsOperation operation;
        size_t call;
        core::Failure failure;
    };
    // The expected texts differ by mode: a write error names the output file when there is just
    // one, and has an empty argument in directory mode. Only the directory case expects the
    // injected diskFull as its cause.
    const Case cases[] = {
        {"directory", "C:\\FILE\\SUB\\", FsOperation::makeDirectory, 1,
         FailureOf(core::TextId::kUnableToCreateDirectory, "C:\\FILE\\SUB\\",
                   platform::FsResult::diskFull)},
        {"output in a directory", "C:\\OUT\\", FsOperation::create, 1,
         FailureOf(kUnableToCreateFile, "C:\\OUT\\one.ldi")},
        {"single output file", "C:\\OUT\\all.ldi", FsOperation::create, 1,
         FailureOf(kUnableToCreateFile, "C:\\OUT\\all.ldi")},
        {"read error", "C:\\OUT\\", FsOperation::read, 1,
         FailureOf(core::TextId::kUnableToOpenFile, "C:\\E\\one.txt")},
        {"write error in a directory", "C:\\OUT\\", FsOperation::write, 1,
         FailureOf(core::TextId::kDiskWriteError, "")},
        {"write error in one file", "C:\\OUT\\all.ldi", FsOperation::write, 1,
         FailureOf(core::TextId::kDiskErrorWritingFile, "C:\\OUT\\all.ldi")},
    };
    AddInput("C:\\E\\one.txt", "alias a a@h1\r\n" + std::string(20000, '#') + "\r\n");
    AddInput("C:\\E\\two.txt", "alias a a@h1\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fault layer for each case starts the call count again, while the drive beneath
        // keeps the files of earlier cases; those are replaced by the prompter's default answer.
        testing_support::FaultFileSystem faults(files);
        testing_support::ScopedFileSystem scoped(faults);
        faults.FailCall(c.operation, c.call, platform::FsResult::diskFull);
        EXPECT_FALSE(Convert(c.destination));
        EXPECT_EQ(outcome.failure, c.failure);
        EXPECT_EQ(files.OpenHandleCount(), 0u);
    }
}

TEST_F(AddressBookRunTest, AFullDiskWhileConvertingStopsWithAMessage) {
    std::string big;
    for (int i = 0; i < 2000; ++i) {
        big += "alias p" + std::to_string(i) + " p" + std::to_string(i) + "@h\r\n";
    }
    AddInput("C:\\E\\big.txt", big);
    // Leaves 40000 bytes beyond the input. Each of the 2000 people takes at least 95 bytes in the
    // older form, about 190000 in all, so the disk fills up well inside the conversion.
    files.SetCapacity(big.size() + 40000);
    // The modern form writes its held entries at the end.
    request.modern = true;
    EXPECT_FALSE(Convert("C:\\OUT\\"));
    EXPECT_EQ(outcome.failure, FailureOf(core::TextId::kDiskWriteError, ""));
    EXPECT_EQ(files.List("C:\\OUT"), std::vector<std::string>{});
    request.modern = false;
    EXPECT_FALSE(Convert("C:\\OUT\\"));
    EXPECT_EQ(outcome.failure, FailureOf(core::TextId::kDiskWriteError, ""));
    EXPECT_EQ(files.OpenHandleCount(), 0u);

    // No half address book, and no temporary file, is left.
    EXPECT_EQ(files.List("C:\\OUT"), std::vector<std::string>{});
    // The same full disk in single-file mode has to name the file that could not be written.
    EXPECT_FALSE(Convert("C:\\OUT\\all.ldi"));
    EXPECT_EQ(outcome.failure, FailureOf(core::TextId::kDiskErrorWritingFile, "C:\\OUT\\all.ldi"));
    EXPECT_EQ(files.OpenHandleCount(), 0u);
}

TEST_F(AddressBookRunTest, NoMemoryForTheBuffers) {
    AddInput("C:\\E\\one.txt", "alias a a@h1\r\n");
    // The two budgets bracket what the run needs: with 1000 it must fail with the memory message,
    // with 2048 it must convert in full. A change that raises the least memory needed above 2048
    // breaks the second half.
    testing_support::SetAllocationBudget(1000);
    EXPECT_FALSE(Convert("C:\\OUT\\"));
    EXPECT_EQ(outcome.failure, FailureOf(core::TextId::kNoMemoryForAddressBooks, ""));
    testing_support::SetAllocationBudget(2048);
    EXPECT_TRUE(Convert("C:\\OUT\\"));
    EXPECT_EQ(Output("C:\\OUT\\one.ldi"), Crlf(kPersonA));
}

// Both inputs have the same length, so the end of the first falls at 50 percent. Repeated values
// are allowed, but a step back is not.
TEST_F(AddressBookRunTest, ProgressGoesToTheMeter) {
    AddInput("C:\\E\\one.txt", "alias a a@h1\r\n");
    AddInput("C:\\E\\two.txt", "alias b b@h1\r\n");
    ASSERT_TRUE(Convert("C:\\OUT\\"));
    ASSERT_FALSE(meter.percents.empty());
    EXPECT_TRUE(std::is_sorted(meter.percents.begin(), meter.percents.end()));
    EXPECT_NE(std::find(meter.percents.begin(), meter.percents.end(), 50), meter.percents.end());
    EXPECT_EQ(meter.percents.back(), 100);
    // However many books there are, the meter is finished once per run.
    EXPECT_EQ(meter.finishes, 1);
}

// The caller steps the task; the one that goes before its end leaves every
// target as it was.
TEST_F(AddressBookRunTest, ATaskLeftBeforeItsEndWritesNothing) {
    AddInput("C:\\E\\one.txt", "alias a a@h1\r\n");
    request.destination = "C:\\OUT\\all.ldi";
    {
        const std::unique_ptr<addressbook::AddressBookTask> task =
            addressbook::StartAddressBookConversion(request);
        bool done = false;
        // Two steps must succeed without reaching the end; a task that did more per step could
        // finish here and would no longer test leaving early. The closing brace destroys the task,
        // and the checks after it look at what that left behind.
        ASSERT_TRUE(task->Step(done));
        ASSERT_TRUE(task->Step(done));
        EXPECT_FALSE(done);
    }
    EXPECT_EQ(files.OpenHandleCount(), 0u);
    EXPECT_EQ(files.List("C:\\OUT"), std::vector<std::string>{});
}

// Repeats the directory run through the host's file system, with a destination that does not exist
// yet, to show that the results do not depend on the in-memory drive.
TEST_F(AddressBookRunTest, OnARealDrive) {
    testing_support::TempDrive drive;
    testing_support::ScopedFileSystem host(platform::HostFiles());
    drive.Write("EUDORA/nndbase.txt", "alias a a@h1\r\n");
    drive.Write("EUDORA/Nickname/Family.txt", "alias a a@h1\r\n");
    request.nicknameFiles = {drive.Dos("EUDORA/nndbase.txt"),
                             drive.Dos("EUDORA/Nickname/Family.txt")};
    ASSERT_TRUE(Convert(drive.Dos("AddrBks") + "\\"));
    EXPECT_EQ(drive.List("AddrBks"), (std::vector<std::string>{"Family.ldi", "Nickname.ldi"}));
    EXPECT_EQ(drive.Read("AddrBks/Nickname.ldi"), Crlf(kPersonA));
}

}  // namespace

namespace {

// Every file-system call of a run, in both forms, failed in turn: each run ends in success
// or with a failure, and leaves no file open.
TEST_F(AddressBookRunTest, EveryFailedCallEndsCleanly) {
    AddInput("C:\\E\\one.txt", "alias a a@h1\r\nalias g a, b@h2\r\n");
    AddInput("C:\\E\\two.txt", "alias b b@h2\r\nnote b <phone:1>\r\n");
    const FsOperation operations[] = {
        FsOperation::open,  FsOperation::create, FsOperation::read,   FsOperation::write,
        FsOperation::atEnd, FsOperation::close,  FsOperation::status, FsOperation::makeDirectory,
    };
    for (const auto& [destination, modern] : {std::pair{"C:\\OUT\\", false},
                                              {"C:\\ONE\\all.ldi", false},
                                              {"C:\\MODERN\\", true},
                                              {"C:\\MODERN\\all.ldi", true}}) {
        request.modern = modern;
        for (const FsOperation operation : operations) {
            // Fails the first call of this kind, then the second, and so on, with a complete run
            // each time. If a run makes three such calls, the fourth round fires no fault; that
            // run must succeed, and it ends the loop.
            for (size_t call = 1;; ++call) {
                SCOPED_TRACE(testing::Message() << destination << " operation "
                                                << static_cast<int>(operation) << " call " << call);
                testing_support::FaultFileSystem faults(files);
                testing_support::ScopedFileSystem scoped(faults);
                faults.FailCall(operation, call, platform::FsResult::ioError);
                const bool ok = Convert(destination);
                // A run may succeed in spite of a fault, but one that does not must say why. The
                // prompter has no answers here and replaces existing files, so a cancelled run
                // cannot be the reason for a missing failure.
                EXPECT_TRUE(ok || outcome.failure);
                EXPECT_EQ(files.OpenHandleCount(), 0u);
                if (faults.FaultsFired() == 0) {
                    EXPECT_TRUE(ok);
                    break;
                }
            }
        }
    }
}

}  // namespace
