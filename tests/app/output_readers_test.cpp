// Whole unattended imports read back by readers no one here wrote: every
// converted mailbox by Python's mbox and email parsers (the number of
// messages, their separators and From and Subject headers, and every
// re-embedded attachment decoded to the exact bytes of its file), and every
// LDIF address book by python-ldap's LDIF parser (the expected people and
// groups, valid dns, members that name records). Imported: the demo data,
// the real Eudora folder of the peers' data, and generated archives.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "addressbook/ldif_writer.h"
#include "app/unattended_run.h"
#include "core/import_job.h"
#include "core/resources.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/support/arguments.h"
#include "tests/support/captured_messages.h"
#include "tests/support/eudora_mailbox_generator.h"
#include "tests/support/nickname_generator.h"
#include "tests/support/python_checks.h"
#include "tests/support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CapturedMessages;
using testing_support::JsonString;
using testing_support::PythonWith;
using testing_support::TempDrive;

// Ends in a slash because "Eudora" and "Eudora.sbd/" are appended to it directly; without the
// slash the folder and file names would run together.
constexpr std::string_view kMailFolder = "PROFILE/Mail/";
// The path given for Ann must name the same directory as kMailFolder and the PROFILE files that
// MakeProfile writes, and CurrentUser must match the key under [Users].
constexpr std::string_view kProfileCatalogue =
    "[Users]\r\nAnn=C:\\PROFILE\r\n[Users Additional Info]\r\nCurrentUser=Ann\r\n";

// The bytes are taken from the file in the source tree, not from a copy the import makes, so that
// file must still be on the drive when the check runs after the import.
struct ExpectedAttachment {
    std::string fileName;
    std::string relative;  // the file below the drive root whose bytes the part holds
};
struct ExpectedMessage {
    std::string fromLine;
    std::string from;
    std::string subject;
    std::vector<ExpectedAttachment> attachments;
};
// An empty message list still demands the file: ReadMailboxes compares the paths of all expected
// boxes with what is on the drive.
struct ExpectedMailbox {
    std::string relative;  // below the drive root
    std::vector<ExpectedMessage> messages;
};
struct ExpectedPerson {
    std::string dn;
    std::string cn;
    std::string mail;
};
struct ExpectedGroup {
    std::string dn;
    // Nothing and an empty list differ: BookJson writes the first as null and the second as [].
    std::optional<std::vector<std::string>> members;  // nothing: not checked
};
struct ExpectedBook {
    std::string relative;
    std::vector<ExpectedPerson> persons;
    std::vector<ExpectedGroup> groups;
};

// The separator goes in front of each item but the first, so no comma trails: no items give "[]",
// and items a and b give "[a,", a line break and "b]". The items are not quoted here; write must
// return finished JSON.
template <typename T, typename Write>
std::string JsonList(const std::vector<T>& items, Write&& write) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i > 0 ? ",\n" : "") + write(items[i]);
    return out + "]";
}

// Builds the expectation from the inside out: each lambda writes one level and hands the one below
// it to JsonList. Drive-relative paths become host paths through drive.Host, since the Python
// script runs on the host. The key names are a contract with check_output.py and must change
// together with it.
std::string MailboxJson(const TempDrive& drive, const std::vector<ExpectedMailbox>& boxes) {
    auto attachment = [&](const ExpectedAttachment& a) {
        return "{\"filename\": " + JsonString(a.fileName) +
               ", \"path\": " + JsonString(drive.Host(a.relative)) + "}";
    };
    auto message = [&](const ExpectedMessage& m) {
        return "{\"from_line\": " + JsonString(m.fromLine) + ", \"from\": " + JsonString(m.from) +
               ", \"subject\": " + JsonString(m.subject) +
               ", \"attachments\": " + JsonList(m.attachments, attachment) + "}";
    };
    auto box = [&](const ExpectedMailbox& b) {
        return "{\"path\": " + JsonString(drive.Host(b.relative)) +
               ", \"messages\": " + JsonList(b.messages, message) + "}";
    };
    return "{\"mailboxes\": " + JsonList(boxes, box) + "}\n";
}

