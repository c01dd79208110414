// The modern form of the mailbox output: each rewrite on a generated
// message, then the real Eudora folder of the peers' data read back by mail
// readers no one here wrote (Python's email and mailbox, formail).
#include "mailbox/modern_rewriter.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/collision.h"
#include "core/progress_task.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "mailbox/mailbox_import.h"
#include "mailbox/mailbox_import_task.h"
#include "platform/resource_store.h"
#include "quillpost/prefs_file.h"
#include "resources/program_resources.h"
#include "tests/support/allocation_budget.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/python_checks.h"
#include "tests/support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using core::CollisionAnswer;
using testing_support::FaultFileSystem;
using testing_support::FsOperation;
using testing_support::JsonString;
using testing_support::PythonWith;
using testing_support::ScopedFileSystem;
using testing_support::TempDrive;

size_t CountOf(const std::string& text, const std::string& what) {
    size_t count = 0;
    // Goes on one character after each hit, so overlapping matches count too: "aa" is found twice
    // in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The exit status of a shell command, -1 when it did not run to its end.
int StatusOf(const std::string& command) {
    // std::system returns a wait status, not the exit code. On Linux an exit code of 1 arrives as
    // 256, and WEXITSTATUS turns it back into 1. A command ended by a signal has no exit code.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Tests lay out source files under EUDORA, run the import and then look at Target(), counts and
// failure. Each run overwrites counts and failure, but request keeps its list of mailboxes, so a
// test that imports several times clears the list in between.
class ModernImportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
        // Several tests import to the same target more than once; this answer lets the later run
        // replace the earlier file.
        request.collision = CollisionAnswer::replace;
        request.modern = true;
        drive.MakeDirectory("PROFILE/Mail");
        drive.MakeDirectory("EUDORA");
        // The target directory is obtained through PrefsFile instead of being set by hand. It has
        // to come out as PROFILE/Mail, since Target() reads from there.
        quillpost::PrefsFile prefs;
        prefs.SetProfileDirectory(drive.Dos("PROFILE\\"));
        prefs.FindMailDirectory();
        prefs.GetMailDirectory(request.mailDirectory);
        request.eudoraDir = drive.Dos("EUDORA\\");
        request.folderName = "Eudora";
    }

    // Runs the import to its end, keeping what its rewrites touched and why
    // it stopped; true when it succeeded.
    bool Run() {
        // Drives the task to its end without a window and takes the outcome afterwards, also when
        // the run failed, because that is when failure is of interest.
        const std::unique_ptr<mailbox::MailboxImportTask> task =
            mailbox::StartMailboxImport(request);
        const bool ok = core::RunToEnd(*task, core::TextId::kImportingMailboxes, nullptr);
        const mailbox::MailboxImportOutcome outcome = task->TakeOutcome();
        counts = outcome.modern;
        failure = outcome.failure;
        return ok;
    }

    // Imports one mailbox file of this text (no table of contents) in the
    // modern form and returns what was written.
    std::string Import(const std::string& mailboxText) {
        // Adds to the list of mailboxes without clearing it. A second call in the same test would
        // import the file twice unless the caller clears the list first.
        drive.Write("EUDORA/IN.MBX", mailboxText);
        request.mailboxes.Add("In", drive.Dos("EUDORA\\IN.MBX"));
        EXPECT_TRUE(Run());
        EXPECT_FALSE(failure);
        return Target();
    }
    // The folder name of the request appears as "Eudora.sbd", and "In" is the name given when the
    // mailbox was added.
    std::string Target() const { return drive.Read("PROFILE/Mail/Eudora.sbd/In"); }

    TempDrive drive;
    mailbox::MailboxImportRequest request;
    mailbox::ModernCounts counts;
    std::optional<core::Failure> failure;
};

// One message as Eudora wrote it and as the modern form writes it.
struct RewriteCase {
    const char* name;
    std::string source;
    // Uses LF alone, whatever line ends the source has, and ends each message with an extra empty
    // line.
    std::string written;
};

// Leaves the header open, so a case can add fields or close it with an empty line. The Date: field
// keeps the rewriter from making one up from the separator, and the known sender leaves nothing to
// fill in.
const std::string kSeparator = "From ann Mon Jan 05 09:03:00 1998\r\nDate: x\r\n";
const std::string kWrittenSeparator = "From ann Mon Jan  5 09:03:00 1998\nDate: x\n";

