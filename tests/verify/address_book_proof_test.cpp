/*
 * Checks that an LDIF address book is proven against the Eudora nickname file it came from, in the
 * default and in the modern form. Each test writes both files to its own scratch drive, names them
 * in an item, and first expects ProveAddressBook to prove the good pair. The LDIF at the same path
 * is then overwritten with damaged versions, and the kind of difference found is compared. The
 * proof reads whatever is on the drive at that moment, so every write has to come before the proof
 * it is meant for.
 */
#include "verify/address_book_proof.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_drive.h"

namespace {

using testing_support::TempDrive;
using verify::Difference;
using verify::Verdict;

// Three aliases, but four people and groups in the LDIF: Lee Park is named only inside team and
// still needs an entry for the group's member line to point at. The name and phone tags of bob's
// note become cn and telephonenumber, and the text after them becomes the description.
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

// Changes the first occurrence only. If the text is not found, replace gets npos as its position
// and throws std::out_of_range, so a damage case that no longer matches its LDIF fails loudly
// instead of testing an undamaged file.
std::string Replaced(std::string_view text, std::string_view what, std::string_view by) {
    std::string bytes(text);
    bytes.replace(bytes.find(what), what.size(), by);
    return bytes;
}

// The ldif member is a whole damaged file rather than a patch, so no case builds on the one before
// it.
struct DiffersCase {
    const char* name;
    std::string ldif;
    Difference difference;
};

// Each LDIF in turn as the item's target: its proof finds the difference.
template <size_t N>
void ExpectEachDiffers(const TempDrive& drive, const verify::AddressBookItem& item,
                       const DiffersCase (&cases)[N]) {
    // The path written here has to be the one the item names as its target, otherwise every round
    // would prove the same old file. The last case's LDIF stays on the drive afterwards.
    for (const DiffersCase& c : cases) {
        SCOPED_TRACE(c.name);
        drive.Write("BOOKS/N.LDI", c.ldif);
        const verify::ProofResult result = verify::ProveAddressBook(item);
        EXPECT_EQ(result.verdict, Verdict::differs);
        EXPECT_EQ(result.difference, c.difference);
    }
}

TEST(AddressBookProofTest, EveryAliasHasItsEntry) {
    TempDrive drive;
    drive.Write("EUDORA/NNDBASE.TXT", kNicknames);
    const verify::AddressBookItem item{
        {drive.Dos("EUDORA/NNDBASE.TXT")}, drive.Dos("BOOKS/N.LDI"), core::TargetAction::created};
    drive.Write("BOOKS/N.LDI", kLdif);
    const verify::ProofResult proven = verify::ProveAddressBook(item);
    EXPECT_EQ(proven.verdict, Verdict::proven);
    // bob, kim and team count. Lee Park has an entry but no alias of its own, so it does not.
    EXPECT_EQ(proven.proven, 3u);
    // Removing kim's entry also leaves team's member line for kim without a target, yet
    // missingEntry is the difference expected. The fold in the description eats one of the two
    // spaces before "fair", so changing that line changes the joined value "Met at the fair". The
    // group is renamed in both its dn and its cn, so neither still says team.
    const DiffersCase cases[] = {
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
    ExpectEachDiffers(drive, item, cases);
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
    // Both physical lines of the folded description go. Leaving the second would make it a
    // continuation of the attribute before it.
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
    // The length only has to exceed any block the note is read through. One repeated letter means
    // that a wrong length is the only way two such notes can differ.
    const std::string note(200000, 'n');
    drive.Write("EUDORA/NNDBASE.TXT", "alias kim kim@h1\r\nnote kim " + note + "\r\n");
    const verify::AddressBookItem item{
        {drive.Dos("EUDORA/NNDBASE.TXT")}, drive.Dos("BOOKS/N.LDI"), core::TargetAction::created};
    const std::string entry =
        "dn: cn=kim,mail=kim@h1\r\ncn: kim\r\nobjectclass: person\r\nmail: kim@h1\r\n";
    drive.Write("BOOKS/N.LDI", entry + "description: " + note + "\r\n");
    EXPECT_EQ(verify::ProveAddressBook(item).verdict, Verdict::proven);
    // One letter shorter, 199999 instead of 200000, with every remaining letter the same. A proof
    // that compared just the start of the note would miss it.
    drive.Write("BOOKS/N.LDI", entry + "description: " + note.substr(1) + "\r\n");
    EXPECT_EQ(verify::ProveAddressBook(item).difference, Difference::entryValue);
}

}  // namespace

namespace {

// The modern form: the note's fields as attributes, an alias merged into
// the entry of its DN, a group without a member found left out.
constexpr std::string_view kModernNicknames =
    "alias ann Ann Lee <ann@h1>\r\n"
    "note ann <title:Boss><address:1 Main St\x03"
    "Apt $2><phone2:555 0200><otheremail:a2@h1><primary:home> Friend\r\n"
    "alias lee Ann Lee <ANN@h1>\r\nnote lee <company:ACME>\r\n"
    "alias none nobody\r\nalias ghosts nobody, nothing\r\nalias team ann, bob@h2\r\n";
// ann and lee share a name and an address that differs only in case, so they become one entry with
// both nicknames and lee's company as o. The \x03 in the address turns into "$", the line
// separator of a postal address, so the real "$" of "Apt $2" has to be written as \24, giving
// \242. The tag primary stays in the description, and bob@h2 gets an entry because team names it.
constexpr std::string_view kModernLdif =
    "dn: cn=Ann Lee+mail=ann@h1\r\ncn: Ann Lee\r\nsn: Lee\r\nobjectclass: person\r\n"
    "objectclass: inetOrgPerson\r\nmail: ann@h1\r\nmail: a2@h1\r\nxzephyranickname: ann\r\n"
    "xzephyranickname: lee\r\ndescription: <primary:home> Friend\r\ntitle: Boss\r\n"
    "homePostalAddress: 1 Main St$Apt \\242\r\nstreet:: MSBNYWluIFN0CkFwdCAkMg==\r\n"
    "telephoneNumber: 555-0200\r\no: ACME\r\n\r\n"
    "dn: cn=bob+mail=bob@h2\r\ncn: bob\r\nsn: bob\r\nobjectclass: person\r\nmail: bob@h2\r\n\r\n"
    "dn: cn=team\r\ncn: team\r\nobjectclass: groupOfNames\r\n"
    "member: cn=Ann Lee+mail=ann@h1\r\nmember: cn=bob+mail=bob@h2\r\n";

TEST(AddressBookProofTest, TheModernFormIsProvenFieldByField) {
    TempDrive drive;
    drive.Write("EUDORA/NNDBASE.TXT", kModernNicknames);
    // Not const, because the last step switches the form. The fourth value is modernForm.
    verify::AddressBookItem item{{drive.Dos("EUDORA/NNDBASE.TXT")},
                                 drive.Dos("BOOKS/N.LDI"),
                                 core::TargetAction::created,
                                 true};
    drive.Write("BOOKS/N.LDI", kModernLdif);
    const verify::ProofResult proven = verify::ProveAddressBook(item);
    EXPECT_EQ(proven.verdict, Verdict::proven) << proven.expected << " / " << proven.found;
    // One for the entry that ann and lee share and one for team. The entry for bob@h2 comes from a
    // member only, and none and ghosts have no entry at all.
    EXPECT_EQ(proven.proven, 2u);
    // Losing the nickname lee is a missingEntry although the merged entry is still there, while
    // losing lee's company from that entry is an entryValue.
    const DiffersCase cases[] = {
        {"field changed", Replaced(kModernLdif, "title: Boss", "title: Bass"),
         Difference::entryValue},
        {"postal line lost", Replaced(kModernLdif, "$Apt \\242", ""), Difference::entryValue},
        {"other mail lost", Replaced(kModernLdif, "mail: a2@h1\r\n", ""), Difference::entryValue},
        {"merged alias's field lost", Replaced(kModernLdif, "o: ACME\r\n", ""),
         Difference::entryValue},
        {"merged alias's nickname lost", Replaced(kModernLdif, "xzephyranickname: lee\r\n", ""),
         Difference::missingEntry},
        {"description keeps a tag", Replaced(kModernLdif, "<primary:home> Friend", "Friend"),
         Difference::entryValue},
        {"member unresolved", Replaced(kModernLdif, "member: cn=bob+", "member: cn=rob+"),
         Difference::unresolvedMember},
    };
    ExpectEachDiffers(drive, item, cases);
    // The default form's proof does not take the modern one.
    drive.Write("BOOKS/N.LDI", kModernLdif);
    // The good LDIF had to be written back first, since the last damaged case was still on the
    // drive and would have given differs by itself. Now the form is the only thing left to cause
    // the verdict.
    item.modernForm = false;
    EXPECT_EQ(verify::ProveAddressBook(item).verdict, Verdict::differs);
}

}  // namespace
