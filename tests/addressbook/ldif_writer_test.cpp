/*
 * Checks LDIF output at two levels. The LdifWriterTest cases send single values through
 * EscapeDnValue or WriteLdifAttribute and compare the result with literal bytes, including writes
 * that run out of disk. The LdifParserTest case runs a whole conversion of two nickname files on a
 * temporary drive and has a Python script compare the output with records built by Person and
 * Group. That last test needs the program resources loaded first, and is skipped where the Python
 * module is absent.
 */
#include "addressbook/ldif_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "addressbook/address_book_run.h"
#include "addressbook/address_book_task.h"
#include "core/collision.h"
#include "core/progress_task.h"
#include "tests/addressbook/address_book_testing.h"
#include "tests/support/python_checks.h"
#include "tests/support/temp_drive.h"

namespace {

using testing_support::MemoryFileSystem;
using testing_support::ScopedFileSystem;

// Writes one attribute line into a file of an in-memory drive and returns
// the file's bytes, or nothing when the write failed.
std::optional<std::string> WrittenLine(std::string_view prefix,
                                       std::initializer_list<std::string_view> pieces,
                                       std::optional<size_t> capacity = std::nullopt) {
    // The scope object is declared after the file system it installs, so it is destroyed first and
    // the installed file system is still alive at that moment.
    MemoryFileSystem files;
    ScopedFileSystem installed(files);
    files.SetCapacity(capacity);
    // Eight bytes cannot hold a line such as "cn: Robert Smith" with its line end, 18 bytes, so
    // the writer has to empty its buffer in the middle of a line.
    char buffer[8];
    core::TextFileWriter writer;
    platform::FileHandle out = platform::kNoFile;
    EXPECT_EQ(core::FileCreate("C:\\OUT.LDI", out), platform::FsResult::ok);
    writer.Init(out, buffer, sizeof buffer);
    // Bytes may still sit in the buffer when the attribute call succeeds, so a full disk can show
    // first in Flush. Both results count, and the file is closed whichever of them failed.
    const bool written = addressbook::WriteLdifAttribute(writer, prefix, pieces) && writer.Flush();
    core::FileClose(out);
    if (!written) {
        return std::nullopt;
    }
    return files.Contents("C:\\OUT.LDI");
}

// Inside a dn a name keeps its commas and other separators as one value.
TEST(LdifWriterTest, DnValuesEscapeWhatWouldSplitThem) {
    // Separators get a backslash, while a NUL becomes the hex pair \00. Position matters for two
    // characters: a blank is escaped at the start or end, and # at the start, so "#1 and a#b"
    // keeps its second # bare. The equals sign and bytes above 7F pass unchanged.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Robert Smith", "Robert Smith"},
        {"Lee, Ann", "Lee\\, Ann"},
        {"a+b;c", "a\\+b\\;c"},
        {"<x> \"q\" \\", "\\<x\\> \\\"q\\\" \\\\"},
        {" lead", "\\ lead"},
        {"trail ", "trail\\ "},
        {"#1 and a#b", "\\#1 and a#b"},
        {std::string_view("n\0l", 3), "n\\00l"},
        {"Jos\xE9 = x@h", "Jos\xE9 = x@h"},
        {"", ""},
    };
    for (const auto& [value, escaped] : cases) {
        EXPECT_EQ(addressbook::EscapeDnValue(value), escaped) << value;
    }
}