TEST_F(ModernImportTest, RewritesEachOfEudorasPrivateForms) {
    // The charset follows from the bytes of the whole text: none above 0x7F gives us-ascii, all of
    // them valid UTF-8 gives utf-8, anything else windows-1252. In the two-line case C3 A9 alone
    // would pass as UTF-8, but the lone E9 on the next line decides for both. A declared charset
    // is left alone, and so is a type that is not text. Content-Length is checked against the
    // written body: "hello" and its LF make 6 bytes, so 6 stays and 99 goes.
    const RewriteCase cases[] = {
        {"rich text without a Content-Type, unknown sender, no Date",
         "From ???@??? Mon Jan 05 09:03:00 1998\r\nFrom: Ann <ann@example.org>\r\n\r\n"
         "<x-rich>\r\n<bold>hi</bold>\r\n</x-rich>\r\n",
         "From ann@example.org Mon Jan  5 09:03:00 1998\nFrom: Ann <ann@example.org>\n"
         "Date: Mon, 5 Jan 1998 09:03:00 -0000\nMIME-Version: 1.0\n"
         "Content-Type: text/enriched; charset=\"us-ascii\"\n\n<bold>hi</bold>\n\n"},
        {"flowed text keeps its type's parameters",
         kSeparator + "Content-Type: text/plain; delsp=yes\r\n\r\n<x-flowed>\r\nsoft \r\n"
                      "break\r\n</x-flowed>\r\n",
         kWrittenSeparator + "Content-Type: text/plain; delsp=yes; format=flowed\n"
                             "MIME-Version: 1.0\n\nsoft \nbreak\n\n"},
        {"8-bit text without a charset",
         kSeparator + "\r\nGr\xFC\xDF"
                      "e\r\n",
         kWrittenSeparator + "MIME-Version: 1.0\nContent-Type: text/plain; "
                             "charset=\"windows-1252\"\nContent-Transfer-Encoding: 8bit\n\n"
                             "Gr\xFC\xDF"
                             "e\n\n"},
        {"UTF-8 text without a charset",
         kSeparator + "\r\nGr\xC3\xBC\xC3\x9F"
                      "e\r\n",
         kWrittenSeparator + "MIME-Version: 1.0\nContent-Type: text/plain; "
                             "charset=\"utf-8\"\nContent-Transfer-Encoding: 8bit\n\n"
                             "Gr\xC3\xBC\xC3\x9F"
                             "e\n\n"},
        {"UTF-8 on one line, Windows-1252 on the next",
         kSeparator + "\r\n\xC3\xA9t\xC3\xA9\r\n\xE9t\xE9\r\n",
         kWrittenSeparator + "MIME-Version: 1.0\nContent-Type: text/plain; "
                             "charset=\"windows-1252\"\nContent-Transfer-Encoding: 8bit\n\n"
                             "\xC3\xA9t\xC3\xA9\n\xE9t\xE9\n\n"},
        {"8-bit text, a type without a charset and 7bit",
         kSeparator + "MIME-Version: 1.0\r\nContent-Type: text/plain\r\n"
                      "Content-Transfer-Encoding: 7bit\r\n\r\n\xE9t\xE9\r\n",
         kWrittenSeparator + "MIME-Version: 1.0\nContent-Type: text/plain; "
                             "charset=\"windows-1252\"\nContent-Transfer-Encoding: 8bit\n\n"
                             "\xE9t\xE9\n\n"},
        {"8-bit text in quoted-printable without a charset",
         kSeparator + "Content-Transfer-Encoding: quoted-printable\r\n\r\n\xE9=E9\r\n",
         kWrittenSeparator + "Content-Transfer-Encoding: quoted-printable\nMIME-Version: 1.0\n"
                             "Content-Type: text/plain; charset=\"windows-1252\"\n\n\xE9=E9\n\n"},
        {"8-bit text with a declared charset",
         kSeparator + "Content-Type: text/plain; charset=iso-8859-1\r\n\r\n\xE9t\xE9\r\n",
         kWrittenSeparator + "Content-Type: text/plain; charset=iso-8859-1\n\n\xE9t\xE9\n\n"},
        {"8-bit bytes in a type that is not text",
         kSeparator + "Content-Type: application/x-thing\r\n\r\n\xE9\r\n",
         kWrittenSeparator + "Content-Type: application/x-thing\n\n\xE9\n\n"},
        {"a rebuilt signed message without its signature, 8-bit, with HTML",
         kSeparator + "Content-Type: multipart/signed; protocol=\"application/pgp-signature\";"
                      "\r\n\tboundary=\"S\"\r\n\r\n<x-html>\r\n<p>\xE9</p>\r\n</x-html>\r\n",
         kWrittenSeparator +
             "Content-Type: multipart/mixed; protocol=\"application/pgp-signature\";\n"
             "\tboundary=\"S\"\n\nThis is a multi-part message in MIME format.\n--S\n"
             "Content-Type: text/html; charset=\"windows-1252\"\n"
             "Content-Transfer-Encoding: 8bit\n\n<p>\xE9</p>\n--S--\n\n"},
        {"a rebuilt message whose text is UTF-8",
         kSeparator + "Content-Type: multipart/mixed; boundary=\"M\"\r\n\r\n\xE2\x82\xAC 5\r\n",
         kWrittenSeparator +
             "Content-Type: multipart/mixed; boundary=\"M\"\n\nThis is a multi-part message in "
             "MIME format.\n--M\nContent-Type: text/plain; charset=\"utf-8\"\n"
             "Content-Transfer-Encoding: 8bit\n\n\xE2\x82\xAC 5\n--M--\n\n"},
        {"lengths that no longer match, then lengths that still do",
         kSeparator + "Content-Length: 99\r\nLines: 7\r\n\r\nhello\r\n" + kSeparator +
             "Content-Length: 6\r\nLines: 1\r\n\r\nhello\r\n",
         kWrittenSeparator + "\nhello\n\n" + kWrittenSeparator +
             "Content-Length: 6\nLines: 1\n\nhello\n\n"},
        {"HTML with its tags on the lines of the text, as Eudora for the Macintosh writes it",
         kSeparator + "\r\n<x-html><p>hi</p>\r<p>two</p></x-html>\r",
         kWrittenSeparator + "MIME-Version: 1.0\nContent-Type: text/html; "
                             "charset=\"us-ascii\"\n\n<p>hi</p>\n<p>two</p>\n\n"},
        {"LF and CR line ends, a folded header, text before the first separator",
         "junk\r" + kSeparator + "Subject: a\n b\r\n\nline\rFrom here\n",
         "junk\n\n" + kWrittenSeparator + "Subject: a\n b\n\nline\n>From here\n\n"},
    };
    // Each import replaces counts, so the utf8 count is added up over the cases. Two of them are
    // labelled UTF-8: the plain message and the rebuilt multipart one.
    uint64_t labelledUtf8 = 0;
    for (const RewriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Import adds the mailbox again for every case.
        request.mailboxes.Clear();
        EXPECT_EQ(Import(c.source), c.written);
        labelledUtf8 += counts.utf8;
    }
    EXPECT_EQ(labelledUtf8, 2u);
}

