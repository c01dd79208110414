// The modern address-book form: the fields of a later Eudora's notes as
// standard LDAP attributes, read back by python-ldap, and every entry loaded
// by OpenLDAP's slapadd with the stock schemas and the shipped one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "addressbook/address_book_run.h"
#include "addressbook/address_book_task.h"
#include "addressbook/ldap_entry.h"
#include "addressbook/modern_entries.h"
#include "addressbook/note_fields.h"
#include "core/progress_task.h"
#include "core/text_ids.h"
#include "tests/addressbook/address_book_testing.h"
#include "tests/support/temp_drive.h"

namespace {

using testing_support::Record;

constexpr char kSchema[] = PRIMPORT_SOURCE_DIR "/resources/ldap/postrider-import.schema";
// The exit status by which the slapadd check says that it cannot run here. The tests turn it into
// a skip, not a failure.
constexpr int kCheckerMissing = 2;

// The values of one attribute of an entry, in order.
std::vector<std::string> ValuesOf(const addressbook::LdapEntry& entry, std::string_view attribute) {
    std::vector<std::string> found;
    // Names are compared byte for byte, so the case must match what the entry holds. Repeated
    // values are kept, and an absent attribute gives an empty list.
    for (const auto& [name, value] : entry.values) {
        if (name == attribute)
            found.push_back(value);
    }
    return found;
}

// A fixture of every tag, a second alias of the first's DN, a group of
// which no member resolves and a group given twice.
constexpr std::string_view kEveryTag =
    "alias ann \"Ann Lee\" <ann@example.com>\r\n"
    "note ann <first:Annie><LAST:Lee-Smith><title:Boss><company:ACME $ Co>"
    "<address:1 Main St\x03 Apt 2 ><city:Springfield><state:IL><zip:62701><country:USA>"
    "<phone:555-0100><fax:555-0101><mobile:555-0102><web:http://ann.example/>"
    "<address2:2 Work Rd\x03"
    "Floor $3 \\ back><city2:Shelbyville><state2:IL><zip2:62565><country2:USA>"
    "<phone2:555-0200><fax2:555-0201><mobile2:555-0202><web2:http://work.example/>"
    "<otheremail:ann2@example.com\x03"
    "ann3@example.com><otherphone:555-0300\x03"
    "555 0200><primary:home> Met in M\xFC"
    "nchen\x03<otherweb:http://x.example/>\r\n"
    "alias lee Ann Lee <ANN@example.com>\r\n"
    "alias solo Solo <solo@example.com>\r\n"
    "alias bob bob@example.com\r\n"
    "note bob <name:Robert Roe><name:Bob>\r\n"
    "alias ghosts nobody, nothing\r\n"
    "alias team ann, solo, carol@example.com\r\n"
    "alias team solo, dave@example.com\r\n";

// The caller passes the finished DN and, in names, the cn itself. The five object classes go
// between the names and the rest, which is where the converter writes them.
Record Person(std::string dn, std::vector<std::pair<std::string, std::string>> names,
              std::vector<std::pair<std::string, std::string>> rest) {
    Record record{std::move(dn), std::move(names)};
    for (const char* objectClass :
         {"top", "person", "organizationalPerson", "inetOrgPerson", "xzephyraAbPerson"})
        record.attributes.push_back({"objectclass", objectClass});
    record.attributes.insert(record.attributes.end(), rest.begin(), rest.end());
    return record;
}

// The alias lee has the DN of ann apart from case, so it joins that entry and adds a second
// nickname, given name and surname: Annie and Lee-Smith come from the note, Ann and Lee from the
// words of the merged name. The other phone "555 0200" equals the work phone "555-0200" and is not
// repeated. In the description the byte FC becomes C3 BC, UTF-8, and the \x03 line break a blank.
const std::vector<Record>& EveryTagRecords() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The two team lines make one group at the place of the first, with solo listed once
    // and dave added; dave's own entry therefore follows the group that names him. The group
    // ghosts has no resolved member and no record. In the work address "$3" becomes "\243", which
    // is the escape \24 followed by the digit 3.
    static const std::vector<Record> records = {
        Person(
            "cn=Ann Lee+mail=ann@example.com",
            {{"cn", "Ann Lee"},
             {"givenName", "Annie"},
             {"givenName", "Ann"},
             {"sn", "Lee-Smith"},
             {"sn", "Lee"}},
            {{"mail", "ann@example.com"},
             {"mail", "ann2@example.com"},
             {"mail", "ann3@example.com"},
             {"xzephyranickname", "ann"},
             {"xzephyranickname", "lee"},
             {"description", "<primary:home> Met in M\xC3\xBCnchen <otherweb:http://x.example/>"},
             {"title", "Boss"},
             {"o", "ACME $ Co"},
             {"homePostalAddress", "1 Main St$Apt 2$Springfield$IL$62701$USA"},
             {"street", "1 Main St\nApt 2"},
             {"l", "Springfield"},
             {"st", "IL"},
             {"postalCode", "62701"},
             {"homePhone", "555-0100"},
             {"telephoneNumber", "555-0200"},
             {"telephoneNumber", "555-0300"},
             {"facsimileTelephoneNumber", "555-0101"},
             {"facsimileTelephoneNumber", "555-0201"},
             {"mobile", "555-0102"},
             {"mobile", "555-0202"},
             {"labeledURI", "http://ann.example/"},
             {"labeledURI", "http://work.example/"},
             {"postalAddress", "2 Work Rd$Floor \\243 \\5C back$Shelbyville$IL$62565$USA"}}),
        Person("cn=Solo+mail=solo@example.com",
               {{"cn", "Solo"}, {"givenName", "Solo"}, {"sn", "Solo"}},
               {{"mail", "solo@example.com"}, {"xzephyranickname", "solo"}}),
        Person("cn=Robert Roe+mail=bob@example.com",
               {{"cn", "Robert Roe"}, {"givenName", "Robert"}, {"sn", "Roe"}},
               {{"mail", "bob@example.com"}, {"xzephyranickname", "bob"}}),
        Person("cn=carol+mail=carol@example.com",
               {{"cn", "carol"}, {"givenName", "carol"}, {"sn", "carol"}},
               {{"mail", "carol@example.com"}}),
        {"cn=team",
         {{"cn", "team"},
          {"objectclass", "top"},
          {"objectclass", "groupOfNames"},
          {"member", "cn=Ann Lee+mail=ann@example.com"},
          {"member", "cn=Solo+mail=solo@example.com"},
          {"member", "cn=carol+mail=carol@example.com"},
          {"member", "cn=dave+mail=dave@example.com"}}},
        Person("cn=dave+mail=dave@example.com",
               {{"cn", "dave"}, {"givenName", "dave"}, {"sn", "dave"}},
               {{"mail", "dave@example.com"}}),
    };
    return records;
}

