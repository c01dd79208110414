/*
 * Pins down the bytes the nickname converter writes for given nickname text, and that they do not
 * depend on how the input is read. Most tests pass text and ConversionOptions to Ldif or
 * ConvertNicknames and compare with literal output or with a reference run; others call
 * ParseAddress and IsTitle directly. One test drives the converter by hand: Attach, SetCollector,
 * then ReadStep until it reports the end. In the expected texts, persons with an alias appear in
 * file order, and groups follow with the persons known only as their members.
 */
#include "addressbook/nickname_converter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/addressbook/address_book_testing.h"
#include "tests/support/allocation_budget.h"

namespace {

using testing_support::ConversionOptions;
using testing_support::ConvertNicknames;
using testing_support::Crlf;
using testing_support::FirstMalformedLdifLine;
using testing_support::Ldif;

// Loads the program resources before each test, including those that call only the address and
// title functions.
class NicknameConverterTest : public ::testing::Test {
  protected:
    void SetUp() override { testing_support::LoadProgramResources(); }
};

constexpr std::string_view kWorkedExample =
    "alias bob Bob Smith <bob@h1>\n"
    "note bob <name:Robert Smith><phone:555-0100>Met at the fair\n"
    "alias kim kim@h1\n"
    "alias team bob, kim, \"Lee Park\" <lee@h2>\n";

// The two empty lines after kim have two sources. The alias team writes just its separating line
// while the aliases are read, and the record of Lee Park, written later with the group, brings its
// own.
constexpr std::string_view kWorkedExampleLdif =
    "dn: cn=Robert Smith,mail=bob@h1\n"
    "cn: Robert Smith\n"
    "givenName: Robert\n"
    "sn: Smith\n"
    "objectclass: top\n"
    "objectclass: person\n"
    "mail: bob@h1\n"
    "xzephyranickname: bob\n"
    "description: Met at the fair\n"
    "telephonenumber: 555-0100\n"
    "\n"
    "dn: cn=kim,mail=kim@h1\n"
    "cn: kim\n"
    "givenName: kim\n"
    "objectclass: top\n"
    "objectclass: person\n"
    "mail: kim@h1\n"
    "\n"
    "\n"
    "dn: cn=Lee Park,mail=lee@h2\n"
    "cn: Lee Park\n"
    "givenName: Lee\n"
    "sn: Park\n"
    "objectclass: top\n"
    "objectclass: person\n"
    "mail: lee@h2\n"
    "\n"
    "dn: cn=team\n"
    "cn: team\n"
    "objectclass: top\n"
    "objectclass: groupOfNames\n"
    "member: cn=Robert Smith,mail=bob@h1\n"
    "member: cn=kim,mail=kim@h1\n"
    "member: cn=Lee Park,mail=lee@h2\n";

TEST_F(NicknameConverterTest, WorkedExampleByteForByte) {
    EXPECT_EQ(Ldif(Crlf(kWorkedExample)), Crlf(kWorkedExampleLdif));
    // LF, CR and CR LF files read the same.
    EXPECT_EQ(Ldif(kWorkedExample), Crlf(kWorkedExampleLdif));
}

// Both texts are written with LF and given CR LF by FurtherCases. The name appears in the failure
// message.
struct ConversionCase {
    const char* name;
    std::string_view nicknames;
    std::string_view ldif;  // with LF line ends
};

// The first word is the given name and the rest the surname. A title is skipped only if two words
// or more follow: "Dr. Ann Lee" gives Ann and Lee, but "Mr. Lee" stays whole as the given name.
// The nickname line is left out where the nickname itself serves as the name, as with jo. An
// unclosed name tag does not rename the person; its text becomes a second nickname line. Where two
// aliases share a mail address, members are found by address and the later record wins, so a group
// of both lists one member.
const ConversionCase kCases[] = {
    {"one word: given name, no nickname line", "alias jo jo@h1\n",
     "dn: cn=jo,mail=jo@h1\ncn: jo\ngivenName: jo\nobjectclass: top\nobjectclass: person\n"
     "mail: jo@h1\n"},
    {"three words: given name and surname", "alias jo Jo Ann Lee <jo@h1>\n",
     "dn: cn=Jo Ann Lee,mail=jo@h1\ncn: Jo Ann Lee\ngivenName: Jo\nsn: Ann Lee\n"
     "objectclass: top\nobjectclass: person\nmail: jo@h1\nxzephyranickname: jo\n"},
    {"title skipped", "alias d Dr. Ann Lee <a@h1>\n",
     "dn: cn=Dr. Ann Lee,mail=a@h1\ncn: Dr. Ann Lee\ngivenName: Ann\nsn: Lee\n"
     "objectclass: top\nobjectclass: person\nmail: a@h1\nxzephyranickname: d\n"},
    {"title and one word", "alias m Mr. Lee <l@h1>\n",
     "dn: cn=Mr. Lee,mail=l@h1\ncn: Mr. Lee\ngivenName: Mr. Lee\n"
     "objectclass: top\nobjectclass: person\nmail: l@h1\nxzephyranickname: m\n"},
    {"comment after the mail is the name", "alias a a@h1 (Ann Lee)\n",
     "dn: cn=Ann Lee,mail=a@h1\ncn: Ann Lee\ngivenName: Ann\nsn: Lee\n"
     "objectclass: top\nobjectclass: person\nmail: a@h1\nxzephyranickname: a\n"},
    {"quoted name with a comma is one person", "alias a \"Lee, Ann\" <a@h1>\n",
     "dn: cn=Lee\\, Ann,mail=a@h1\ncn: Lee, Ann\ngivenName: Lee,\nsn: Ann\n"
     "objectclass: top\nobjectclass: person\nmail: a@h1\nxzephyranickname: a\n"},
    {"alias without mail writes only the separating line",
     "alias a a@h1\nalias b no mail here\nalias c c@h1\n",
     "dn: cn=a,mail=a@h1\ncn: a\ngivenName: a\nobjectclass: top\nobjectclass: person\n"
     "mail: a@h1\n\n\n"
     "dn: cn=c,mail=c@h1\ncn: c\ngivenName: c\nobjectclass: top\nobjectclass: person\n"
     "mail: c@h1\n"},
    {"a first alias without mail is not counted", "alias b nothing\nalias c c@h1\n",
     "dn: cn=c,mail=c@h1\ncn: c\ngivenName: c\nobjectclass: top\nobjectclass: person\n"
     "mail: c@h1\n"},
    {"a note before its alias is its note; one for another nickname is ignored",
     "note a <phone:1>\nalias a a@h1\nnote b hello\n",
     "dn: cn=a,mail=a@h1\ncn: a\ngivenName: a\nobjectclass: top\nobjectclass: person\n"
     "mail: a@h1\ntelephonenumber: 1\n"},
    {"a note may follow ignored lines", "alias a a@h1\nsome other line\n\n\nnote a hello\n",
     "dn: cn=a,mail=a@h1\ncn: a\ngivenName: a\nobjectclass: top\nobjectclass: person\n"
     "mail: a@h1\ndescription: hello\n"},
    {"a note after another alias is still its own alias's",
     "alias a a@h1\nalias b b@h1\nnote a hello\n",
     "dn: cn=a,mail=a@h1\ncn: a\ngivenName: a\nobjectclass: top\nobjectclass: person\n"
     "mail: a@h1\ndescription: hello\n\n"
     "dn: cn=b,mail=b@h1\ncn: b\ngivenName: b\nobjectclass: top\nobjectclass: person\n"
     "mail: b@h1\n"},
    {"of two notes for one nickname the first counts, wherever the alias stands",
     "note 'a' first\nalias b b@h1\nnote b bee\nalias a a@h1\nnote a second\n",
     "dn: cn=b,mail=b@h1\ncn: b\ngivenName: b\nobjectclass: top\nobjectclass: person\n"
     "mail: b@h1\ndescription: bee\n\n"
     "dn: cn=a,mail=a@h1\ncn: a\ngivenName: a\nobjectclass: top\nobjectclass: person\n"
     "mail: a@h1\ndescription: first\n"},
    {"a one-character name tag", "alias a Ann <a@h1>\nnote a <name:X>\n",
     "dn: cn=X,mail=a@h1\ncn: X\ngivenName: X\nobjectclass: top\nobjectclass: person\n"
     "mail: a@h1\nxzephyranickname: a\n"},
    {"a note of tags only gives no empty description", "alias a a@h1\nnote a <phone:1> <FAX:2>\n",
     "dn: cn=a,mail=a@h1\ncn: a\ngivenName: a\nobjectclass: top\nobjectclass: person\n"
     "mail: a@h1\ntelephonenumber: 1\nfacsimiletelephonenumber: 2\n"},
    {"note line breaks become blanks; unknown tags stay",
     "alias a a@h1\nnote a <address:Main St\x03Town> one\x03two <b>\n",
     "dn: cn=a,mail=a@h1\ncn: a\ngivenName: a\nobjectclass: top\nobjectclass: person\n"
     "mail: a@h1\ndescription: one two <b>\nstreetaddress: Main St Town\n"},
    {"a name tag without its > gives no name", "alias a Ann <a@h1>\nnote a hi<name:Bo\n",
     "dn: cn=Ann,mail=a@h1\ncn: Ann\ngivenName: Ann\nobjectclass: top\nobjectclass: person\n"
     "mail: a@h1\nxzephyranickname: a\ndescription: hi\nxzephyranickname: Bo\n"},
    {"groups: unknown and group members are left out, a header stays",
     "alias g nobody, h\nalias h a@h1, b@h1\n",
     "\n\ndn: cn=g\ncn: g\nobjectclass: top\nobjectclass: groupOfNames\n"
     "\ndn: cn=a,mail=a@h1\ncn: a\ngivenName: a\nobjectclass: top\nobjectclass: person\n"
     "mail: a@h1\n"
     "\ndn: cn=b,mail=b@h1\ncn: b\ngivenName: b\nobjectclass: top\nobjectclass: person\n"
     "mail: b@h1\n"
     "\ndn: cn=h\ncn: h\nobjectclass: top\nobjectclass: groupOfNames\n"
     "member: cn=a,mail=a@h1\nmember: cn=b,mail=b@h1\n"},
    {"the same mail twice: both records, members use the later, once",
     "alias a Ann <x@h1>\nalias b Bea <x@h1>\nalias g a, b\n",
     "dn: cn=Ann,mail=x@h1\ncn: Ann\ngivenName: Ann\nobjectclass: top\nobjectclass: person\n"
     "mail: x@h1\nxzephyranickname: a\n\n"
     "dn: cn=Bea,mail=x@h1\ncn: Bea\ngivenName: Bea\nobjectclass: top\nobjectclass: person\n"
     "mail: x@h1\nxzephyranickname: b\n\n"
     "\ndn: cn=g\ncn: g\nobjectclass: top\nobjectclass: groupOfNames\n"
     "member: cn=Bea,mail=x@h1\n"},
    {"no final line break: the pending alias is written", "alias a a@h1",
     "dn: cn=a,mail=a@h1\ncn: a\ngivenName: a\nobjectclass: top\nobjectclass: person\n"
     "mail: a@h1\n"},
    {"no final line break after the note", "alias a a@h1\nnote a hi",
     "dn: cn=a,mail=a@h1\ncn: a\ngivenName: a\nobjectclass: top\nobjectclass: person\n"
     "mail: a@h1\ndescription: hi\n"},
    {"quoted nicknames in alias and note",
     "alias \"Harry Shetty\" harry@h1\nnote 'Harry Shetty' <phone:5>\n",
     "dn: cn=Harry Shetty,mail=harry@h1\ncn: Harry Shetty\ngivenName: Harry\nsn: Shetty\n"
     "objectclass: top\nobjectclass: person\nmail: harry@h1\n"
     "telephonenumber: 5\n"},
    {"keywords in any case", "ALIAS a a@h1\nNote a hi\n",
     "dn: cn=a,mail=a@h1\ncn: a\ngivenName: a\nobjectclass: top\nobjectclass: person\n"
     "mail: a@h1\ndescription: hi\n"},
    {"a word that only begins with alias", "aliases a a@h1\nalias\n", ""},
    {"a note without an alias", "note bob <phone:1> hello\n", ""},
    {"an unclosed quote ends the nickname at the line end", "alias \"bob b@h1\nalias c c@h1\n",
     "dn: cn=c,mail=c@h1\ncn: c\ngivenName: c\nobjectclass: top\nobjectclass: person\n"
     "mail: c@h1\n"},
    {"an unclosed angle bracket is passed over", "alias a Ann <a@h1\n",
     "dn: cn=Ann,mail=a@h1\ncn: Ann\ngivenName: Ann\nobjectclass: top\nobjectclass: person\n"
     "mail: a@h1\nxzephyranickname: a\n"},
    {"an unclosed quote in the address is passed over", "alias a \"Ann Lee <a@h1>\n",
     "dn: cn=Ann Lee,mail=a@h1\ncn: Ann Lee\ngivenName: Ann\nsn: Lee\n"
     "objectclass: top\nobjectclass: person\nmail: a@h1\nxzephyranickname: a\n"},
    {"values LDIF cannot carry plain are base64",
     "alias j Jos\xC3\xA9 <j@h1>\nnote j text <phone:1>\n",
     "dn:: Y249Sm9zw6ksbWFpbD1qQGgx\ncn:: Sm9zw6k=\ngivenName:: Sm9zw6k=\n"
     "objectclass: top\nobjectclass: person\nmail: j@h1\nxzephyranickname: j\n"
     "description:: dGV4dCA=\ntelephonenumber: 1\n"},
};

TEST_F(NicknameConverterTest, FurtherCases) {
    for (const ConversionCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Ldif(Crlf(c.nicknames)), Crlf(c.ldif));
    }
}

