#include "verify/address_book_proof.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_drive.h"

namespace {

using testing_support::TempDrive;
using verify::Difference;
using verify::Verdict;

constexpr std::string_view kNicknames =
    "alias bob Bob Smith <bob@h1>\r\nnote bob <name:Robert Smith><phone:555-0100>Met at the "
    "fair\r\n"
    "alias kim kim@h1\r\nalias team bob, kim, \"Lee Park\" <lee@h2>\r\n";
// Values in base64 and a folded line read as the plain ones.
constexpr std::string_view kLdif =
    "dn: cn=Robert Smith,mail=bob@h1\r\ncn: Robert Smith\r\nobjectclass: person\r\n"
    "mail: bob@h1\r\nxzephyranickname: bob\r\ndescription: Met at the\r\n  fair\r\n"
    "telephonenumber: 555-0100\r\n\r\n"
    "dn: cn=kim,mail=kim@h1\r\ncn:: a2lt\r\nobjectclass: person\r\nmail: kim@h1\r\n\r\n"
    "dn: cn=Lee Park,mail=lee@h2\r\ncn: Lee Park\r\nobjectclass: person\r\nmail: lee@h2\r\n\r\n"
    "dn: cn=team\r\ncn: team\r\nobjectclass: groupOfNames\r\n"
    "member: cn=Robert Smith,mail=bob@h1\r\nmember: cn=kim,mail=kim@h1\r\n"
    "member: cn=Lee Park,mail=lee@h2\r\n";

std::string Replaced(std::string_view text, std::string_view what, std::string_view by) {
    std::string bytes(text);
    bytes.replace(bytes.find(what), what.size(), by);
    return bytes;
}

TEST(AddressBookProofTest, EveryAliasHasItsEntry) {
    TempDrive drive;
    drive.Write("EUDORA/NNDBASE.TXT", kNicknames);
    const verify::AddressBookItem item{
        {drive.Dos("EUDORA/NNDBASE.TXT")}, drive.Dos("BOOKS/N.LDI"), core::TargetAction::created};
    drive.Write("BOOKS/N.LDI", kLdif);
    const verify::ProofResult proven = verify::ProveAddressBook(item);
    EXPECT_EQ(proven.verdict, Verdict::proven);
    EXPECT_EQ(proven.proven, 3u);
    struct Case {
        const char* name;
        std::string ldif;
        Difference difference;
    };
    const Case cases[] = {
        {"entry missing",
         Replaced(
             kLdif,
             "dn: cn=kim,mail=kim@h1\r\ncn:: a2lt\r\nobjectclass: person\r\nmail: kim@h1\r\n\r\n",
             ""),
         Difference::missingEntry},
        {"mail changed", Replaced(kLdif, "mail: bob@h1", "mail: bob@h9"), Difference::entryValue},
        {"note changed", Replaced(kLdif, "  fair", "  fare"), Difference::entryValue},
        {"group missing", Replaced(kLdif, "dn: cn=team\r\ncn: team", "dn: cn=tea\r\ncn: tea"),
         Difference::missingEntry},
        {"member unresolved",
         Replaced(kLdif, "member: cn=kim,mail=kim@h1", "member: cn=kym,mail=kim@h1"),
         Difference::unresolvedMember},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drive.Write("BOOKS/N.LDI", c.ldif);
        const verify::ProofResult result = verify::ProveAddressBook(item);
        EXPECT_EQ(result.verdict, Verdict::differs);
        EXPECT_EQ(result.difference, c.difference);
    }
}

// A note stands anywhere in its file, and the entry must carry it.
TEST(AddressBookProofTest, ANoteAwayFromItsAliasIsProvenToo) {
    TempDrive drive;
    drive.Write("EUDORA/NNDBASE.TXT",
                "alias bob Bob Smith <bob@h1>\r\nalias kim kim@h1\r\n"
                "note bob <name:Robert Smith><phone:555-0100>Met at the fair\r\n"
                "alias team bob, kim, \"Lee Park\" <lee@h2>\r\n");
    const verify::AddressBookItem item{
        {drive.Dos("EUDORA/NNDBASE.TXT")}, drive.Dos("BOOKS/N.LDI"), core::TargetAction::created};
    drive.Write("BOOKS/N.LDI", kLdif);
    EXPECT_EQ(verify::ProveAddressBook(item).verdict, Verdict::proven);
    drive.Write("BOOKS/N.LDI", Replaced(kLdif, "description: Met at the\r\n  fair\r\n", ""));
    const verify::ProofResult result = verify::ProveAddressBook(item);
    EXPECT_EQ(result.verdict, Verdict::differs);
    EXPECT_EQ(result.difference, Difference::entryValue);
}

}  // namespace

namespace {

// A note far longer than a read buffer is read whole, as the converter does.
TEST(AddressBookProofTest, LongNoteLinesAreReadWhole) {
    TempDrive drive;
    const std::string note(200000, 'n');
    drive.Write("EUDORA/NNDBASE.TXT", "alias kim kim@h1\r\nnote kim " + note + "\r\n");
    const verify::AddressBookItem item{
        {drive.Dos("EUDORA/NNDBASE.TXT")}, drive.Dos("BOOKS/N.LDI"), core::TargetAction::created};
    const std::string entry =
        "dn: cn=kim,mail=kim@h1\r\ncn: kim\r\nobjectclass: person\r\nmail: kim@h1\r\n";
    drive.Write("BOOKS/N.LDI", entry + "description: " + note + "\r\n");
    EXPECT_EQ(verify::ProveAddressBook(item).verdict, Verdict::proven);
    drive.Write("BOOKS/N.LDI", entry + "description: " + note.substr(1) + "\r\n");
    EXPECT_EQ(verify::ProveAddressBook(item).difference, Difference::entryValue);
}

}  // namespace