// Each test writes its nickname files to the drive, calls Convert, and then looks at outcome and
// OUT/all.ldi. Check and LoadIntoDirectory read that output file, so they have to come after a
// successful Convert, and they need a non-empty python.
class ModernAddressBookTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::LoadProgramResources();
        // A missing Python is not an error here, because the merge test compares bytes itself and
        // runs without it. Tests that call a script look at this string first and skip.
        python = testing_support::PythonWith("ldif");
    }

    // Converts the nickname files (relative to the drive) into OUT/all.ldi.
    bool Convert(const std::vector<std::string>& inputs) {
        addressbook::AddressBookRequest request;
        for (const std::string& input : inputs)
            request.nicknameFiles.push_back(drive.Dos(input));
        request.destination = drive.Dos("OUT/all.ldi");
        request.collision = core::CollisionAnswer::replace;
        // Selects the form with "+" between cn and mail in the DN and the wider set of object
        // classes; the other conversion tests leave it unset.
        request.modern = true;
        const std::unique_ptr<addressbook::AddressBookTask> task =
            addressbook::StartAddressBookConversion(request);
        const bool ok = core::RunToEnd(*task, core::TextId::kConvertingAddressBooks, nullptr);
        // The task is local and ends with this function, so its outcome is taken into the fixture
        // first, whether or not the run succeeded.
        outcome = task->TakeOutcome();
        return ok;
    }

    // Runs a check script of the tests on the output; its exit status.
    int Check(std::string_view script, const std::string& arguments) {
        // The caller quotes the arguments itself, as only it knows where one ends. The report is
        // overwritten by each run, so it has to be read before the next check.
        const std::string command = python + " '" PRIMPORT_SOURCE_DIR "/tests/addressbook/" +
                                    std::string(script) + "' " + arguments + " >'" +
                                    drive.Host("report.txt") + "' 2>&1";
        const int status = std::system(command.c_str());
        // The value from std::system is a wait status, not the exit code: on Linux a script that
        // exits with 2 gives 512, which would not match kCheckerMissing. A script ended by a
        // signal gives -1, which is neither success nor a skip.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int LoadIntoDirectory() {
        return Check("check_slapadd.py",
                     std::string("'") + kSchema + "' '" + drive.Host("OUT/all.ldi") + "'");
    }

    testing_support::TempDrive drive;
    // The command that starts Python with the ldif module, empty when there is none.
    std::string python;
    // Replaced by each Convert; before the first one it holds no result.
    addressbook::AddressBookOutcome outcome;
};