// startQuoted is what the quoted part holds before parsing, the place where the nickname of an
// alias goes in. The last three fields are the expected parts afterwards.
struct AddressCase {
    std::string_view text;
    std::string_view startQuoted;
    std::string_view quoted, name, mail;
};

TEST_F(NicknameConverterTest, ParseAddress) {
    // A comment in parentheses replaces the name and pushes the earlier one into the quoted part:
    // "Ann <a@h1> (Annie)" ends with quoted Ann and name Annie. If no name is found, the starting
    // quoted part moves over to the name, as "nick" does. Of two bracketed addresses the later
    // counts, of two bare ones the first, and text in double quotes is a name even with an @ in
    // it.
    const AddressCase cases[] = {
        {"Bob Smith <bob@h1>", "bob", "bob", "Bob Smith", "bob@h1"},
        {"a@h1 (Ann Lee)", "", "", "Ann Lee", "a@h1"},
        {"Ann <a@h1> (Annie)", "", "Ann", "Annie", "a@h1"},
        {"\"Lee Park\" <lee@h2>", "", "", "Lee Park", "lee@h2"},
        {"bob@h1, \t", "", "", "", "bob@h1"},
        {"<first@h1> <second@h1>", "", "", "", "second@h1"},
        {"x@h1 y@h1", "", "", "", "x@h1"},
        {"\"a@h1\"", "", "", "a@h1", ""},
        {"Ann ( unclosed", "", "", "Ann ( unclosed", ""},
        {"<>", "", "", "", ""},
        {"", "nick", "", "nick", ""},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const addressbook::AddressParts parts =
            addressbook::ParseAddress(c.text, addressbook::AddressParts{c.startQuoted, {}, {}});
        EXPECT_EQ(parts.quoted, c.quoted);
        EXPECT_EQ(parts.name, c.name);
        EXPECT_EQ(parts.mail, c.mail);
    }
}