// A message longer than the look-ahead: its lengths cannot be checked and
// are dropped, and text whose 8-bit bytes in the window are none or all
// UTF-8 still declares windows-1252; nothing of the message is lost, not
// even a line longer than the window.
TEST_F(ModernImportTest, TakesTheSafeChoiceBeyondTheLookAhead) {
    // Two windows that could mislead: one without any 8-bit byte and one where all of them are
    // valid UTF-8. The bytes that contradict this come only after the window.
    for (const std::string start : {"",
                                    "Gr\xC3\xBC\xC3\x9F"
                                    "e\n"}) {
        SCOPED_TRACE(start);
        request.mailboxes.Clear();
        counts = {};
        std::string body = start;
        // Fills the window and 1000 bytes more with ASCII, so that nothing after this loop can be
        // seen when the header is written.
        while (body.size() < mailbox::kModernLookAhead + 1000)
            body += "an ordinary line of text, one of many\n";
        // FC and DF are not valid UTF-8 here. The Content-Type stands in the header in front of
        // them and cannot be corrected any more, so it must already say windows-1252.
        body +=
            "Gr\xFC\xDF"
            "e\n";
        // One line of twice the window and five bytes, which cannot be held in the window as a
        // whole.
        body += std::string(2 * mailbox::kModernLookAhead + 5, 'x') + "\nlast\n";
        // The length given is the true one, as body uses LF already. It is dropped all the same,
        // because the end of the body lies outside the window.
        std::string source = kSeparator + "Content-Length: " + std::to_string(body.size()) +
                             "\r\nLines: 9\r\n\r\n" + body;
        const std::string written = Import(source);
        EXPECT_EQ(written,
                  kWrittenSeparator +
                      "MIME-Version: 1.0\nContent-Type: text/plain; charset=\"windows-1252\"\n"
                      "Content-Transfer-Encoding: 8bit\n\n" +
                      body + "\n");
        // Counts messages, not fields: Content-Length and Lines both go, yet the count is 1.
        EXPECT_EQ(counts.lengthDropped, 1u);
        EXPECT_EQ(counts.charset, 1u);
    }
}

