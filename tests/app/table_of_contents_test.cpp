// What the built program makes of a mailbox's table of contents on a real
// file system: each listed message is one message, whatever lines it holds,
// and a table that is there but does not fit brings the whole mailbox, which
// the summary says.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/program_runner.h"
#include "tests/support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Outcome;
using testing_support::RunProgram;
using testing_support::TempDrive;

constexpr const char* kImport = "-c -eSrc 'C:\\EUDORA' -fldr Eudora";

void Append32(std::string& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
}

// A table of contents: a 104-byte header, then one 218-byte entry per
// (offset, length).
std::string Table(const std::vector<std::pair<size_t, size_t>>& entries) {
    std::string toc(104, '\0');
    for (const auto& [offset, length] : entries) {
        std::string entry;
        Append32(entry, static_cast<uint32_t>(offset));
        Append32(entry, static_cast<uint32_t>(length));
        entry.resize(218, '\0');
        toc += entry;
    }
    return toc;
}

std::string Message(const std::string& subject) {
    return "From ???@??? Mon Jan 05 09:03:00 1998\r\nSubject: " + subject + "\r\n\r\nbody\r\n";
}

size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

class TableOfContentsTest : public ::testing::Test {
  protected:
    void SetUp() override { testing_support::WriteSimpleProfile(drive); }
    TempDrive drive;
};