// Case is ignored and a single closing dot is allowed. The word must match whole, so "mrss" and
// "dr.x" are no titles, nor is an empty word or a lone dot.
TEST_F(NicknameConverterTest, IsTitle) {
    for (const std::string_view title : {"mr", "Mr.", "DR", "ms.", "Mrs", "mrs."}) {
        EXPECT_TRUE(addressbook::IsTitle(title)) << title;
    }
    for (const std::string_view word : {"m", "mr..", "mister", "dr.x", "", ".", "mrss"}) {
        EXPECT_FALSE(addressbook::IsTitle(word)) << word;
    }
}

// A file with long ignored lines, notes after ignored lines, quotes, groups
// and keywords in odd places; every alias and its note fit in 128 bytes.
std::string SweepFixture() {
    std::string text(kWorkedExample);
    // At 300 dashes this ignored line is longer than the smallest buffers of the sweep, so it has
    // to be passed over in parts or in a larger buffer.
    text += "# " + std::string(300, '-') + "\n";
    // Mixes line ends within one file: the lone CR before the CR LF closes the note line and
    // leaves an empty line behind it.
    text += "alias kim2 kim@h1\r\nnote kim2 <fax:1>\r\r\n";
    text += "alias \"Lee Park\" lee@h2\n";
    // One member of each kind: a group, a plain nickname, a quoted nickname, the same two words
    // unquoted, and an address that has no alias.
    text += "alias team2 team, kim2, \"Lee Park\", Lee Park, nobody@h3\n";
    text += "alias jo Jo Ann Lee <jo@h1>\n\nnote jo after a blank line\n";
    text += "alias x\nALIAS y y@h1\nnote y \"quoted\" text\x03more<phone:2>\n";
    text += "note y a second note is ignored\n";
    // The last alias has no line end, so it must be written when the input ends.
    text += "alias z z@h1";
    return text;
}

