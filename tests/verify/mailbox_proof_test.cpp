/*
 * Checks the proof that a converted mailbox says the same as its Eudora source, apart from the
 * rewrites an import is allowed to make. The fixture loads the program texts and holds a scratch
 * drive; its Prove writes source and target there and runs a new MailboxProof over them. Tests
 * first prove a good target, then damage it and compare the verdict, the kind of difference and
 * sometimes the message number. Tables, attachments and eudora.ini are written to the drive by the
 * tests that need them, before the proof runs.
 */
#include "verify/mailbox_proof.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "core/resources.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/support/temp_drive.h"

namespace {

using testing_support::TempDrive;
using verify::Difference;
using verify::Verdict;

// Holds what the import has to rewrite: a zero-padded day, a time without seconds, a body line
// starting with "From " and bare LF line ends.
constexpr std::string_view kSource =
    "From joe@x.org Mon Jan 05 09:03:00 1998\r\nSubject: one\r\n\r\nFrom here we go\r\nbye\r\n"
    "From ann@x.org Tue Jan 6 10:00 1998\r\nSubject: two\r\n\r\nhi\n\nthere\r\n";
// The source after those rewrites: "05" becomes " 5", "10:00" becomes "10:00:00", the body line
// gets a ">" and the line ends are CRLF. The LF pair after "hi" still counts as two line breaks.
constexpr std::string_view kTarget =
    "From joe@x.org Mon Jan  5 09:03:00 1998\r\nSubject: one\r\n\r\n>From here we go\r\nbye\r\n"
    "From ann@x.org Tue Jan  6 10:00:00 1998\r\nSubject: two\r\n\r\nhi\r\n\r\nthere\r\n";

// Googletest builds a new fixture for each test, so every test starts with an empty drive.
class MailboxProofTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The resources are installed before the texts are loaded. A failed assertion here makes
        // googletest skip the test body, so no proof runs without its texts.
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
    }

    // Overwrites only the mailbox and its target. A table or an attachment that the test wrote
    // earlier stays on the drive and takes part in the proof.
    verify::ProofResult Prove(std::string_view source, std::string_view target,
                              core::TargetAction action = core::TargetAction::created,
                              std::optional<uint64_t> appendedFrom = std::nullopt) {
        drive.Write("EUDORA/IN.MBX", source);
        drive.Write("MAIL/IN", target);
        // A new proof for each call, so nothing is carried over from an earlier one. The false
        // selects the default form; the modern headers test passes true.
        verify::MailboxProof proof(drive.Dos("EUDORA"), false);
        return proof.Prove(
            {"In", drive.Dos("EUDORA/IN.MBX"), drive.Dos("MAIL/IN"), action, appendedFrom});
    }

    // Replaces the first match only and throws std::out_of_range when there is none, so a damage
    // that no longer fits its text cannot pass unnoticed.
    static std::string Replaced(std::string_view text, std::string_view what, std::string_view by) {
        std::string bytes(text);
        bytes.replace(bytes.find(what), what.size(), by);
        return bytes;
    }

    TempDrive drive;
};