// Same scheme as MailboxJson, under the top-level key "address_books", which tells the two kinds
// of expectation apart.
std::string BookJson(const TempDrive& drive, const std::vector<ExpectedBook>& books) {
    auto person = [](const ExpectedPerson& p) {
        return "{\"dn\": " + JsonString(p.dn) + ", \"cn\": " + JsonString(p.cn) +
               ", \"mail\": " + JsonString(p.mail) + "}";
    };
    auto group = [](const ExpectedGroup& g) {
        return "{\"dn\": " + JsonString(g.dn) + ", \"members\": " +
               (g.members ? JsonList(*g.members, [](const std::string& m) { return JsonString(m); })
                          : std::string("null")) +
               "}";
    };
    auto book = [&](const ExpectedBook& b) {
        return "{\"path\": " + JsonString(drive.Host(b.relative)) +
               ", \"persons\": " + JsonList(b.persons, person) +
               ", \"groups\": " + JsonList(b.groups, group) + "}";
    };
    return "{\"address_books\": " + JsonList(books, book) + "}\n";
}

// Read ran first: when it is false, passed says nothing about the output, and callers skip instead
// of failing.
struct CheckResult {
    bool ran = false;  // false: the interpreter or a module is missing
    bool passed = false;
    std::string report;
};

// Runs the output check beside this file on a JSON expectation; kind names
// the expectation and report files on the drive.
CheckResult RunCheck(const TempDrive& drive, const std::string& imports, const std::string& kind,
                     const std::string& expectation) {
    CheckResult result;
    const std::string python = PythonWith(imports);
    // No interpreter with these modules: both flags stay false and the report empty, and nothing
    // is written to the drive.
    if (python.empty())
        return result;
    const std::string name = kind + ".json";
    // The kind "mailboxes" gives mailboxes.json and mailboxes.report at the drive root, apart from
    // the address books' pair and outside the mail directory that ReadMailboxes lists.
    drive.Write(name, expectation);
    const std::string report = drive.Host(kind + ".report");
    // The single quotes keep a path with blanks as one shell argument. The 2>&1 has to follow the
    // redirection to the report, so that a Python traceback lands there too and shows up in the
    // failure text.
    const std::string command = python + " '" PRIMPORT_SOURCE_DIR "/tests/app/check_output.py' '" +
                                drive.Host(name) + "' >'" + report + "' 2>&1";
    const int status = std::system(command.c_str());
    result.report = drive.Read(kind + ".report");
    // system() returns a wait status, not the exit code, hence the macros. Exit code 2 is taken as
    // "module missing"; any other ending, a signal included, counts as a run, and only status 0
    // passes it.
    result.ran = !(WIFEXITED(status) && WEXITSTATUS(status) == 2);
    result.passed = status == 0;
    return result;
}

// Every plain file below a directory of the drive, relative to the drive root.
std::set<std::string> FilesBelow(const TempDrive& drive, const std::string& relative) {
    std::set<std::string> files;
    const fs::path root = drive.root();
    std::error_code ignored;
    // With the error code, a directory that does not exist yields an empty set instead of an
    // exception, so the caller's comparison reports the missing files by name.
    for (const auto& entry : fs::recursive_directory_iterator(drive.Host(relative), ignored)) {
        if (entry.is_regular_file())
            files.insert(entry.path().lexically_relative(root).generic_string());
    }
    return files;
}