TEST_F(NicknameConverterTest, EveryBufferSplitGivesTheSameOutput) {
    const std::string fixture = SweepFixture();
    const std::string reference = Ldif(fixture);
    // The sweep compares the converter with itself, so a note lost in every run would go
    // unnoticed. This makes sure that the reference holds the note that follows a blank line.
    ASSERT_NE(reference.find("description: after a blank line"), std::string::npos);
    // Two bytes more than the text, so the last sizes hold the whole file at once.
    const uint32_t largest = static_cast<uint32_t>(fixture.size()) + 2;
    // Growing the buffer by one byte moves the place where the first fill ends through the text
    // byte by byte, so it falls inside keywords, quotes, tags and line ends in turn.
    for (uint32_t size = 128; size <= largest; ++size) {
        ConversionOptions options;
        options.bufferSize = size;
        ASSERT_EQ(Ldif(fixture, options), reference) << "buffer of " << size;
    }
    // Small reads add a second kind of split, since the data arrives in pieces that do not match
    // the buffer size.
    for (size_t chunk = 1; chunk <= 9; ++chunk) {
        for (const uint32_t size : {128u, 131u, 200u, 16384u}) {
            ConversionOptions options;
            options.bufferSize = size;
            options.readChunk = chunk;
            ASSERT_EQ(Ldif(fixture, options), reference) << size << " read " << chunk;
        }
    }
}