// Runs check_modern.py on the expectation; false with its report when a
// difference is found, true also when Python's modules are missing.
bool PythonFinds(const TempDrive& drive, const std::string& expectation, std::string& report) {
    // Without Python the function returns true and leaves report empty, so a caller cannot tell
    // agreement from a check that did not run. The test on real data asks PythonWith again for
    // that reason and reports itself as skipped.
    const std::string python = PythonWith("mailbox, email");
    if (python.empty())
        return true;
    drive.Write("expected.json", expectation);
    // Output and errors both go into the report file on the drive, so a crash of the script is
    // shown as well as a difference it found.
    const std::string command =
        python + " '" PRIMPORT_SOURCE_DIR "/tests/mailbox/check_modern.py' '" +
        drive.Host("expected.json") + "' >'" + drive.Host("report") + "' 2>&1";
    const bool passed = StatusOf(command) == 0;
    report = drive.Read("report");
    return passed;
}

// The JSON of one expected message for check_modern.py.
std::string ExpectedMessage(const std::string& fromLine, bool html,
                            const std::vector<std::string>& parts) {
    // Each part is already a finished JSON object and is inserted as it is; only the From line
    // still has to be quoted.
    std::string list;
    for (const std::string& part : parts)
        list += (list.empty() ? "" : ", ") + part;
    return "{\"from_line\": " + JsonString(fromLine) + ", \"html\": " + (html ? "true" : "false") +
           ", \"parts\": [" + list + "]}";
}

// The images of "Embedded Content:" lines: paired with the "cid:"
// references when the counts agree, without a Content-ID when they do not;
// into the message's own multipart/related, or into one of their own; a
// line whose image is missing stays.
TEST_F(ModernImportTest, EmbeddedImagesBecomeInlineParts) {
    // 206 bytes that include NUL (i = 0), LF (i = 38, since 266 wraps to 10) and CR (i = 75). An
    // image treated as text on its way would not decode to the same bytes.
    std::string gif = "GIF89a";
    for (int i = 0; i < 200; ++i)
        gif += static_cast<char>(i * 7);
    // The file is named in capitals, while the lines below say a.gif. It must be found despite
    // that, and the part carries the name from the line.
    drive.Write("EUDORA/Embedded/A.GIF", gif);
    drive.Write("EUDORA/Embedded/photo.jpg", std::string(58, '\xFF'));
    // The second tag is split by a line break and quotes its reference with apostrophes, so the
    // search for "cid:" cannot go line by line or rely on one kind of quote.
    const std::string html =
        "<x-html>\r\n<img src=\"cid:one@x\"><img\r\n src='cid:two@x'>\r\n</x-html>\r\n";
    const std::string both =
        "Embedded Content: a.gif: 00000001,586425e8,00000000,00000000\r\n"
        "Embedded Content: photo.jpg: 00000001,277bfd3a,00000000,00000000\r\n";
    auto rebuilt = [](const std::string& type) {
        return kSeparator + "Content-Type: multipart/" + type + "; boundary=\"B\"\r\n\r\n";
    };
    // Five messages: two references with two images; one reference with two images, where the
    // counts disagree; two with two in a message without a multipart header; one with one inside
    // multipart/alternative; and one whose image does not exist.
    const std::string source =
        rebuilt("related") + html + both + rebuilt("related") +
        "<x-html>\r\n<img src=\"cid:one@x\">\r\n</x-html>\r\n" + both + kSeparator + "\r\n" + html +
        both + rebuilt("alternative") + "<x-html>\r\n<img src=\"cid:pic\">\r\n</x-html>\r\n" +
        "Embedded Content: photo.jpg\r\n" + kSeparator +
        "\r\n<x-html>\r\n<img src=\"cid:gone\">\r\n</x-html>\r\n" +
        "Embedded Content: gone.png: 00000001,277bfd3a,00000000,00000000\r\n";
    const std::string written = Import(source);
    // Counts messages with images, not images: the first four messages hold seven image parts
    // between them.
    EXPECT_EQ(counts.embedded, 4u);
    EXPECT_EQ(counts.html, 5u);
    EXPECT_EQ(CountOf(written, "Embedded Content:"), 1u);
    // The line of the missing image stays in the text, directly behind the HTML that refers to it.
    EXPECT_NE(written.find("<img src=\"cid:gone\">\nEmbedded Content: gone.png"), std::string::npos)
        << written;
    // In multipart/alternative the image may not become an alternative of its own. The HTML and
    // its image are wrapped in a multipart/related with its own boundary, inside the one named B.
    EXPECT_NE(written.find("--B\nContent-Type: multipart/related; boundary=\"=_related_1\"; "
                           "type=\"text/html\"\n\n--=_related_1\nContent-Type: text/html"),
              std::string::npos);

    // file is the name on the disk, whose bytes the decoded part must match; name is what the part
    // itself says. A null cid asks for a part without a Content-ID.
    auto image = [&](const std::string& file, const std::string& name, const char* cid) {
        return "{\"filename\": " + JsonString(name) +
               ", \"path\": " + JsonString(drive.Host("EUDORA/Embedded/" + file)) +
               ", \"content_id\": " + (cid == nullptr ? "null" : JsonString(cid)) + "}";
    };
    const std::string from = "ann Mon Jan  5 09:03:00 1998";
    // The second message expects null for both images: with one reference for two images there is
    // no telling which of them it means, so neither is paired.
    const std::string expectation =
        "{\"path\": " + JsonString(drive.Host("PROFILE/Mail/Eudora.sbd/In")) + ", \"messages\": [" +
        ExpectedMessage(
            from, true,
            {image("A.GIF", "a.gif", "one@x"), image("photo.jpg", "photo.jpg", "two@x")}) +
        ", " +
        ExpectedMessage(
            from, true,
            {image("A.GIF", "a.gif", nullptr), image("photo.jpg", "photo.jpg", nullptr)}) +
        ", " +
        ExpectedMessage(
            from, true,
            {image("A.GIF", "a.gif", "one@x"), image("photo.jpg", "photo.jpg", "two@x")}) +
        ", " + ExpectedMessage(from, true, {image("photo.jpg", "photo.jpg", "pic")}) + ", " +
        ExpectedMessage(from, true, {}) + "]}\n";
    std::string report;
    EXPECT_TRUE(PythonFinds(drive, expectation, report)) << report << written;
}