// Each test fills the drive, runs Import, then calls ReadMailboxes and, where there are books,
// ReadAddressBooks. The helpers use the fixture's current drive, so its contents must be laid out
// before Import.
class OutputReadersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The resources must be installed before the texts are loaded from them. GeneratedArchives
        // also reads core::Texts() for its markers. A failed assertion here keeps the test body
        // from running.
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
    }

    // A profile Ann with a mail directory, as the catalogue's current user.
    void MakeProfile() {
        drive->Write("WINDOWS/lmvd.ini", kProfileCatalogue);
        drive->Write("PROFILE/prefs.js", "user_pref(\"mail.server_type\", 1);\r\n");
        drive->MakeDirectory("PROFILE/Mail");
    }

    // The steps run only if the keys are accepted. ASSERT_TRUE leaves just this function, so
    // callers wrap the call in ASSERT_NO_FATAL_FAILURE to avoid reading the output of a failed
    // import.
    void Import(const std::string& commandLine) {
        app::UnattendedRun run(testing_support::Arguments(commandLine));
        ASSERT_TRUE((run.CheckKeys() && run.RunSteps()))
            << run.failedStep() << ": " << run.failureReason();
        // A completed import must also have shown no message. front() is evaluated only when the
        // expectation fails, that is, when there is at least one text.
        EXPECT_TRUE(messages.texts().empty()) << messages.texts().front();
    }

    // The mail folder holds exactly the expected mailboxes, and Python's
    // readers find in them what is expected.
    void ReadMailboxes(const std::string& mailDirectory,
                       const std::vector<ExpectedMailbox>& boxes) {
        std::set<std::string> expected;
        for (const ExpectedMailbox& box : boxes)
            expected.insert(box.relative);
        std::set<std::string> written = FilesBelow(*drive, mailDirectory + "Eudora.sbd");
        // The scan covers only the inside of Eudora.sbd, and the file Eudora lies beside that
        // directory, so its path is added by hand. Callers list it as a mailbox without messages,
        // which also passes it to the Python check.
        written.insert(mailDirectory + "Eudora");
        // Comparing whole sets catches a stray file as well as a missing one, and does so even
        // where Python is not installed.
        EXPECT_EQ(written, expected);
        const CheckResult check =
            RunCheck(*drive, "mailbox, email", "mailboxes", MailboxJson(*drive, boxes));
        // The skip returns from this helper only: a test that goes on to ReadAddressBooks still
        // runs that check.
        if (!check.ran)
            GTEST_SKIP() << "Python 3 with its mailbox and email modules is missing";
        EXPECT_TRUE(check.passed) << check.report;
    }

    // Two LDIF parsers read every address book: python-ldap, which also
    // checks the expected entries, and Perl's Net::LDAP::LDIF.
    void ReadAddressBooks(const std::vector<ExpectedBook>& books) {
        // The Perl reader is reached only if the Python check could run; without python-ldap the
        // helper ends at the skip.
        const CheckResult check =
            RunCheck(*drive, "ldif, ldap.dn", "address_books", BookJson(*drive, books));
        if (!check.ran)
            GTEST_SKIP() << "python-ldap (Debian package python3-ldap) is missing";
        EXPECT_TRUE(check.passed) << check.report;
        // One Perl process gets all books as arguments. It receives paths only, no expectation, so
        // the people and groups are compared by the Python check alone.
        std::string command = "perl '" PRIMPORT_SOURCE_DIR "/tests/app/check_ldif_perl.pl'";
        for (const ExpectedBook& book : books)
            command += " '" + drive->Host(book.relative) + "'";
        const std::string report = drive->Host("perl.report");
        const int status = std::system((command + " >'" + report + "' 2>&1").c_str());
        // The same convention as in RunCheck: exit code 2 means a missing module and skips, any
        // other nonzero status fails below.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
            GTEST_SKIP() << "Net::LDAP::LDIF (Debian package libnet-ldap-perl) is missing";
        EXPECT_EQ(status, 0) << drive->Read("perl.report");
    }

    // Held by pointer so that GeneratedArchives can swap in an empty drive for each seed.
    std::unique_ptr<TempDrive> drive = std::make_unique<TempDrive>();
    CapturedMessages messages;
};