// A line that only begins with the keyword is no alias line: when the buffer
// ends after it, reading goes back to the alias before it, which is then
// written with its note, and not lost.
TEST_F(NicknameConverterTest, ALineBeginningWithTheKeywordKeepsThePendingAlias) {
    const std::string fixture = Crlf(
        "# address book\n"
        "alias ann Ann Lee <ann@h1>\n"
        "aliases of the team follow\n"
        "note ann <phone:555-0100>\n");
    const std::string record = Crlf(
        "dn: cn=Ann Lee,mail=ann@h1\ncn: Ann Lee\ngivenName: Ann\nsn: Lee\n"
        "objectclass: top\nobjectclass: person\nmail: ann@h1\nxzephyranickname: ann\n"
        "telephonenumber: 555-0100\n");
    // The default options come first, so a wrong expected record is told apart from a fault that
    // depends on the buffer.
    ASSERT_EQ(Ldif(fixture), record);
    // The bytes from the pending alias to the end of the file, 83 of 99. A buffer of this size
    // still holds the alias together with its note, and for the sizes up to the whole file the
    // first fill ends within the note line, after the line that only looks like an alias.
    const uint32_t fromAlias = static_cast<uint32_t>(fixture.size() - fixture.find("alias"));
    for (uint32_t size = fromAlias; size <= fixture.size(); ++size) {
        for (const size_t chunk : {size_t{0}, size_t{1}, size_t{3}}) {
            ConversionOptions options;
            options.bufferSize = size;
            options.readChunk = chunk;
            EXPECT_EQ(Ldif(fixture, options), record) << "buffer " << size << ", reads " << chunk;
        }
    }
}

// Owns its texts as strings, unlike ConversionCase, because they are put together at run time and
// a view of a temporary would dangle.
struct LongLineCase {
    const char* name;
    std::string nicknames;
    std::string ldif;
};

// A line longer than the buffer is read whole, in a buffer that grows, at
// every size the run may choose; nothing is cut from it.
TEST_F(NicknameConverterTest, LinesLongerThanTheBufferAreReadWhole) {
    const std::string recordA =
        "dn: cn=a,mail=a@h1\ncn: a\ngivenName: a\nobjectclass: top\nobjectclass: person\n"
        "mail: a@h1\n";
    // 3000 bytes do not fit in the 512-byte buffer but do fit in the 4096-byte one, so the same
    // cases run with and without growth.
    const std::string longName(3000, 'n');
    const std::string longNote(3000, 'd');
    // The long nickname appears whole in the DN, cn and given name. In the last case the second
    // note must lose to the long one, which shows that the long note was not dropped.
    const LongLineCase cases[] = {
        {"a long ignored line", "# " + std::string(3000, 'x') + "\nalias a a@h1\n", recordA},
        {"a nickname longer than the buffer", "alias " + longName + " n@h1\nalias a a@h1\n",
         "dn: cn=" + longName + ",mail=n@h1\ncn: " + longName + "\ngivenName: " + longName +
             "\nobjectclass: top\nobjectclass: person\nmail: n@h1\n\n" + recordA},
        {"a note longer than the buffer", "alias a a@h1\nnote a " + longNote + "\nnote a late\n",
         recordA + "description: " + longNote + "\n"},
    };
    for (const uint32_t size : {512u, 4096u}) {
        ConversionOptions options;
        options.bufferSize = size;
        for (const LongLineCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", buffer " + std::to_string(size));
            const testing_support::ConversionResult result =
                testing_support::ConvertNicknames(Crlf(c.nicknames), options);
            EXPECT_TRUE(result.converted);
            EXPECT_EQ(result.ldif, Crlf(c.ldif));
            // An empty list means that no line was given up as too long; the output alone would
            // not show this for the ignored line.
            EXPECT_TRUE(result.skippedLines.empty());
        }
    }
}

// A group of 900 members on one line keeps all of them, and its cut never
// becomes entries of its own.
TEST_F(NicknameConverterTest, ALongGroupLineKeepsEveryMember) {
    std::string members;
    // The members come to 7090 bytes, many times the 512-byte buffer below. The separator after
    // the last one leaves an empty member, which must add nothing to the count.
    for (int i = 0; i < 900; ++i) {
        members += "m" + std::to_string(i) + "@h, ";
    }
    ConversionOptions options;
    options.bufferSize = 512;
    // Larger than the starting buffer, so the buffer and not the read size limits the first read.
    options.readChunk = 700;
    const std::string ldif = Ldif("alias big " + members + "\r\nalias a a@h1\r\n", options);
    EXPECT_EQ(FirstMalformedLdifLine(ldif), std::nullopt);
    size_t memberLines = 0;
    for (size_t at = ldif.find("member: cn="); at != std::string::npos;
         at = ldif.find("member: cn=", at + 1))
        ++memberLines;
    // An exact count catches both a lost member and one cut in two at a buffer end, which would
    // give an extra line.
    EXPECT_EQ(memberLines, 900u);
    EXPECT_NE(ldif.find("member: cn=m899,mail=m899@h\r\n"), std::string::npos);
    EXPECT_NE(ldif.find("dn: cn=a,mail=a@h1\r\n"), std::string::npos);
}