TEST_F(ModernAddressBookTest, EveryTagReadsBackAndLoadsIntoADirectory) {
    if (python.empty())
        GTEST_SKIP() << "python3 with python-ldap (Debian package python3-ldap) is not installed";
    drive.Write("EUDORA/nndbase.txt", kEveryTag);
    ASSERT_TRUE(Convert({"EUDORA/nndbase.txt"}));
    ASSERT_EQ(outcome.addressBooks.size(), 1u);
    // The six entries are ann, solo, bob, carol, team and dave. The group without members is
    // ghosts, and the two merges are lee into ann and the second team line into the first.
    EXPECT_EQ(outcome.addressBooks[0].entries, 6u);
    EXPECT_EQ(outcome.addressBooks[0].groupsWithoutMembers, 1u);
    EXPECT_EQ(outcome.addressBooks[0].mergedEntries, 2u);
    EXPECT_EQ(testing_support::FirstMalformedLdifLine(drive.Read("OUT/all.ldi")), std::nullopt);

    drive.Write("expected.json", testing_support::Json(EveryTagRecords()));
    EXPECT_EQ(Check("check_ldif.py",
                    "'" + drive.Host("OUT/all.ldi") + "' '" + drive.Host("expected.json") + "'"),
              0)
        << drive.Read("report.txt");
    // This step comes last, so that a machine without the directory tools has already compared the
    // parsed records before the test is skipped.
    const int loaded = LoadIntoDirectory();
    if (loaded == kCheckerMissing)
        GTEST_SKIP() << drive.Read("report.txt");
    EXPECT_EQ(loaded, 0) << drive.Read("report.txt");
}

// The real sample: with the stock schemas only its groups load in the
// default form; here every person and group entry does.
TEST_F(ModernAddressBookTest, TheRealSampleLoadsWhole) {
    // Opened in binary mode so that the line ends reach the converter as they are in the file.
    std::ifstream in(PRIMPORT_SHARED_DIR
                     "/peers-data/mail-addressbook-convert/EudoraSampleFile.txt",
                     std::ios::binary);
    if (!in)
        GTEST_SKIP() << "the peers' sample nickname file is not there";
    if (python.empty())
        GTEST_SKIP() << "python3 with python-ldap (Debian package python3-ldap) is not installed";
    std::stringstream sample;
    sample << in.rdbuf();
    drive.Write("EUDORA/nndbase.txt", sample.str());
    ASSERT_TRUE(Convert({"EUDORA/nndbase.txt"}));
    // Seven persons and three groups. Two of the persons share a mail address but differ in name,
    // so their DNs differ and they are not merged.
    EXPECT_EQ(outcome.addressBooks[0].entries, 10u);
    const int loaded = LoadIntoDirectory();
    if (loaded == kCheckerMissing)
        GTEST_SKIP() << drive.Read("report.txt");
    EXPECT_EQ(loaded, 0) << drive.Read("report.txt");
}