TEST_F(OutputReadersTest, DemoData) {
    const fs::path demo = PRIMPORT_SOURCE_DIR "/demo/drive-c";
    fs::copy(demo, drive->root(), fs::copy_options::recursive);
    ASSERT_NO_FATAL_FAILURE(
        Import("-c -eSrc C:\\EUDORA -fldr Eudora -aDst C:\\Attachments "
               "-bDst C:\\AddrBks\\ -iset"));

    const std::string mail = "Quillpost/Users/demo/Mail/";
    const std::string box = mail + "Eudora.sbd/";
    // A folder appears twice: as a mailbox file without messages (Work) and as the directory
    // holding its contents (Work.sbd). Both Work and Archive therefore need their own empty entry.
    ReadMailboxes(mail, {
                            {mail + "Eudora", {}},
                            {box + "In",
                             {{"???@??? Mon Jan  5 09:03:00 1998",
                               "Bob Sender <bob@example.org>",
                               "Lunch on Friday",
                               {}},
                              {"???@??? Wed Jan  7 11:30:00 1998",
                               "Carol Colleague <carol@example.org>",
                               "Quarterly report",
                               {{"report.txt", "EUDORA/attach/report.txt"},
                                {"logo.gif", "EUDORA/attach/logo.gif"}}}}},
                            {box + "Out",
                             {{"???@??? Thu Jan  8 08:15:00 1998",
                               "Ann Example <ann@example.org>",
                               "Re: Lunch on Friday",
                               {}}}},
                            {box + "Work", {}},
                            {box + "Work.sbd/Projects",
                             {{"???@??? Fri Jan  9 14:00:00 1998",
                               "Dave Manager <dave@example.org>",
                               "Project kick-off",
                               {}}}},
                            {box + "Work.sbd/Archive", {}},
                            {box + "Work.sbd/Archive.sbd/Budget",
                             {{"???@??? Sat Jan 10 16:45:00 1998",
                               "Eve Finance <eve@example.org>",
                               "Budget 1998",
                               {}}}},
                        });

    // These strings serve both as the people's dns and as the members of the group team, so a
    // member always names a record of the same book.
    const std::string bob = "cn=Robert Sender,mail=bob@example.org";
    const std::string carol = "cn=Carol Colleague,mail=carol@example.org";
    const std::string dave = "cn=Dave Manager,mail=dave@example.org";
    ReadAddressBooks({
        {"AddrBks/Nickname.ldi",
         {{bob, "Robert Sender", "bob@example.org"},
          {carol, "Carol Colleague", "carol@example.org"},
          {dave, "Dave Manager", "dave@example.org"}},
         {{"cn=team", std::vector<std::string>{bob, carol, dave}}}},
        {"AddrBks/Family.ldi",
         {{"cn=Mum,mail=mum@example.net", "Mum", "mum@example.net"},
          {"cn=Dad,mail=dad@example.net", "Dad", "dad@example.net"}},
         {}},
    });
}

// Windows Eudora 7.1 wrote this folder: five messages, four of them
// multipart, with three attachment files (two without an extension) named
// by paths of another machine.
TEST_F(OutputReadersTest, RealEudoraFolder) {
    const fs::path real = PRIMPORT_SHARED_DIR "/peers-data/eudora2unix-win71";
    if (!fs::exists(real / "In.mbx"))
        GTEST_SKIP() << "the real Eudora folder of the peers' data is not there";
    fs::copy(real, drive->Host("EUDORA"), fs::copy_options::recursive);
    MakeProfile();
    ASSERT_NO_FATAL_FAILURE(Import("-c -eSrc C:\\EUDORA -fldr Eudora"));

    // All five messages share this separator date, so only their order, headers and attachments
    // tell them apart.
    const std::string date = "???@??? Mon Dec 13 18:45:29 2010";
    const std::string jon = "Jonathan Abbey <jonabbey@arlut.utexas.edu>";
    const std::string box = std::string(kMailFolder) + "Eudora.sbd/";
    // Out, Junk and Trash hold no messages but must still be written as files. The two blanks in
    // the newsletter's subject belong to the expected text.
    ReadMailboxes(std::string(kMailFolder),
                  {
                      {std::string(kMailFolder) + "Eudora", {}},
                      {box + "In",
                       {{date,
                         jon,
                         "Email Attachment Test",
                         {{"stevan_white", "EUDORA/attach/stevan_white"},
                          {"Email Attachment Test", "EUDORA/attach/Email Attachment Test"}}},
                        {date,
                         "The Department of Computer Science <oea.cs@fortyacres.utexas.edu>",
                         "UT Department of Computer Science Newsletter:  News@UTCS",
                         {}},
                        {date,
                         "Austin Dental Arts <dr@smilereminder.com>",
                         "Appointment reminder from Austin Dental Arts",
                         {}},
                        {date,
                         jon,
                         "This is a test",
                         {{"tools.arlut.utexas.edugash2.htm",
                           "EUDORA/attach/tools.arlut.utexas.edugash2.htm"}}},
                        {date, jon, "Another email test", {}}}},
                      {box + "Out", {}},
                      {box + "Junk", {}},
                      {box + "Trash", {}},
                  });
}