// Past the longest line, the line is skipped, named by its number, and
// nothing is taken from it; what follows is read as usual.
TEST_F(NicknameConverterTest, ALineLongerThanTheLimitIsSkippedAndNamed) {
    // More than twice the limit, so the line cannot fit even in a buffer of double the longest
    // line.
    const uint32_t over = addressbook::NicknameConverter::kLongestLine * 2 + 100;
    std::string group = "alias big ";
    for (int i = 0; group.size() < over; ++i)
        group += "x" + std::to_string(i) + "@h, ";
    const std::string recordA =
        "dn: cn=a,mail=a@h1\ncn: a\ngivenName: a\nobjectclass: top\nobjectclass: person\n"
        "mail: a@h1\n";
    // In both cases the long line is the second of the file. The note begins with a phone tag that
    // would have fitted, and recordA without a phone shows that the line is dropped as a whole.
    // The alias before it is still written, and so is the one after it.
    const LongLineCase cases[] = {
        {"a group line", "# first\r\n" + group + "\r\nalias a a@h1\r\n", recordA},
        {"the note after an alias",
         "alias a a@h1\r\nnote a <phone:1>" + std::string(over, 'd') + "\r\nalias b b@h1\r\n",
         recordA + "\ndn: cn=b,mail=b@h1\ncn: b\ngivenName: b\nobjectclass: top\n"
                   "objectclass: person\nmail: b@h1\n"},
    };
    for (const LongLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        const testing_support::ConversionResult result =
            testing_support::ConvertNicknames(c.nicknames);
        EXPECT_TRUE(result.converted);
        EXPECT_EQ(result.ldif, Crlf(c.ldif));
        // Line numbers start at 1. The number is reported once, however many buffers the skipped
        // line passed through.
        EXPECT_EQ(result.skippedLines, std::vector<uint32_t>{2});
    }
}

// The buffer grows through the allocation gate: without memory for it the
// conversion fails, and says so.
TEST_F(NicknameConverterTest, NoMemoryToGrowFailsTheConversion) {
    ConversionOptions options;
    options.bufferSize = 512;
    // The input and output buffers fit, a first larger input buffer does not.
    testing_support::SetAllocationBudget(512 + 16384 + 1000);
    // The line takes 3012 bytes with its line end, while the budget leaves 1000 after the two
    // starting buffers, so no growth could hold it.
    const testing_support::ConversionResult result =
        testing_support::ConvertNicknames("alias big " + std::string(3000, 'm') + "\r\n", options);
    // The budget outlives the call that used it, so it is lifted before the check and does not
    // reach later tests.
    testing_support::SetAllocationBudget(std::nullopt);
    EXPECT_FALSE(result.converted);
}

// Bytes of every kind, with the syntax the converter looks for mixed in.
std::string BinaryFixture(size_t size) {
    // The NUL needs an explicit length, because a view made from the bare literal would end before
    // it and add nothing to the text.
    const std::string_view pieces[] = {
        "alias ",  "note ", "\r\n", "\n", "\"",       "'",       "<",
        ">",       "(",     ")",    ",",  "@",        "\x03",    "<name:",
        "<phone:", " ",     "\t",   "a",  "alias n ", "note n ", std::string_view("\0", 1),
    };
    std::string text;
    // A fixed seed gives the same bytes in each run, so a failure can be repeated.
    uint32_t state = 12345;
    while (text.size() < size) {
        // The product wraps around at 32 bits, which is defined for unsigned numbers and is part
        // of the generator.
        state = state * 1103515245u + 12345u;
        // Of the 64 values, 21 choose a piece and the rest a raw byte, so about a third of the
        // steps add syntax. The text can run past the requested size by up to seven bytes, as the
        // longest piece has eight.
        const uint32_t pick = (state >> 16) % 64;
        if (pick < std::size(pieces)) {
            text += pieces[pick];
        } else {
            text += static_cast<char>(state >> 8);
        }
    }
    return text;
}