// A value goes out as base64 after a double colon when it begins with a blank, a colon or <, ends
// with a blank, or holds a control character, 7F or a byte above it. A colon or < further in stays
// plain. For " lead" the five bytes give eight characters with one pad, IGxlYWQ=.
TEST(LdifWriterTest, PlainWhereLdifAllowsItBase64Elsewhere) {
    struct Case {
        std::string_view value;
        std::string_view line;
    };
    const Case cases[] = {
        {"Robert Smith", "cn: Robert Smith\r\n"},
        {"", ""},  // no attribute without a value
        {"a:b<c> d", "cn: a:b<c> d\r\n"},
        {" lead", "cn:: IGxlYWQ=\r\n"},
        {":x", "cn:: Ong=\r\n"},
        {"<x", "cn:: PHg=\r\n"},
        {"text ", "cn:: dGV4dCA=\r\n"},
        {"a\tb", "cn:: YQli\r\n"},
        {"a\r\nb", "cn:: YQ0KYg==\r\n"},
        {"del\x7F", "cn:: ZGVsfw==\r\n"},
        {"Jos\xC3\xA9", "cn:: Sm9zw6k=\r\n"},
        {std::string_view("\0", 1), "cn:: AA==\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value));
        // WrittenLine returns an optional, so the case with an empty line passes only if the write
        // succeeded and left an empty file. A failed write gives no value, which differs from an
        // empty string.
        EXPECT_EQ(WrittenLine("cn: ", {c.value}), std::string(c.line));
    }
}

// What follows the attribute name and its colon in the prefix belongs to the value and is encoded
// with the pieces: Y249 is "cn=". It also counts as the start of the value, so the blank in " x"
// is no longer leading and stays plain, while the one in "x " is still trailing and forces base64.
TEST(LdifWriterTest, ThePrefixStartsTheValue) {
    EXPECT_EQ(WrittenLine("dn: cn=", {"Jo", ",mail=", "j@h"}), "dn: cn=Jo,mail=j@h\r\n");
    EXPECT_EQ(WrittenLine("dn: cn=", {"Jos\xC3\xA9", ",mail=", "j@h1"}),
              "dn:: Y249Sm9zw6ksbWFpbD1qQGgx\r\n");
    EXPECT_EQ(WrittenLine("member: cn=", {" x"}), "member: cn= x\r\n");
    EXPECT_EQ(WrittenLine("member: cn=", {"x "}), "member:: Y249eCA=\r\n");
}

TEST(LdifWriterTest, LongBase64ValuesStayOnOneLine) {
    // 100 bytes are 33 groups of three and one byte over. Three FF bytes are 24 set bits, four
    // times the digit "/", and the last FF gives "/w" with two pads.
    const std::string value(100, '\xFF');
    std::string expected = "cn:: ";
    for (int i = 0; i < 33; ++i) {
        expected += "////";
    }
    expected += "/w==\r\n";
    EXPECT_EQ(WrittenLine("cn: ", {value}), expected);
}

TEST(LdifWriterTest, AFailedWriteIsReported) {
    EXPECT_EQ(WrittenLine("cn: ", {"a plain value"}, 0), std::nullopt);
    EXPECT_EQ(WrittenLine("cn: ", {" a base64 value"}, 0), std::nullopt);
    // The line would take 27 bytes. Nine bytes of room are enough for one full 8-byte buffer, so
    // the failure can come after part of the line is on the disk.
    EXPECT_EQ(WrittenLine("cn: ", {" a base64 value"}, 9), std::nullopt);
}

using testing_support::Json;
using testing_support::Record;

// Builds the expected record in the order cn, name parts, object classes, mail, extras. The DN
// takes the escaped name and cn the raw one: "Park, Lee" with p@h3 gives the DN cn=Park\,
// Lee,mail=p@h3 beside the cn value Park, Lee.
Record Person(std::string name, std::string mail,
              std::vector<std::pair<std::string, std::string>> names,
              std::vector<std::pair<std::string, std::string>> extra = {}) {
    Record record{"cn=" + addressbook::EscapeDnValue(name) + ",mail=" + mail, {{"cn", name}}};
    record.attributes.insert(record.attributes.end(), names.begin(), names.end());
    record.attributes.push_back({"objectclass", "top"});
    record.attributes.push_back({"objectclass", "person"});
    record.attributes.push_back({"mail", mail});
    record.attributes.insert(record.attributes.end(), extra.begin(), extra.end());
    return record;
}

// Members are passed without their leading "cn=", as in "kim,mail=kim@h1". Neither the group name
// nor the members are escaped here, so a caller must pass them already in DN form.
Record Group(std::string name, std::vector<std::string> members) {
    Record record{"cn=" + name,
                  {{"cn", name}, {"objectclass", "top"}, {"objectclass", "groupOfNames"}}};
    for (std::string& member : members) {
        record.attributes.push_back({"member", "cn=" + member});
    }
    return record;
}

class LdifParserTest : public ::testing::Test {
  protected:
    void SetUp() override { testing_support::LoadProgramResources(); }
};

// Two address books into one file, read back by a real LDIF parser.
TEST_F(LdifParserTest, EveryRecordAndAttributeReadsBack) {
    const std::string python = testing_support::PythonWith("ldif");
    if (python.empty()) {
        GTEST_SKIP() << "python3 with python-ldap (Debian package python3-ldap) is not installed";
    }
    // The files have to exist on the host, because a separate Python process opens them.
    testing_support::TempDrive drive;
    drive.Write("EUDORA/nndbase.txt",
                "alias bob Bob Smith <bob@h1>\r\n"
                "note bob <name:Robert Smith><phone:555-0100>Met at the fair\r\n"
                "alias kim kim@h1\r\n"
                "alias team bob, kim, \"Lee Park\" <lee@h2>\r\n");
    // The literal is split before the "a" because a hex escape takes every hex digit that follows,
    // and \xAD would otherwise read on into it. This file also names kim and team, which are
    // defined in the first one.
    drive.Write("EUDORA/Nickname/Crew.txt",
                "alias jose Jos\xC3\xA9 Garc\xC3\xAD"
                "a <jose@h3>\r\n"
                "note jose <phone: 555 0101 > trailing blank \r\n"
                "alias colon \":colon\" <c@h3>\r\n"
                "alias lt \"<lt\" <l@h3>\r\n"
                "alias park \"Park, Lee\" <p@h3>\r\n"
                "alias ok ok@h3\r\n"
                "alias crew jose, ok, kim, team\r\n");
    addressbook::AddressBookRequest request;
    request.nicknameFiles = {drive.Dos("EUDORA/nndbase.txt"),
                             drive.Dos("EUDORA/Nickname/Crew.txt")};
    request.destination = drive.Dos("OUT/all.ldi");
    request.collision = core::CollisionAnswer::replace;
    const std::unique_ptr<addressbook::AddressBookTask> task =
        addressbook::StartAddressBookConversion(request);
    ASSERT_TRUE(core::RunToEnd(*task, 0, nullptr));

    const std::string jose =
        "Jos\xC3\xA9 Garc\xC3\xAD"
        "a";
    // Persons with an alias come first, from both files in turn, then Lee Park, who is known only
    // as a member of team, then the groups. The crew group lists kim from the other file but
    // leaves out team, since a group is not taken as a member. For kim and ok the nickname equals
    // the name and gives no nickname attribute.
    const std::vector<Record> expected = {
        Person("Robert Smith", "bob@h1", {{"givenName", "Robert"}, {"sn", "Smith"}},
               {{"xzephyranickname", "bob"},
                {"description", "Met at the fair"},
                {"telephonenumber", "555-0100"}}),
        Person("kim", "kim@h1", {{"givenName", "kim"}}),
        Person(jose, "jose@h3",
               {{"givenName", "Jos\xC3\xA9"},
                {"sn",
                 "Garc\xC3\xAD"
                 "a"}},
               {{"xzephyranickname", "jose"},
                {"description", "trailing blank "},
                {"telephonenumber", " 555 0101 "}}),
        Person(":colon", "c@h3", {{"givenName", ":colon"}}, {{"xzephyranickname", "colon"}}),
        Person("<lt", "l@h3", {{"givenName", "<lt"}}, {{"xzephyranickname", "lt"}}),
        Person("Park, Lee", "p@h3", {{"givenName", "Park,"}, {"sn", "Lee"}},
               {{"xzephyranickname", "park"}}),
        Person("ok", "ok@h3", {{"givenName", "ok"}}),
        Person("Lee Park", "lee@h2", {{"givenName", "Lee"}, {"sn", "Park"}}),
        Group("team", {"Robert Smith,mail=bob@h1", "kim,mail=kim@h1", "Lee Park,mail=lee@h2"}),
        Group("crew", {jose + ",mail=jose@h3", "ok,mail=ok@h3", "kim,mail=kim@h1"}),
    };
    drive.Write("expected.json", Json(expected));
    const std::string report = drive.Host("report.txt");
    // The single quotes keep blanks in a path from splitting the argument. Both output streams go
    // to the report, which becomes the failure message.
    const std::string command = python +
                                " '" PRIMPORT_SOURCE_DIR "/tests/addressbook/check_ldif.py' '" +
                                drive.Host("OUT/all.ldi") + "' '" + drive.Host("expected.json") +
                                "' >'" + report + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << drive.Read("report.txt");
}

}  // namespace