// Generated archives: three mailboxes (one in a folder), the attachment
// files they name, and two nickname files with UTF-8 names.
TEST_F(OutputReadersTest, GeneratedArchives) {
    // The generator is given the program's own loaded markers and attachment key, so the
    // attachment lines it writes are ones the import looks for.
    testing_support::SourceTexts texts;
    for (const std::string& marker : core::Texts().attachmentMarkers)
        texts.markers.push_back(marker);
    texts.attachmentKey = core::Texts().attachmentKey;
    // Parallel arrays: source i becomes target i, so EUDORA/Work.fol/Budget is expected at
    // Work.sbd/Budget. They must keep the same length and order, as converted is indexed alongside
    // them.
    const char* const kSources[] = {"EUDORA/In", "EUDORA/Out", "EUDORA/Work.fol/Budget"};
    const char* const kTargets[] = {"In", "Out", "Work.sbd/Budget"};
    for (const uint64_t seed : {11u, 12u, 13u, 14u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Destroys the old drive before the next is built; assignment alone would construct the
        // new one while the old still existed.
        drive.reset();
        drive = std::make_unique<TempDrive>();
        MakeProfile();

        testing_support::MailboxGenerator generator(seed, texts);
        for (const auto& file : generator.files())
            drive->Write(file.relative, file.bytes);
        const std::string box = std::string(kMailFolder) + "Eudora.sbd/";
        // The two files that come from no source mailbox: the top folder and Work. The loop adds
        // the three targets, which makes five expected files.
        std::vector<ExpectedMailbox> expected = {{std::string(kMailFolder) + "Eudora", {}},
                                                 {box + "Work", {}}};
        std::vector<std::string> converted;
        for (size_t i = 0; i < std::size(kSources); ++i) {
            const testing_support::GeneratedMailbox mailbox = generator.Generate({});
            drive->Write(std::string(kSources[i]) + ".mbx", mailbox.mbx);
            // Some generated mailboxes come without a table of contents; then no .toc is written
            // and the import has to work from the .mbx alone.
            if (mailbox.tocShape != testing_support::TocShape::none)
                drive->Write(std::string(kSources[i]) + ".toc", mailbox.toc);
            ExpectedMailbox target{box + kTargets[i], {}};
            for (const auto& message : mailbox.messages) {
                ExpectedMessage m{message.fromLine, message.from, message.subject, {}};
                for (const auto& part : message.parts)
                    m.attachments.push_back({part.fileName, part.relative});
                target.messages.push_back(std::move(m));
            }
            expected.push_back(std::move(target));
            converted.push_back(mailbox.converted);
        }

        testing_support::NicknameGenerator nicknames(seed);
        testing_support::NicknameShape shape;
        // The names travel through a JSON expectation, which is UTF-8 text, so raw bytes are
        // switched off and UTF-8 names asked for.
        shape.binaryBytes = false;
        shape.utf8Names = true;
        std::vector<ExpectedBook> books;
        // The main nickname file changes its base name, nndbase.txt to Nickname.ldi, while a file
        // in the Nickname directory keeps its own, Friends.txt to Friends.ldi.
        for (const auto& [source, book] :
             {std::pair{"EUDORA/nndbase.txt", "AddrBks/Nickname.ldi"},
              std::pair{"EUDORA/Nickname/Friends.txt", "AddrBks/Friends.ldi"}}) {
            const testing_support::GeneratedNicknames file = nicknames.Generate(shape);
            drive->Write(source, file.text);
            ExpectedBook expectedBook{book, {}, {}};
            for (const auto& person : file.persons) {
                // The dn needs escaping because a bare comma in a name would end its cn part. The
                // separate cn and mail values stay unescaped, as they are attribute values and not
                // parts of a dn.
                expectedBook.persons.push_back(
                    {"cn=" + addressbook::EscapeDnValue(person.name) +
                         ",mail=" + addressbook::EscapeDnValue(person.mail),
                     person.name, person.mail});
            }
            for (const std::string& group : file.groups)
                expectedBook.groups.push_back({"cn=" + addressbook::EscapeDnValue(group), {}});
            books.push_back(std::move(expectedBook));
        }

        ASSERT_NO_FATAL_FAILURE(Import("-c -eSrc C:\\EUDORA -fldr Eudora -bDst C:\\AddrBks\\"));
        // An exact comparison with the generator's own conversion, on top of what Python reads.
        // EXPECT_TRUE on == prints just the target's name on failure, where EXPECT_EQ would print
        // both mailboxes.
        for (size_t i = 0; i < std::size(kTargets); ++i)
            EXPECT_TRUE(drive->Read(box + kTargets[i]) == converted[i]) << kTargets[i];
        ReadMailboxes(std::string(kMailFolder), expected);
        ReadAddressBooks(books);
        // Stops at the first failing seed, before the next round discards its drive. The helpers'
        // EXPECT failures do not end the loop by themselves, and a skip is no failure, so the
        // remaining seeds still run after one.
        if (HasFailure())
            return;
    }
}

}  // namespace