TEST_F(NicknameConverterTest, BinaryInputGivesWellFormedLdif) {
    const std::string fixture = BinaryFixture(200000);
    for (const uint32_t size : {512u, 16384u}) {
        for (const size_t chunk : {size_t{0}, size_t{7}}) {
            SCOPED_TRACE(testing::Message() << size << " read " << chunk);
            ConversionOptions options;
            options.bufferSize = size;
            options.readChunk = chunk;
            const testing_support::ConversionResult result = ConvertNicknames(fixture, options);
            EXPECT_TRUE(result.converted);
            // An empty output would also pass the check for malformed lines, so some record must
            // have been written.
            EXPECT_NE(result.ldif.find("dn"), std::string::npos);
            EXPECT_EQ(FirstMalformedLdifLine(result.ldif), std::nullopt);
        }
    }
}

// Each group names itself, the other group and 1500 members, one by nickname and the other by
// address. Following group members would go round in a circle; leaving them out ends it.
TEST_F(NicknameConverterTest, ThousandsOfMembersAndGroupsNamingEachOther) {
    std::string nicknames;
    std::string byNickname;
    std::string byMail;
    for (int i = 0; i < 1500; ++i) {
        const std::string n = std::to_string(i);
        nicknames += "alias p" + n + " P" + n + " <p" + n + "@h>\n";
        byNickname += "p" + n + ",";
        byMail += "q" + n + "@h,";
    }
    nicknames += "alias g1 g1, g2, " + byNickname + "\n";
    nicknames += "alias g2 g2, g1, " + byMail + "\n";
    const std::string ldif = Ldif(Crlf(nicknames));
    EXPECT_EQ(FirstMalformedLdifLine(ldif), std::nullopt);
    // Moves on by one byte after each find, and returns 0 when the text does not occur.
    const auto count = [&ldif](std::string_view what) {
        size_t n = 0;
        for (size_t at = ldif.find(what); at != std::string::npos; at = ldif.find(what, at + 1)) {
            ++n;
        }
        return n;
    };
    // 1500 persons come from the aliases and 1500 from the addresses that appear only in g2. Each
    // is a member of one group, hence 3000 member lines as well.
    EXPECT_EQ(count("objectclass: person\r\n"), 3000u);
    EXPECT_EQ(count("member: cn="), 3000u);
    // The persons have names beginning with P or q, so a member beginning with g could only be one
    // of the two groups.
    EXPECT_EQ(count("member: cn=g"), 0u);
    EXPECT_NE(ldif.find("member: cn=P1499,mail=p1499@h\r\n"), std::string::npos);
    EXPECT_NE(ldif.find("member: cn=q1499,mail=q1499@h\r\n"), std::string::npos);
}

TEST_F(NicknameConverterTest, AFullDiskFailsTheConversion) {
    const std::string fixture = SweepFixture();
    const std::string reference = Ldif(fixture);
    ConversionOptions options;
    // With 16 bytes the writer goes to the disk often, so the disk can fill early in the
    // conversion and not just at the last flush.
    options.writerSize = 16;
    // Steps of 7 do not line up with the 16-byte buffer, so the disk fills at varying places
    // within it. The room stays below the size of the output, so at least one byte is missing in
    // each run.
    for (size_t room = 0; room < reference.size(); room += 7) {
        SCOPED_TRACE(room);
        // The input file lies on the same in-memory disk and takes its share, so the room left for
        // the output is added to its size.
        options.diskCapacity = fixture.size() + room;
        EXPECT_FALSE(ConvertNicknames(fixture, options).converted);
    }
    // Exactly enough room must succeed, which shows that the failures above came from the missing
    // bytes and not from the limit as such.
    options.diskCapacity = fixture.size() + reference.size();
    const testing_support::ConversionResult whole = ConvertNicknames(fixture, options);
    EXPECT_TRUE(whole.converted);
    EXPECT_EQ(whole.ldif, reference);
}

TEST_F(NicknameConverterTest, BytesDoneCountsEveryFileOfTheRun) {
    testing_support::MemoryFileSystem files;
    testing_support::ScopedFileSystem installed(files);
    const std::string first = Crlf(kWorkedExample);
    const std::string second = "alias a a@h1";
    files.AddFile("C:\\A.TXT", first);
    files.AddFile("C:\\B.TXT", second);
    platform::ByteBlock input = platform::AllocateBlock(512);
    platform::ByteBlock output = platform::AllocateBlock(512);
    core::TextFileWriter writer;
    platform::FileHandle out = platform::kNoFile;
    EXPECT_EQ(core::FileCreate("C:\\OUT.LDI", out), platform::FsResult::ok);
    writer.Init(out, output.data(), 512);
    addressbook::GroupCollector collector;
    // One converter serves both files, since the count under test has to carry over from one
    // Attach to the next.
    addressbook::NicknameConverter converter;
    for (const char* path : {"C:\\A.TXT", "C:\\B.TXT"}) {
        core::OwnedFile in;
        EXPECT_EQ(core::FileOpenRead(path, in.Reset()), platform::FsResult::ok);
        // The converter takes over the open file, while the input block and the writer stay with
        // the test and are used again for the second file. The collector is set after each Attach
        // and before the first step.
        converter.Attach(std::move(in), input.data(), 512, writer);
        converter.SetCollector(collector);
        bool done = false;
        // ReadStep returns false on failure, which ends the loop with done still false, so the
        // check after it tells a failed read from a finished file.
        while (!done && converter.ReadStep(done)) {
        }
        EXPECT_TRUE(done);
    }
    // The second file has no final line end, so its last bytes must be counted without one.
    EXPECT_EQ(converter.BytesDone(), first.size() + second.size());
    core::FileClose(out);
}

}  // namespace