// Two listed messages and one the user deleted, which only the whole file
// still holds.
TEST_F(TableOfContentsTest, ATableThatDoesNotFitBringsTheWholeMailboxAndSaysSo) {
    const std::string kept = Message("kept");
    const std::string deleted = Message("deleted");
    const std::string also = Message("also kept");
    const std::string mailbox = kept + deleted + also;
    const std::string good = Table({{0, kept.size()}, {kept.size() + deleted.size(), also.size()}});
    enum class Brings { listed, wholeFile, wholeFileSaid };
    struct Case {
        const char* name;
        std::function<void(const TempDrive&)> lay;  // puts EUDORA/In.toc in place
        Brings brings;
    };
    const Case cases[] = {
        {"a table that fits", [&](const TempDrive& d) { d.Write("EUDORA/In.toc", good); },
         Brings::listed},
        {"no table", [](const TempDrive&) {}, Brings::wholeFile},
        {"cut short",
         [&](const TempDrive& d) { d.Write("EUDORA/In.toc", good.substr(0, good.size() - 9)); },
         Brings::wholeFileSaid},
        {"an entry that points amiss",
         [&](const TempDrive& d) {
             d.Write("EUDORA/In.toc", Table({{3, kept.size()}}));
         },
         Brings::wholeFileSaid},
        {"a directory", [](const TempDrive& d) { d.MakeDirectory("EUDORA/In.toc"); },
         Brings::wholeFileSaid},
        {"a FIFO",
         [](const TempDrive& d) { ASSERT_EQ(mkfifo(d.Host("EUDORA/In.toc").c_str(), 0600), 0); },
         Brings::wholeFileSaid},
        {"a link to a device",
         [](const TempDrive& d) { fs::create_symlink("/dev/zero", d.Host("EUDORA/In.toc")); },
         Brings::wholeFileSaid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(drive.Host("EUDORA/In.toc"));
        fs::remove_all(drive.Host("BOB/Mail/Eudora.sbd"));
        fs::remove_all(drive.Host("BOB/Mail/Eudora"));
        drive.Write("EUDORA/In.mbx", mailbox);
        c.lay(drive);
        const Outcome text = RunProgram(drive, kImport);
        ASSERT_EQ(text.status, 0) << text.output;
        const std::string converted = drive.Read("BOB/Mail/Eudora.sbd/In");
        const bool whole = c.brings != Brings::listed;
        const bool said = c.brings == Brings::wholeFileSaid;
        EXPECT_EQ(Count(converted, "\r\nSubject: deleted\r\n"), whole ? 1u : 0u);
        EXPECT_EQ(Count(converted, "\r\nSubject: "), whole ? 3u : 2u);
        const std::string note =
            "table of contents unusable: all 3 messages of the file, deleted ones included";
        EXPECT_EQ(text.output.find(note) != std::string::npos, said) << text.output;

        const Outcome json = RunProgram(drive, "--json --dry-run " + std::string(kImport));
        ASSERT_EQ(json.status, 0) << json.output;
        EXPECT_NE(json.output.find(std::string("\"table_of_contents_unusable\": ") +
                                   (said ? "true" : "false")),
                  std::string::npos)
            << json.output;
    }
}

// Each listed message stays one message in both forms, forwarded and
// bounced messages inside it included, and the text between the listed
// messages (what the user deleted) stays out.
TEST_F(TableOfContentsTest, EachListedMessageIsOneMessage) {
    const std::string inner = "From bob@example.org Tue Feb 02 11:00:00 1997\r\n";
    const std::string messages[] = {
        Message("plain"),
        "From ???@??? Mon Jan 05 09:03:00 1998\r\nSubject: forwarded\r\n\r\n"
        "---- Forwarded ----\r\n" +
            inner + "Subject: inner\r\n\r\ninner text\r\n",
        "From ???@??? Mon Jan 05 09:03:00 1998\r\nSubject: bounced\r\n\r\n" + inner +
            "Received: by mx\r\n" + inner + "Subject: twice\r\n\r\nx\r\n",
        "From somebody\r\nSubject: odd separator\r\n\r\ny\r\n",
    };
    std::string mailbox;
    std::vector<std::pair<size_t, size_t>> entries;
    for (const std::string& message : messages) {
        entries.push_back({mailbox.size(), message.size()});
        mailbox += message + Message("deleted");
    }
    drive.Write("EUDORA/In.mbx", mailbox);
    drive.Write("EUDORA/In.toc", Table(entries));
    for (const char* form : {"", "--modern "}) {
        SCOPED_TRACE(form);
        fs::remove_all(drive.Host("BOB/Mail/Eudora.sbd"));
        fs::remove_all(drive.Host("BOB/Mail/Eudora"));
        const Outcome outcome = RunProgram(drive, form + std::string(kImport));
        ASSERT_EQ(outcome.status, 0) << outcome.output;
        EXPECT_NE(outcome.output.find(": written, 4 messages"), std::string::npos)
            << outcome.output;
        const std::string converted = "\n" + drive.Read("BOB/Mail/Eudora.sbd/In");
        EXPECT_EQ(Count(converted, "\nFrom "), 4u) << converted;
        EXPECT_EQ(Count(converted, "\n>From bob@example.org Tue Feb 02 11:00:00 1997"), 3u);
        EXPECT_EQ(Count(converted, "\nFrom somebody\r\n") + Count(converted, "\nFrom somebody\n"),
                  1u);
        EXPECT_EQ(Count(converted, "Subject: deleted"), 0u);
    }
}

// The modern form's summary says per mailbox how many messages got a
// status, a priority and a label from the table; the proof of the import
// checks them; the default form says nothing of them.
TEST_F(TableOfContentsTest, TheModernFormCountsWhatTheTableGave) {
    // A header longer than the modern form's look-ahead, its own status and
    // priority at its end.
    std::string longHeader = "From ???@??? Mon Jan 05 09:03:00 1998\r\n";
    while (longHeader.size() < 70000)
        longHeader += "Received: by a relay of a long route\r\n";
    longHeader += "Status: O\r\nX-Priority: 2\r\nSubject: long\r\n\r\nbody\r\n";
    const std::string messages[] = {Message("read"), Message("normal"), Message("odd state"),
                                    longHeader};
    std::string mailbox;
    std::vector<std::pair<size_t, size_t>> entries;
    for (const std::string& message : messages) {
        entries.push_back({mailbox.size(), message.size()});
        mailbox += message;
    }
    std::string toc = Table(entries);
    const auto mark = [&toc](size_t entry, size_t at, char value) {
        toc[104 + entry * 218 + at] = value;
    };
    mark(0, 12, 1);   // read
    mark(0, 16, 1);   // highest
    mark(0, 186, 1);  // label 1
    mark(1, 16, 3);   // normal
    mark(2, 12, 13);  // no state of Eudora's
    mark(2, 186, 9);  // a label added later
    mark(3, 12, 2);   // replied
    mark(3, 16, 5);   // lowest, but the message has a priority of its own
    drive.Write("EUDORA/In.mbx", mailbox);
    drive.Write("EUDORA/In.toc", toc);
    drive.Write("EUDORA/eudora.ini", "[Settings]\r\nLabelText1=Project X\r\n");

    const Outcome text = RunProgram(drive, "--modern --verify " + std::string(kImport));
    ASSERT_EQ(text.status, 0) << text.output;
    EXPECT_NE(text.output.find("; from the table of contents: 3 with a status, 1 with a "
                               "priority, 2 with a label\n"),
              std::string::npos)
        << text.output;
    const std::string converted = drive.Read("BOB/Mail/Eudora.sbd/In");
    EXPECT_EQ(Count(converted,
                    "\nStatus: RO\nX-Priority: 1 (Highest)\nX-Keywords: Project_X\n"
                    "Keywords: Project_X\n"),
              1u)
        << converted;
    EXPECT_EQ(Count(converted, "\nStatus: O\n"), 1u);
    EXPECT_EQ(Count(converted, "\nX-Keywords: Label_9\nKeywords: Label_9\n"), 1u);
    EXPECT_EQ(Count(converted, "\nX-Priority: 2\nSubject: long\nStatus: RO\nX-Status: A\n\n"), 1u);
    EXPECT_EQ(Count(converted, "X-Priority:"), 2u);

    const Outcome json =
        RunProgram(drive, "--modern --json " + std::string(kImport) + " -mcol replace");
    ASSERT_EQ(json.status, 0) << json.output;
    EXPECT_NE(json.output.find("\"with_status\": 3, \"with_priority\": 1, \"with_label\": 2}"),
              std::string::npos)
        << json.output;
    const Outcome plain = RunProgram(drive, "--json " + std::string(kImport) + " -mcol replace");
    ASSERT_EQ(plain.status, 0) << plain.output;
    EXPECT_EQ(plain.output.find("with_status"), std::string::npos) << plain.output;
    // Only the long message's own.
    EXPECT_EQ(Count(drive.Read("BOB/Mail/Eudora.sbd/In"), "Status:"), 1u);
}

}  // namespace