// A full disk under the modern form stops the run as it would without it;
// so does memory that holds the run's buffers but not the look-ahead.
TEST_F(ModernImportTest, FailuresStopTheRunAsWithoutIt) {
    drive.Write("EUDORA/IN.MBX", kSeparator + "\r\nbody\r\n");
    request.mailboxes.Add("In", drive.Dos("EUDORA\\IN.MBX"));
    FaultFileSystem faults(platform::HostFiles());
    {
        // The inner block limits the full disk to the first run; the second one has to fail for
        // lack of memory and nothing else.
        ScopedFileSystem installed(faults);
        faults.FailCall(FsOperation::write, 1, platform::FsResult::diskFull, true);
        EXPECT_FALSE(Run());
    }
    // A disk error names the mailbox it happened in, while the memory failure further down carries
    // no name.
    EXPECT_EQ(failure, (core::Failure{core::TextId::kMailboxDiskError, "In"}));
    // A budget of 65,536 bytes for the run.
    testing_support::SetAllocationBudget(4 * 16384);
    EXPECT_FALSE(Run());
    // Lifted directly after the run, because the comparison that follows and the test framework
    // need memory too.
    testing_support::SetAllocationBudget(std::nullopt);
    EXPECT_EQ(failure, (core::Failure{core::TextId::kNoMemoryForMailboxes, ""}));
}

// The messages formail finds in a mailbox, splitting at every separator
// (-s) or trusting Content-Length: (-e); -1 without formail.
int FormailCount(const TempDrive& drive, const std::string& relative, const char* options) {
    // Looks for the program first, so that a machine without formail gives -1 instead of a wrong
    // count.
    if (StatusOf("command -v formail >/dev/null 2>&1") != 0)
        return -1;
    // formail starts echo once for every message it splits off, each start prints one line, and wc
    // counts the lines. The command has to follow -s, so the options given must end with it.
    const std::string command = std::string("formail ") + options + " echo <'" +
                                drive.Host(relative) + "' | wc -l >'" + drive.Host("count") + "'";
    if (StatusOf(command) != 0)
        return -1;
    // std::stoi skips blanks in front of the number, which some versions of wc print.
    return std::stoi(drive.Read("count"));
}

// One 218-byte entry of a table of contents: the message's place and what
// Eudora knew of it.
std::string TableEntry(size_t offset, size_t length, uint16_t state, uint8_t priority,
                       uint16_t label) {
    // Numbers are stored lowest byte first: offset at 0, length at 4, state at 12, label at 186.
    // Priority is the single byte 16. All other bytes stay zero.
    std::string entry(218, '\0');
    for (int i = 0; i < 4; ++i) {
        entry[i] = static_cast<char>(offset >> (8 * i));
        entry[4 + i] = static_cast<char>(length >> (8 * i));
    }
    entry[12] = static_cast<char>(state);
    entry[13] = static_cast<char>(state >> 8);
    entry[16] = static_cast<char>(priority);
    // Two bytes, so that a label such as 300 (0x12C) is kept whole, as 2C 01.
    entry[186] = static_cast<char>(label);
    entry[187] = static_cast<char>(label >> 8);
    return entry;
}

// A message of the table: its entry's marks, the header fields it has after
// Date:, those written, and what Python's mbox finds of its status.
struct MarksCase {
    // The fields of the source end in CR LF, the written ones in LF. A field that is replaced or
    // extended appears in written only in its final form.
    const char* name;
    uint16_t state;
    uint8_t priority;
    uint16_t label;
    std::string fields;
    std::string written;
    // Status and X-Status joined, so "RO" and "A" are expected as "ROA".
    const char* flags;
};