namespace {

// The sample file of an older converter (quoted nicknames, a note three
// aliases after its own, trailing blanks, groups naming groups).
TEST_F(NicknameConverterTest, PeerSampleFile) {
    // The file lies outside the test sources and may be absent, which skips the test. Binary mode
    // keeps its line ends unchanged.
    std::ifstream in(PRIMPORT_SHARED_DIR
                     "/peers-data/mail-addressbook-convert/EudoraSampleFile.txt",
                     std::ios::binary);
    if (!in) {
        GTEST_SKIP() << "the peers' sample nickname file is not there";
    }
    std::stringstream sample;
    sample << in.rdbuf();
    // The aliases jhd2 and jhd3 share one mail address. Both records are written, but the groups
    // name the person of jhd3, the later one. The run of empty lines before list1 comes from the
    // three group aliases, which leave a separating line each, and from the one that opens the
    // group itself.
    EXPECT_EQ(
        Ldif(sample.str()),
        Crlf(
            "dn: cn=Joe Davidson1,mail=jhd@radix.net\ncn: Joe Davidson1\ngivenName: Joe\n"
            "sn: Davidson1\nobjectclass: top\nobjectclass: person\nmail: jhd@radix.net\n"
            "xzephyranickname: jhd1\n\n"
            "dn: cn=Joe Davidson2,mail=jdavidson@interguru.com\ncn: Joe Davidson2\ngivenName: Joe\n"
            "sn: Davidson2\nobjectclass: top\nobjectclass: person\nmail: jdavidson@interguru.com\n"
            "xzephyranickname: jhd2\ndescription: Note for jhd2\n\n"
            "dn: cn=Harry Shetty,mail=harry@wipsys.spl.net\ncn: Harry Shetty\ngivenName: Harry\n"
            "sn: Shetty\nobjectclass: top\nobjectclass: person\nmail: harry@wipsys.spl.net\n\n"
            "dn: cn=Sameer Jones,mail=sameer@pardo.com\ncn: Sameer Jones\ngivenName: Sameer\n"
            "sn: Jones\nobjectclass: top\nobjectclass: person\nmail: sameer@pardo.com\n\n"
            "dn: cn=Mathew King,mail=mjoseph@wipsys.slp.net\ncn: Mathew King\ngivenName: Mathew\n"
            "sn: King\nobjectclass: top\nobjectclass: person\nmail: mjoseph@wipsys.slp.net\n\n"
            "dn: cn=Joe Davidson2a,mail=j.davidson@ieee.org\ncn: Joe Davidson2a\ngivenName: Joe\n"
            "sn: Davidson2a\nobjectclass: top\nobjectclass: person\nmail: j.davidson@ieee.org\n"
            "xzephyranickname: jhd-2\n\n"
            "dn: cn=Joe Davidson3,mail=jdavidson@interguru.com\ncn: Joe Davidson3\ngivenName: Joe\n"
            "sn: Davidson3\nobjectclass: top\nobjectclass: person\nmail: jdavidson@interguru.com\n"
            "xzephyranickname: jhd3\n\n\n\n"
            "\ndn: cn=list1\ncn: list1\nobjectclass: top\nobjectclass: groupOfNames\n"
            "member: cn=Joe Davidson3,mail=jdavidson@interguru.com\n"
            "member: cn=Joe Davidson1,mail=jhd@radix.net\n"
            "\ndn: cn=list2\ncn: list2\nobjectclass: top\nobjectclass: groupOfNames\n"
            "member: cn=Joe Davidson1,mail=jhd@radix.net\n"
            "member: cn=Joe Davidson3,mail=jdavidson@interguru.com\n"
            "\ndn: cn=list3\ncn: list3\nobjectclass: top\nobjectclass: groupOfNames\n"
            "member: cn=Sameer Jones,mail=sameer@pardo.com\n"
            "member: cn=Harry Shetty,mail=harry@wipsys.spl.net\n"
            "member: cn=Mathew King,mail=mjoseph@wipsys.slp.net\n"));
}

}  // namespace