TEST_F(MailboxProofTest, ProvesTheDocumentedRewritesOnly) {
    const verify::ProofResult whole = Prove(kSource, kTarget);
    EXPECT_EQ(whole.verdict, Verdict::proven);
    EXPECT_EQ(whole.proven, 2u);
    // Runs of an older version wrote the day unpadded.
    EXPECT_EQ(Prove(kSource, Replaced(kTarget, "Jan  5", "Jan 5")).verdict, Verdict::proven);

    // position is the number of the message, counted from 1, in which the difference is reported.
    struct Case {
        const char* name;
        std::string target;
        Difference difference;
        uint64_t position;
    };
    // The unescaped "From here" stands in the body of message 1 but is reported as the separator
    // of message 2. "cut short" drops the last 7 bytes, which are "there" and its CRLF. With the
    // empty line lost, "hi" has one line break where the source has two, so the count differs and
    // not the text.
    const Case cases[] = {
        {"sender", Replaced(kTarget, "From joe@x.org", "From jo@x.org"), Difference::separator, 1},
        {"time", Replaced(kTarget, "10:00:00", "10:00:01"), Difference::separator, 2},
        {"escape missing", Replaced(kTarget, ">From here", "From here"), Difference::separator, 2},
        {"body byte", Replaced(kTarget, "there", "thera"), Difference::bodyLine, 2},
        {"header line", Replaced(kTarget, "Subject: two", "Subject: tw0"), Difference::headerLine,
         2},
        {"empty line lost", Replaced(kTarget, "hi\r\n\r\n", "hi\r\n"), Difference::lineBreaks, 2},
        {"cut short", std::string(kTarget.substr(0, kTarget.size() - 7)), Difference::missingText,
         2},
        {"more after", std::string(kTarget) + "extra\r\n", Difference::extraText, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const verify::ProofResult result = Prove(kSource, c.target);
        EXPECT_EQ(result.verdict, Verdict::differs);
        EXPECT_EQ(result.difference, c.difference);
        EXPECT_EQ(result.position, c.position);
    }
    // The result also has to name the message by its subject and show both versions of the line.
    const verify::ProofResult named = Prove(kSource, Replaced(kTarget, "there", "thera"));
    EXPECT_EQ(named.subject, "two");
    EXPECT_EQ(named.expected, "there");
    EXPECT_EQ(named.found, "thera");
}

TEST_F(MailboxProofTest, AppendedTargetsAreProvenFromTheirOldLength) {
    const std::string old =
        "From old@x.org Mon Jan  5 09:03:00 1990\r\nSubject: old\r\n\r\nold\r\n";
    // The old length ends just before the added empty line, so the proof starts on that line and
    // has to accept it ahead of the first separator.
    const std::string target = old + "\r\n" + std::string(kTarget);
    EXPECT_EQ(Prove(kSource, target, core::TargetAction::appended, old.size()).verdict,
              Verdict::proven);
    // The first match is the old message's subject line, so its subject changes from old to new.
    // The replacement has the same length, which keeps old.size() pointing at the same place. The
    // verdict stays proven because what stood before the append is not compared.
    const std::string changedOld = Replaced(target, "old\r\n\r\n", "new\r\n\r\n");
    EXPECT_EQ(Prove(kSource, changedOld, core::TargetAction::appended, old.size()).verdict,
              Verdict::proven);
}

TEST_F(MailboxProofTest, SkippedAndUnwrittenTargetsAreNotProven) {
    // The action alone decides these two verdicts; an empty target for a full source would
    // otherwise differ.
    EXPECT_EQ(Prove(kSource, "", core::TargetAction::skipped).verdict, Verdict::skipped);
    EXPECT_EQ(Prove(kSource, "", core::TargetAction::notWritten).verdict, Verdict::notImported);
    drive.Write("EUDORA/IN.MBX", kSource);
    verify::MailboxProof proof(drive.Dos("EUDORA"), false);
    const verify::ProofResult missing =
        proof.Prove({"In", drive.Dos("EUDORA/IN.MBX"), drive.Dos("MAIL/NONE"),
                     core::TargetAction::replaced, std::nullopt, false});
    // A target that cannot be opened is unreadable, not differs, and the cause keeps the file
    // system's answer.
    EXPECT_EQ(missing.verdict, Verdict::unreadable);
    EXPECT_EQ(missing.cause, platform::FsResult::notFound);
}

// A note must be true of its file: "NOT Found" only when no file can be
// taken, and a found file's part decodes to its bytes.
TEST_F(MailboxProofTest, AttachmentNotesAndPartsMustBeTrue) {
    // The drive is C by default, so the path in the attachment line below leads to this file.
    drive.Write("EUDORA/attach/a.txt", "abcd");
    const std::string source =
        "From joe Mon Jan 05 09:03:00 1998\r\nContent-Type: multipart/mixed; boundary=\"B\"\r\n"
        "\r\ntext\r\nAttachment converted: C:\\EUDORA\\attach\\a.txt\r\n";
    // The parts use the boundary B that the message's own header declares. The note stays in the
    // text part, and the file follows as a base64 part of its own.
    const std::string target =
        "From joe Mon Jan  5 09:03:00 1998\r\nContent-Type: multipart/mixed; boundary=\"B\"\r\n"
        "\r\nThis is a multi-part message in MIME format.\r\n--B\r\n"
        "Content-Type: text/plain; charset=\"us-ascii\"\r\nContent-Transfer-Encoding: 7bit\r\n\r\n"
        "text\r\nOriginal Eudora Attachment File: C:\\EUDORA\\attach\\a.txt\r\n--B\r\n"
        "Content-Type: text/plain; name=\"a.txt\";\r\nContent-transfer-encoding: base64\r\n"
        "Content-Disposition: attachment; filename=\"a.txt\"\r\n\r\nYWJjZA==\r\n--B--\r\n";
    EXPECT_EQ(Prove(source, target).verdict, Verdict::proven);
    struct Case {
        const char* name;
        std::string target;
        Difference difference;
    };
    // The cut part decodes to three bytes where the file has four. For the missing part,
    // everything from the second "--B" line on is replaced by the closing boundary; the search
    // includes "; name" because the text part's header starts the same way up to "; charset". Its
    // note is still true then, so the fault lies in the structure.
    const Case cases[] = {
        {"part changed", Replaced(target, "YWJjZA==", "YWJjZQ=="), Difference::attachmentPart},
        {"part cut", Replaced(target, "YWJjZA==", "YWJj"), Difference::attachmentPart},
        {"part missing",
         Replaced(target, target.substr(target.find("--B\r\nContent-Type: text/plain; name")),
                  "--B--\r\n"),
         Difference::mimeStructure},
        {"false note", Replaced(target, "File: C:", "File NOT Found: C:"),
         Difference::attachmentNote},
        {"no preamble", Replaced(target, "This is a multi-part message in MIME format.\r\n", ""),
         Difference::mimeStructure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const verify::ProofResult result = Prove(source, c.target);
        EXPECT_EQ(result.verdict, Verdict::differs);
        EXPECT_EQ(result.difference, c.difference);
    }
}

// With a table, each entry is one message: a separator-like line inside an
// entry is escaped, and text the table does not list is not expected.
TEST_F(MailboxProofTest, TableEntriesAreTheMessages) {
    const std::string message =
        "From joe Mon Jan 05 09:03:00 1998\r\nSubject: one\r\n\r\n"
        "From bob@x.org Tue Feb 02 11:00:00 1997\r\nDate: x\r\n";
    const std::string source = "deleted text\r\n" + message;
    // A head of 104 bytes and a single entry of 218. The entry starts with the message's offset,
    // here 14, the length of "deleted text" and its CRLF, and four bytes later comes the message's
    // length.
    std::string table(104 + 218, '\0');
    table[104] = 14;
    // Only the lowest byte of the length is set, so the message has to stay below 256 bytes; it
    // has 101.
    table[108] = static_cast<char>(message.size());
    drive.Write("EUDORA/IN.TOC", table);
    const std::string target =
        "From joe Mon Jan  5 09:03:00 1998\r\nSubject: one\r\n\r\n"
        ">From bob@x.org Tue Feb 02 11:00:00 1997\r\nDate: x\r\n";
    EXPECT_EQ(Prove(source, target).verdict, Verdict::proven);
    // Writes the inner line as if it had begun a new message, with no ">" and the day padded by a
    // space. The table says there is one message, so this is a wrong body line and not a
    // separator.
    const std::string split = Replaced(target, ">From bob@x.org Tue Feb 02 11:00:00 1997",
                                       "From bob@x.org Tue Feb  2 11:00:00 1997");
    const verify::ProofResult result = Prove(source, split);
    EXPECT_EQ(result.verdict, Verdict::differs);
    EXPECT_EQ(result.difference, Difference::bodyLine);
}

// In the modern form the header of a message of the table says what its
// entry says: the status replacing the message's own, the priority and the
// label's keyword (named by eudora.ini), nothing twice; without the table,
// none of them.
TEST_F(MailboxProofTest, ModernHeadersSayWhatTheTableSays) {
    const std::string source =
        "From joe Mon Jan 05 09:03:00 1998\r\nDate: x\r\nStatus: O\r\nKeywords: a\r\n\r\n"
        "body\r\n";
    std::string table(104 + 218, '\0');
    // The offset at 104 stays zero because the message starts the file. The length, 76, fits in
    // one byte.
    table[108] = static_cast<char>(source.size());
    table[104 + 12] = 2;   // replied
    table[104 + 16] = 1;   // highest
    table[104 + 186] = 1;  // label 1
    // Lines end in LF here, and an empty line follows the message. Replied gives both "Status: RO"
    // and "X-Status: A", and the message's own "Status: O" is gone.
    const std::string target =
        "From joe Mon Jan  5 09:03:00 1998\nDate: x\nKeywords: a, Project_X\nStatus: RO\n"
        "X-Status: A\nX-Priority: 1 (Highest)\nX-Keywords: Project_X\n\nbody\n\n";
    // The label's space becomes an underscore in the keyword, so "Project X" is written as
    // Project_X.
    drive.Write("EUDORA/eudora.ini", "[Settings]\r\nLabelText1=Project X\r\n");
    // Used in place of the fixture's Prove, which runs the default form. It leaves the table
    // alone, so whether IN.TOC is on the drive decides what the header must say.
    auto prove = [&](const std::string& written) {
        drive.Write("EUDORA/IN.MBX", source);
        drive.Write("MAIL/IN", written);
        verify::MailboxProof proof(drive.Dos("EUDORA"), true);
        return proof.Prove({"In", drive.Dos("EUDORA/IN.MBX"), drive.Dos("MAIL/IN"),
                            core::TargetAction::created, std::nullopt, false});
    };
    drive.Write("EUDORA/IN.TOC", table);
    EXPECT_EQ(prove(target).verdict, Verdict::proven);
    // Beyond the look-ahead the keyword comes in a field of its own.
    const std::string ownField =
        Replaced(Replaced(target, "Keywords: a, Project_X\n", "Keywords: a\n"),
                 "X-Keywords: Project_X\n", "X-Keywords: Project_X\nKeywords: Project_X\n");
    EXPECT_EQ(prove(ownField).verdict, Verdict::proven);
    // Each damage touches one field of the header and has to be found as a headerLine. Both
    // keyword fields are required: dropping X-Keywords is a fault even though Keywords still names
    // the label. In the last case the first match lies inside "X-Keywords: Project_X", so
    // "Keywords: b" lands between that line and the keyword's own field.
    const std::pair<const char*, std::string> damages[] = {
        {"another status", Replaced(target, "Status: RO", "Status: O")},
        {"X-Status lost", Replaced(target, "X-Status: A\n", "")},
        {"the message's own status kept too",
         Replaced(target, "Status: RO", "Status: O\nStatus: RO")},
        {"priority lost", Replaced(target, "X-Priority: 1 (Highest)\n", "")},
        {"another priority", Replaced(target, "1 (Highest)", "2 (High)")},
        {"keyword lost", Replaced(target, "X-Keywords: Project_X\n", "")},
        {"keyword twice", Replaced(target, "a, Project_X", "a, Project_X, Project_X")},
        {"another keyword", Replaced(target, "a, Project_X", "a, Label_1")},
        {"a keyword field too many",
         Replaced(ownField, "Keywords: Project_X\n", "Keywords: Project_X\nKeywords: b\n")},
    };
    for (const auto& [name, damaged] : damages) {
        SCOPED_TRACE(name);
        const verify::ProofResult result = prove(damaged);
        EXPECT_EQ(result.verdict, Verdict::differs);
        EXPECT_EQ(result.difference, Difference::headerLine);
    }
    // From here on the same source has to keep its own status and keywords, and the target that
    // was proven with the table has to fail.
    std::filesystem::remove(drive.Host("EUDORA/IN.TOC"));
    const std::string unmarked =
        "From joe Mon Jan  5 09:03:00 1998\nDate: x\nStatus: O\nKeywords: a\n\nbody\n\n";
    EXPECT_EQ(prove(unmarked).verdict, Verdict::proven);
    EXPECT_EQ(prove(target).verdict, Verdict::differs);
}

}  // namespace