// Two files into one output: an entry of the second file with the first's
// DN joins it, and the groups of both come last.
TEST_F(ModernAddressBookTest, EntriesOfOneDnAcrossFilesAreMerged) {
    // The group g names b, which is defined only in the second file, so members can be resolved
    // only after both files are read. Both members lead to one DN, hence the single member line.
    drive.Write("EUDORA/nndbase.txt", "alias a Ann <a@h>\r\nalias g a, b\r\n");
    drive.Write("EUDORA/Nickname/More.txt", "alias b Ann <A@h>\r\nnote b <title:Chief>\r\n");
    ASSERT_TRUE(Convert({"EUDORA/nndbase.txt", "EUDORA/Nickname/More.txt"}));
    EXPECT_EQ(outcome.addressBooks[0].entries, 2u);
    EXPECT_EQ(outcome.addressBooks[0].mergedEntries, 1u);
    // The merged entry keeps the first spelling, a@h, and takes from the second file the nickname
    // b and the title.
    EXPECT_EQ(drive.Read("OUT/all.ldi"),
              testing_support::Crlf(
                  "dn: cn=Ann+mail=a@h\ncn: Ann\ngivenName: Ann\nsn: Ann\nobjectclass: top\n"
                  "objectclass: person\nobjectclass: organizationalPerson\n"
                  "objectclass: inetOrgPerson\nobjectclass: xzephyraAbPerson\nmail: a@h\n"
                  "xzephyranickname: a\nxzephyranickname: b\ntitle: Chief\n\n"
                  "dn: cn=g\ncn: g\nobjectclass: top\nobjectclass: groupOfNames\n"
                  "member: cn=Ann+mail=a@h\n"));
}

