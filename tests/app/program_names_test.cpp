// Entries whose names would be the same get targets of their own: no
// mailbox or address book is merged into another or converted twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/program_runner.h"
#include "tests/support/temp_drive.h"

namespace {

using testing_support::Outcome;
using testing_support::RunProgram;
using testing_support::TempDrive;

std::string MailboxWithSubject(const std::string& subject) {
    return "From ann Mon Jan 05 09:03:00 1998\r\nSubject: " + subject + "\r\n\r\nbody\r\n";
}

class ProgramNamesTest : public ::testing::Test {
  protected:
    void SetUp() override { testing_support::WriteSimpleProfile(drive); }
    TempDrive drive;
};

// "descmap.pce" cuts its file fields at the first dot: Mail.2019.mbx and
// Mail.2020.mbx would both be Mail, In.mbx and In.old both In. A rerun
// replaces the same targets.
TEST_F(ProgramNamesTest, MailboxesSharingAnOwnNameKeepTheirMail) {
    drive.Write("EUDORA/descmap.pce",
                "Mail 2019,Mail.2019.mbx,S\r\nMail 2020,Mail.2020.mbx,S\r\nOut,Out.mbx,S\r\n"
                "In,In.mbx,S\r\nOld In,In.old,S\r\n");
    for (const char* file : {"Mail.2019.mbx", "Mail.2020.mbx", "Out.mbx", "In.mbx", "In.old"}) {
        drive.Write(std::string("EUDORA/") + file, MailboxWithSubject(file));
    }
    const std::vector<std::string> targets{"In", "In (2)", "Mail.2019", "Mail.2020", "Out"};
    const std::vector<std::string> sources{"In.mbx", "In.old", "Mail.2019.mbx", "Mail.2020.mbx",
                                           "Out.mbx"};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Outcome outcome = RunProgram(drive, "-c -eSrc 'C:\\EUDORA' -fldr Eudora -mcol replace");
        ASSERT_EQ(outcome.status, 0) << outcome.output;
        ASSERT_EQ(drive.List("BOB/Mail/Eudora.sbd"), targets);
        for (size_t i = 0; i < targets.size(); ++i) {
            const std::string mail = drive.Read("BOB/Mail/Eudora.sbd/" + targets[i]);
            EXPECT_NE(mail.find("Subject: " + sources[i] + "\r\n"), std::string::npos) << mail;
            EXPECT_EQ(mail.find("Subject: ", mail.find("Subject: ") + 1), std::string::npos)
                << mail;
        }
    }
}

// nndbase.txt and Nickname\Nickname.txt are both listed as "Nickname".
TEST_F(ProgramNamesTest, NicknameFilesSharingADisplayNameAreEachConverted) {
    drive.Write("EUDORA/nndbase.txt", "alias main main@h1\r\n");
    drive.Write("EUDORA/Nickname/Nickname.txt", "alias sub sub@h2\r\n");
    Outcome outcome = RunProgram(drive, "-c -eSrc 'C:\\EUDORA' -bDst 'C:\\BOOKS\\'");
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    ASSERT_EQ(drive.List("BOOKS"), (std::vector<std::string>{"Nickna01.ldi", "Nickname.ldi"}));
    const std::string first = drive.Read("BOOKS/Nickname.ldi");
    const std::string second = drive.Read("BOOKS/Nickna01.ldi");
    EXPECT_NE(first.find("main@h1"), std::string::npos) << first;
    EXPECT_EQ(first.find("sub@h2"), std::string::npos) << first;
    EXPECT_NE(second.find("sub@h2"), std::string::npos) << second;
    EXPECT_EQ(second.find("main@h1"), std::string::npos) << second;
}

// Every name the program creates is UTF-8: a host name that is UTF-8 is
// kept, any other is read as Windows-1252, for mailboxes found by file
// pattern and attachment copies alike; target_host is the path on the disk,
// and a rerun finds the same targets. The text summary keeps each item on
// one line, a control character in caret notation.
TEST_F(ProgramNamesTest, HostNamesAreUtf8AndEachItemStaysOnOneLine) {
    drive.Write("EUDORA/attach/R\xE9sum\xE9.txt", "cv\n");
    drive.Write(
        "EUDORA/Gr\xFC\xDF"
        "e.mbx",
        "From ann Mon Jan 05 09:03:00 1998\r\nContent-Type: multipart/mixed; "
        "boundary=XYZ\r\n\r\nbody\r\nAttachment converted: "
        "C:\\EUDORA\\attach\\R\xE9sum\xE9.txt\r\n");
    drive.Write("EUDORA/Caf\xC3\xA9.mbx", MailboxWithSubject("utf-8"));
    drive.Write("EUDORA/Two\nLines.mbx", MailboxWithSubject("two lines"));
    const std::string keys = "-c -eSrc 'C:\\EUDORA' -fldr Eudora -aDst 'C:\\ATT' -mcol replace";
    const std::vector<std::string> mailboxes{"Caf\xC3\xA9",
                                             "Gr\xC3\xBC\xC3\x9F"
                                             "e",
                                             "Two\nLines"};
    const std::vector<std::string> copies{"R\xC3\xA9sum\xC3\xA9.txt"};

    const Outcome json = RunProgram(drive, "--json " + keys);
    ASSERT_EQ(json.status, 0) << json.output;
    EXPECT_EQ(drive.List("BOB/Mail/Eudora.sbd"), mailboxes);
    EXPECT_EQ(drive.List("ATT"), copies);
    for (const std::string& host :
         {drive.Host("BOB/Mail/Eudora.sbd/" + mailboxes[1]), drive.Host("ATT/" + copies[0])}) {
        EXPECT_NE(json.output.find("_host\": \"" + host + "\""), std::string::npos) << host << "\n"
                                                                                    << json.output;
    }

    const Outcome text = RunProgram(drive, keys);
    ASSERT_EQ(text.status, 0) << text.output;
    EXPECT_EQ(drive.List("BOB/Mail/Eudora.sbd"), mailboxes);
    EXPECT_EQ(drive.List("ATT"), copies);
    EXPECT_NE(text.output.find("\n  Two^JLines -> C:\\BOB\\Mail\\Eudora.sbd\\Two^JLines ("),
              std::string::npos)
        << text.output;
    EXPECT_EQ(text.output.find("\nLines"), std::string::npos) << text.output;
}

}  // namespace