// State 0 gives Status: O, and 1 to 12 give RO, with A added for 2 and T for 5, 6, 7, 9 and 10.
// State 13 is unknown and leaves the message's own status. Priorities 3 and 6 write nothing. In a
// label name, blanks, 8-bit bytes and punctuation each become an underscore; a label without a
// name is written as Label_ and its number. A keyword already present in another case, as
// project_x, is not added a second time.
const MarksCase kMarksCases[] = {
    {"unread", 0, 0, 0, "", "Status: O\n", "O"},
    {"read, highest, a label eudora.ini names", 1, 1, 1, "",
     "Status: RO\nX-Priority: 1 (Highest)\nX-Keywords: Project_X\nKeywords: Project_X\n", "RO"},
    {"replied, high, a Windows-1252 label name", 2, 2, 2, "",
     "Status: RO\nX-Status: A\nX-Priority: 2 (High)\nX-Keywords: Urgent___\nKeywords: Urgent___\n",
     "ROA"},
    {"forwarded, normal, a default label name", 3, 3, 3, "",
     "Status: RO\nX-Keywords: Label_3\nKeywords: Label_3\n", "RO"},
    {"redirected, low", 4, 4, 0, "", "Status: RO\nX-Priority: 4 (Low)\n", "RO"},
    {"cannot be sent yet, lowest", 5, 5, 0, "", "Status: RO\nX-Status: T\nX-Priority: 5 (Lowest)\n",
     "ROT"},
    {"ready to send, a priority Eudora has not", 6, 6, 0, "", "Status: RO\nX-Status: T\n", "ROT"},
    {"queued", 7, 0, 0, "", "Status: RO\nX-Status: T\n", "ROT"},
    {"sent", 8, 0, 0, "", "Status: RO\n", "RO"},
    {"unsent", 9, 0, 0, "", "Status: RO\nX-Status: T\n", "ROT"},
    {"queued for a time", 10, 0, 0, "", "Status: RO\nX-Status: T\n", "ROT"},
    {"spooled", 11, 0, 0, "", "Status: RO\n", "RO"},
    {"recovered, a label added later", 12, 0, 8, "",
     "Status: RO\nX-Keywords: Label_8\nKeywords: Label_8\n", "RO"},
    {"a state Eudora has not keeps the message's own", 13, 0, 300, "Status: R\r\n",
     "Status: R\nX-Keywords: Label_300\nKeywords: Label_300\n", "R"},
    {"the message's own status replaced, not doubled", 2, 0, 0,
     "Status: O\r\nX-Status: D\r\n\tF\r\nSubject: s\r\n", "Subject: s\nStatus: RO\nX-Status: A\n",
     "ROA"},
    {"the message's own priority kept", 0, 1, 0, "X-Priority: 3 (Normal)\r\n",
     "X-Priority: 3 (Normal)\nStatus: O\n", "O"},
    {"keywords added to the message's, none twice", 1, 0, 1,
     "Keywords: work, project_x\r\nX-Keywords: home\r\n",
     "Keywords: work, project_x\nX-Keywords: home Project_X\nStatus: RO\n", "RO"},
    {"an empty keyword field", 0, 0, 2, "Keywords:\r\n",
     "Keywords: Urgent___\nStatus: O\nX-Keywords: Urgent___\n", "O"},
};