// The byte \x03 is the line break inside a note. Within a tag it cuts the value into lines: " 1 ",
// "" and " 2" become "1" and "2", trimmed and without the empty one. In the remaining text it
// becomes a blank, so "  text\x03more" after a tag gives "text more", with the blanks next to the
// tag dropped.
TEST(NoteFieldsTest, TagsAreReadAsEudoraWritesThem) {
    struct Case {
        const char* name;
        std::string_view note;
        addressbook::NoteField field;
        std::vector<std::string> lines;
        std::string description;
    };
    using addressbook::NoteField;
    const Case cases[] = {
        {"any case", "<TiTle:Boss>", NoteField::title, {"Boss"}, ""},
        {"unclosed runs to the end", "x <city:Paris rest", NoteField::city, {"Paris rest"}, "x "},
        {"a tag with nothing after it is text", "<zip:", NoteField::zip, {}, "<zip:"},
        {"unknown tags stay text",
         "<primary:work><otherweb:u>",
         NoteField::web,
         {},
         "<primary:work><otherweb:u>"},
        {"lines cut and trimmed",
         "<otherphone: 1 \x03\x03 2>",
         NoteField::otherPhone,
         {"1", "2"},
         ""},
        {"blanks after a tag are its own",
         "<fax:9>  text\x03more",
         NoteField::fax,
         {"9"},
         "text more"},
        {"address2 is not address", "<address2:Work>", NoteField::address, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const addressbook::NoteFields fields =
            addressbook::ReadNoteFields(c.note, platform::CodePage::windows1252);
        // In the address2 case the list is empty although the tag was recognised: the empty
        // description shows that it was taken out of the text and went to another field.
        EXPECT_EQ(fields.Lines(c.field), c.lines);
        EXPECT_EQ(fields.description, c.description);
    }
}

TEST(NoteFieldsTest, TheFirstClosedNameIsTheName) {
    using addressbook::ReadNoteFields;
    // Two name tags, with and without a usable first one. A closed tag with text gives the trimmed
    // name and drops the second tag. In the other note the first holds just a blank and the second
    // has no closing bracket, so neither is the name and both go to otherNames, the blank
    // untrimmed.
    constexpr platform::CodePage kCp = platform::CodePage::windows1252;
    EXPECT_EQ(ReadNoteFields("<name: Ann Lee ><name:Other>", kCp).name, "Ann Lee");
    EXPECT_TRUE(ReadNoteFields("<name: Ann Lee ><name:Other>", kCp).otherNames.empty());
    // Without a name, every name tag is kept.
    EXPECT_EQ(ReadNoteFields("<name: ><name:Other", kCp).otherNames,
              (std::vector<std::string>{" ", "Other"}));
    EXPECT_EQ(ReadNoteFields("<name: ><name:Other", kCp).name, "");
}

// What counts as the same value depends on the attribute. Names and mail ignore case, names also
// runs of blanks, and phone numbers ignore blanks and hyphens, so "555-0100" equals "555 01 00".
// Web addresses keep their case, and a hyphen counts in a description.
TEST(LdapEntryTest, ValuesADirectoryTakesForOneAreAddedOnce) {
    struct Case {
        const char* attribute;
        const char* first;
        const char* second;
        bool same;
    };
    const Case cases[] = {
        {"cn", "Ann  Lee", "ann lee", true},
        {"mail", "A@h", "a@h", true},
        {"telephoneNumber", "555-0100", "555 01 00", true},
        {"homePhone", "555-0100", "555-0101", false},
        {"labeledURI", "http://A/", "http://a/", false},
        {"description", "a-b", "a b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        addressbook::LdapEntry entry;
        entry.Add(c.attribute, c.first);
        entry.Add(c.attribute, c.second);
        // An empty value is not added, otherwise the sizes below would be 2 and 3.
        entry.Add(c.attribute, "");
        EXPECT_EQ(entry.values.size(), c.same ? 1u : 2u);
    }
    // The key folds case in both attribute names and values and reduces runs of blanks, so two
    // spellings of one DN give one key.
    EXPECT_EQ(addressbook::DnKey("cn=Ann  Lee+mail=A@h"),
              addressbook::DnKey("CN=ann Lee+MAIL=a@h"));
}

TEST(ModernEntriesTest, PostalAddressesEscapeTheirSeparators) {
    const std::vector<std::string> street = {"1 $ St", "C:\\x"};
    const std::vector<std::string> none;
    const std::vector<std::string> town = {"Town"};
    // Lines are joined with "$", so a "$" inside a line is written \24 and a backslash \5C. A part
    // without lines adds no separator of its own, which is why nothing doubles between the street
    // and the town.
    EXPECT_EQ(addressbook::PostalAddress({&street, &none, &town}), "1 \\24 St$C:\\5Cx$Town");
    EXPECT_EQ(addressbook::PostalAddress({&none}), "");
}

// The name words stand in for a missing first or last name, the name itself
// for a missing surname.
TEST(ModernEntriesTest, NamesComeFromTheNoteBeforeTheName) {
    // The parts are the nickname, the name and the mail. The empty nickname is why no nickname
    // attribute is expected. The title "Dr." is passed over, which leaves Ann and Lee as the name
    // words.
    const addressbook::AddressParts parts{"", "Dr. Ann Lee", "a@h"};
    const addressbook::LdapEntry plain = addressbook::ModernPerson(parts, nullptr);
    EXPECT_EQ(ValuesOf(plain, "givenName"), std::vector<std::string>{"Ann"});
    EXPECT_EQ(ValuesOf(plain, "sn"), std::vector<std::string>{"Lee"});
    EXPECT_TRUE(ValuesOf(plain, "xzephyranickname").empty());
    const addressbook::NoteFields note =
        addressbook::ReadNoteFields("<last:Roe>", platform::CodePage::windows1252);
    // The note gives just a last name, so Roe replaces Lee instead of standing beside it, while
    // the given name still comes from the name words.
    const addressbook::LdapEntry named = addressbook::ModernPerson(parts, &note);
    EXPECT_EQ(ValuesOf(named, "givenName"), std::vector<std::string>{"Ann"});
    EXPECT_EQ(ValuesOf(named, "sn"), std::vector<std::string>{"Roe"});
    // With one word there is no second one for the surname, so the whole name is used and sn is
    // still present.
    const addressbook::LdapEntry single = addressbook::ModernPerson({"", "Cher", "c@h"}, nullptr);
    EXPECT_EQ(ValuesOf(single, "sn"), std::vector<std::string>{"Cher"});
    EXPECT_EQ(single.dn, "cn=Cher+mail=c@h");
}

}  // namespace