// Every state, priority and label of the table's entries, as the header
// fields mail readers take them from; without the table, none.
TEST_F(ModernImportTest, TheTableGivesStatusPriorityAndLabel) {
    // Index 0 names label 1. The blank, the E9 and the exclamation mark of the second name are the
    // three underscores in Urgent___.
    request.labelNames[0] = "Project X";
    request.labelNames[1] = "Urgent \xE9!";
    std::string mbx;
    std::string toc(104, '\0');
    std::string written;
    std::string expectation;
    for (const MarksCase& c : kMarksCases) {
        const std::string message = kSeparator + c.fields + "\r\nbody\r\n";
        // The offset is the size of mbx before the message is appended, so this line has to stand
        // in front of the next one.
        toc += TableEntry(mbx.size(), message.size(), c.state, c.priority, c.label);
        mbx += message;
        written += kWrittenSeparator + c.written + "\nbody\n\n";
        expectation += std::string(expectation.empty() ? "" : ", ") +
                       "{\"from_line\": \"ann Mon Jan  5 09:03:00 1998\", \"html\": false, "
                       "\"parts\": [], \"flags\": " +
                       JsonString(c.flags) + "}";
    }
    // Must be on the drive before Import, which runs the conversion at once.
    drive.Write("EUDORA/IN.TOC", toc);
    const std::string out = Import(mbx);
    EXPECT_EQ(out, written);
    // All 18 cases but the one with the unknown state 13. Priority counts only 1, 2, 4 and 5 where
    // the message had none of its own, and label the seven entries with a label number.
    EXPECT_EQ(counts.status, 17u);
    EXPECT_EQ(counts.priority, 4u);
    EXPECT_EQ(counts.label, 7u);
    std::string report;
    EXPECT_TRUE(PythonFinds(drive,
                            "{\"path\": " + JsonString(drive.Host("PROFILE/Mail/Eudora.sbd/In")) +
                                ", \"messages\": [" + expectation + "]}\n",
                            report))
        << report;

    // The same mailbox again without its table: what remains is what the messages brought along
    // themselves.
    fs::remove(drive.Host("EUDORA/IN.TOC"));
    request.mailboxes.Clear();
    const std::string whole = Import(mbx);
    // The two are the Status: R of the unknown state and the Status: O that the table replaced in
    // the first run.
    EXPECT_EQ(CountOf(whole, "\nStatus: "), 2u);
    // Only the X-Priority: 3 that one message has itself; no Label_ keyword may appear without a
    // table.
    EXPECT_EQ(CountOf(whole, "X-Priority: ") + CountOf(whole, "Keywords: Label"), 1u);
    EXPECT_EQ(counts.status + counts.priority + counts.label, 0u);
}

// A header longer than the look-ahead gets the table's fields at its end:
// its own status beyond the window goes, its own priority there stays and
// no second one is added, a keyword it already has is not added again.
TEST_F(ModernImportTest, AHeaderBeyondTheLookAheadGetsTheTableFieldsAtItsEnd) {
    std::string fields;
    // Pushes the three fields added below out of the window, so their presence is not yet known
    // while the beginning of the header is being written.
    while (fields.size() < mailbox::kModernLookAhead + 100)
        fields += "Received: by a relay of a very long route through many hosts\r\n";
    fields += "Status: O\r\nX-Priority: 3 (Normal)\r\nKeywords: Label_1\r\n";
    const std::string message = kSeparator + fields + "\r\nbody\r\n";
    // One entry for a message that was replied to, with highest priority and label 1. No label
    // names are set, so the keyword is Label_1.
    drive.Write("EUDORA/IN.TOC", std::string(104, '\0') + TableEntry(0, message.size(), 2, 1, 1));
    const std::string out = Import(message);
    std::string written = fields;
    // Builds the expected header from the source by taking out each CR. The search goes on at the
    // same position, as the following character has moved there.
    for (size_t at = written.find('\r'); at != std::string::npos; at = written.find('\r', at))
        written.erase(at, 1);
    written.erase(written.find("Status: O\n"), std::string("Status: O\n").size());
    // The table's fields come at the end of the header. X-Priority: 1 is missing because the
    // message has its own, and only X-Keywords is added, as Keywords already holds Label_1.
    EXPECT_EQ(out, kWrittenSeparator + written +
                       "Status: RO\nX-Status: A\nX-Keywords: Label_1\n\nbody\n\n");
    EXPECT_EQ(counts.status, 1u);
    EXPECT_EQ(counts.priority, 0u);
    // Counts although only one of the two keyword fields had to be written.
    EXPECT_EQ(counts.label, 1u);
}

// Real data written by Eudora, read back by today's readers: the HTML
// bodies as text/html, the signed message as mixed, every attachment and
// embedded image decoding to its file, the separators found by formail.
TEST_F(ModernImportTest, RealEudoraFolderReadsRightInTodaysReaders) {
    // The sample data lies outside the test's own files, so its absence skips the test instead of
    // failing it.
    const fs::path source = fs::path(PRIMPORT_SHARED_DIR) / "peers-data" / "eudora2unix-win71";
    if (!fs::exists(source / "In.mbx") || !fs::exists(source / "Embedded"))
        GTEST_SKIP() << "no Eudora sample data at " << source;
    // The import reads a copy on the temporary drive. The attachments and images are needed as
    // well, both for the import and as the files the decoded parts are compared with.
    const fs::path eudora = drive.Host("EUDORA");
    for (const char* name : {"In.mbx", "In.toc", "Eudora.ini"})
        fs::copy_file(source / name, eudora / name);
    fs::copy(source / "attach", eudora / "attach");
    fs::copy(source / "Embedded", eudora / "Embedded");
    request.mailboxes.Add("In", drive.Dos("EUDORA\\In.mbx"));
    // ASSERT, since everything below examines the output of this run.
    ASSERT_TRUE(Run());
    EXPECT_FALSE(failure);
    const std::string out = Target();
    EXPECT_EQ(out.find('\r'), std::string::npos);
    // Four for five messages: the first separator stands at the start of the file and has no empty
    // line in front.
    EXPECT_EQ(CountOf(out, "\n\nFrom "), 4u);
    EXPECT_EQ(CountOf(out, "Content-Length:") + CountOf(out, "Lines:"), 0u);
    EXPECT_EQ(CountOf(out, "multipart/signed"), 0u);
    EXPECT_EQ(CountOf(out, "Embedded Content:"), 0u);
    EXPECT_EQ(counts.html, 3u);
    EXPECT_EQ(counts.flowed, 1u);
    EXPECT_EQ(counts.signedToMixed, 1u);
    EXPECT_EQ(counts.embedded, 2u);
    EXPECT_EQ(counts.senderFilled, 5u);
    EXPECT_EQ(counts.lengthDropped, 5u);
    EXPECT_EQ(counts.lineEnds, 5u);
    EXPECT_EQ(counts.spaced, 5u);
    // The reminder's HTML is UTF-8: as Windows-1252 its no-break spaces
    // would read as an A with a circumflex and a blank.
    EXPECT_EQ(counts.utf8, 1u);
    EXPECT_EQ(counts.charset, 0u);
    EXPECT_EQ(CountOf(out, "Content-Type: text/html; charset=\"utf-8\""), 1u);
    // Every message unread at normal priority without a label; its own
    // empty Status: goes.
    EXPECT_EQ(counts.status, 5u);
    EXPECT_EQ(counts.priority + counts.label, 0u);
    // Together with the next check this shows that each Status: line is the one from the table. A
    // leftover empty one would raise only the second count.
    EXPECT_EQ(CountOf(out, "\nStatus: O\n"), 5u);
    EXPECT_EQ(CountOf(out, "\nStatus:"), 5u);
    EXPECT_EQ(CountOf(out, "X-Status:") + CountOf(out, "X-Priority:") + CountOf(out, "Keywords:"),
              0u);

    // Here the name in the part and the name on the disk are the same, so one argument serves for
    // both.
    auto file = [&](const std::string& folder, const std::string& name, const char* cid) {
        return "{\"filename\": " + JsonString(name) +
               ", \"path\": " + JsonString(drive.Host("EUDORA/" + folder + "/" + name)) +
               ", \"content_id\": " + (cid == nullptr ? "null" : JsonString(cid)) + "}";
    };
    auto message = [](const char* from, bool html, const std::vector<std::string>& parts) {
        std::string expected =
            ExpectedMessage(std::string(from) + " Mon Dec 13 18:45:29 2010", html, parts);
        // Inserts the flags in front of the closing brace, which is the last character of what
        // ExpectedMessage returns.
        expected.insert(expected.size() - 1, ", \"flags\": \"O\"");
        return expected;
    };
    const std::string expectation =
        "{\"path\": " + JsonString(drive.Host("PROFILE/Mail/Eudora.sbd/In")) + ", \"messages\": [" +
        message("jonabbey@arlut.utexas.edu", false,
                {file("attach", "stevan_white", nullptr),
                 file("attach", "Email Attachment Test", nullptr)}) +
        ", " + message("oea.cs@fortyacres.utexas.edu", true, {}) + ", " +
        message("dr@smilereminder.com", true,
                {file("Embedded", "Appointment reminder from Austi.jpg", "merged_girl.jpg")}) +
        ", " +
        message("jonabbey@arlut.utexas.edu", false,
                {file("attach", "tools.arlut.utexas.edugash2.htm", nullptr)}) +
        ", " +
        message(
            "jonabbey@arlut.utexas.edu", true,
            {file("Embedded", "kate_halloween.jpg", "part1.08010409.03060503@arlut.utexas.edu")}) +
        "]}\n";
    std::string report;
    EXPECT_TRUE(PythonFinds(drive, expectation, report)) << report;
    // With -e formail goes by Content-Length where there is one. Those fields are gone from the
    // output, so both ways have to find the same five messages.
    for (const char* options : {"-s", "-e -s"}) {
        const int found = FormailCount(drive, "PROFILE/Mail/Eudora.sbd/In", options);
        // A negative count means that formail is missing or did not run properly, which is no
        // verdict on the mailbox.
        if (found >= 0) {
            EXPECT_EQ(found, 5) << "formail " << options;
        }
    }
    // Comes last, after all checks that need no outside program. The test is then listed as
    // skipped, so a missing tool does not pass for an agreement of the readers.
    if (PythonWith("mailbox, email").empty() ||
        FormailCount(drive, "PROFILE/Mail/Eudora.sbd/In", "-s") < 0)
        GTEST_SKIP() << "Python's mailbox module or formail (Debian package procmail) is missing";
}

}  // namespace
