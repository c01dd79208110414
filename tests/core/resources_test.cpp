/*
 * Compares the program's compiled-in resources with copies of their contents kept here, then feeds
 * the loaders small bundles built for one case at a time. The first half checks both the raw bytes
 * and the slots that core::LoadProgramTexts filled from them. The second half swaps in a
 * TestBundle, frees the loaded texts where a reload is wanted, and loads again. The installed
 * bundle and the loaded texts outlive a single test, so the fixture puts both back around each
 * one. Freeing has to come before loading, since a load with texts present changes nothing.
 */
#include "core/resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/text_ids.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"

namespace {

namespace TextId = core::TextId;
namespace ResourceType = core::ResourceType;
namespace StringListId = core::StringListId;
namespace CustomTextId = core::CustomTextId;
namespace LayoutId = core::LayoutId;
using Bytes = std::vector<uint8_t>;

// bytes is what the program holds, in its own encoding, so the comparisons need no conversion.
// Texts outside ASCII are spelled as byte escapes for that reason.
struct Text {
    uint16_t id;
    std::string bytes;
};

// The string table, byte for byte.
const Text kStringTable[] = {
    {TextId::kInvalidInstallDirectory,
     "The selected directory for Quillpost is not valid.  Please select a valid directory in which "
     "Quillpost is installed."},
    {TextId::kInvalidProfile,
     "The selected user is not a properly configured user for Quillpost.  Please select a "
     "different user or cancel the import and run the Lumivard Quillpost User Profile Manager to "
     "examine and update valid user profiles.."},
    {TextId::kNoEudoraMailboxes,
     "The select Eudora directory does not contain any valid Eudora mailboxes.  Please select the "
     "directory which contains your Eudora mailboxes."},
    {TextId::kUnableToCreateDirectory, "Unable to create directory: %1"},
    {TextId::kNoMemoryForMailboxes, "Not enough memory to import mailboxes."},
    {TextId::kUnableToOpenFile, "Unable to open file: %1"},
    {TextId::kUnableToCreateFile, "Unable to create file: %1"},
    {TextId::kNoEudoraSettings, "Unable to find any Eudora settings."},
    {TextId::kMailboxesImportedInto,
     "Imported Eudora mailboxes and folders can be found in the Postrider mail folder named, "
     "\"%1\"."},
    {TextId::kAttachmentsCopiedTo, "Copied attachments can be found on your computer in \"%1\"."},
    {TextId::kOriginalsUnchanged, "Your original Eudora mail and settings have not been modified."},
    {TextId::kAttachmentListReadError,
     "A disk error occurred while reading the list of attachments to copy.  To continue, try "
     "again, or do not copy attachments."},
    {TextId::kDiskWriteError, "Error writing to disk.  The disk may be full or possibly damaged."},
    {TextId::kCopyingAttachments, "Copying Attachments..."},
    {TextId::kDiskErrorWritingFile,
     "Disk error writing to file %1.  The disk may be full or possibly damaged."},
    {TextId::kNoMemoryForAddressBooks,
     "Not enough memory to convert the selected address books to ldif format."},
    {TextId::kImportingMailboxes, "Importing Mailboxes..."},
    {TextId::kMailboxExists,
     "The \"%1\" mailbox already exists.  Would you like to completely replace it with the "
     "imported Eudora mailbox, append the Eudora mailbox messages to it, skip importing this "
     "mailbox, or cancel the import process."},
    {TextId::kAttachmentListBuildError,
     "A disk error occurred while bulding the list of attachment files.  The disk may be full or "
     "possibly damaged.  Processing of attachments may not be complete.  (File: %1)"},
    {TextId::kEnterFolderName,
     "Please enter a valid Postrider Mail Folder name to import the Eudora mailboxes into."},
    {TextId::kConvertingAddressBooks, "Converting address books..."},
    {TextId::kPrefsFileNotFound, "Unable to find the quillpost preferences file: %1"},
    {TextId::kPrefsTemporaryError,
     "Error creating preferences file for import.  Your quillpost settings have not been updated."},
    {TextId::kNoMemory, "Not enough memory to complete the operation."},
    {TextId::kPrefsReadError, "Error reading preferences file: %1"},
    {TextId::kPrefsSaveError, "Unable to save imported prefs in file: %1"},
    {TextId::kRunningTitle, "Lumivard's Hidden Frame"},
    {TextId::kCatalogueReadError,
     "Error searching for Eudora mailboxes in file: \"%1\".  Some mailboxes may not be available "
     "for import."},
    {TextId::kAttachmentOpenError,
     "Unable to open the original attachment file for copying: \"%1\".  This attachment will not "
     "be copied."},
    {TextId::kNoMemoryForAttachments, "Not enough memory to copy attachments."},
    {TextId::kAttachmentReadError,
     "A disk error occurred while reading an attachment file.  Some attachments may not be "
     "copied."},
    {TextId::kImportedIntoProfile,
     "Selected Eudora items have been imported into Quillpost user profile \"%1\"."},
    {TextId::kAddressBooksSavedIn,
     "Converted address books can be found in \"%1\".  To manually import these address books, use "
     "the \"Import...\" command available from the File menu in the Quillpost Address Book."},
    {TextId::kSaveAddressBooksIn, "Save address books in directory:"},
    {TextId::kCopyAttachmentsTo, "Copy attachments to directory:"},
    {TextId::kCreateNewFolderIn, "Create New Folder in: %1"},
    {TextId::kFolder, "Folder"},
    {TextId::kNo, "No"},
    {TextId::kMailboxDiskError,
     "A disk error occurred importing mailbox: %1.  (Probably ran out of disk space.)"},
    {TextId::kAttachmentDiskError, "A disk error occurred importing attachment file: %1"},
    {TextId::kEudora, "Eudora"},
    {TextId::kSkip, "Skip"},
    {TextId::kNoAddressBooksConverted, "No Address Books were converted!"},
    {TextId::kNextButton, "Next >"},
    {TextId::kBackButton, "< Back"},
    {TextId::kCancelButton, "Cancel"},
    {TextId::kFinishedButton, "Finished"},
    {TextId::kFirstStepName, "1. Welcome"},
    {TextId::kFirstStepName + 1, "2. Select Directories"},
    {TextId::kFirstStepName + 2, "3. Mailboxes"},
    {TextId::kFirstStepName + 3, "4. Address Books"},
    {TextId::kFirstStepName + 4, "5. Settings"},
    {TextId::kFirstStepName + 5, "6. Done"},
    {TextId::kSettingsSection, "Settings"},
    {TextId::kPopAccountKey, "POPAccount"},
    {TextId::kPopUserNameLabel, "Mail server user name: "},
    {TextId::kPopServerLabel, "Incoming mail server: "},
    {TextId::kRealNameKey, "RealName"},
    {TextId::kRealNameLabel, "Your name: "},
    {TextId::kReturnAddressKey, "ReturnAddress"},
    {TextId::kReturnAddressLabel, "Reply-to address: "},
    {TextId::kSmtpServerKey, "SMTPServer"},
    {TextId::kSmtpServerLabel, "Outgoing mail (SMTP) server: "},
    {TextId::kLeaveMailOnServerKey, "LeaveMailOnServer"},
    {TextId::kLeaveMailOnServerLabel, "Leave messages on server after retrieval: "},
    {TextId::kTrue, "true"},
    {TextId::kFalse, "false"},
    {TextId::kNoMailboxesImported, "No mailboxes were imported."},
    {TextId::kAddressBookSubdirectory, "AddrBks\\"},
    {TextId::kDefaultDriveRoot, "c:\\"},
    {TextId::kDefaultAddressBookFile, "nickname.ldi"},
    {TextId::kLdiExtension, ".ldi"},
    {TextId::kAddressBookFilter, "Address Books|*.ldi||"},
    {TextId::kDesktopAttachments, "\\Desktop\\Attachments"},
    {TextId::kDefaultAttachments, "c:\\Attachments"},
    {TextId::kTocExtension, ".toc"},
    {308, ".mbz"},
    {TextId::kDescmapName, "descmap.pce"},
    {TextId::kMailboxPattern, "*.mbx"},
    {TextId::kFolderPattern, "*.fol"},
    {TextId::kNicknameDisplayName, "Nickname"},
    {TextId::kNicknameFileName, "nndbase.txt"},
    {TextId::kNicknameDirectory, "Nickname"},
    {TextId::kNicknamePattern, "*.txt"},
    {TextId::kEudoraIniName, "eudora.ini"},
    {TextId::kNndbaseName, "nndbase"},
    {TextId::kSbdExtension, ".sbd"},
    {TextId::kMailSubdirectory, "Mail\\"},
    {TextId::kPrefsFileName, "prefs.js"},
    {TextId::kMainSection, "Main"},
    {TextId::kInstallDirectoryKey, "Install Directory"},
    {TextId::kCurrentUserKey, "CurrentUser"},
    {TextId::kUsersSection, "Users"},
    {TextId::kDirRootKey, "DirRoot"},
    {TextId::kLumivard, "Lumivard"},
    {TextId::kLumivardWayfinder, "Lumivard Wayfinder"},
    {TextId::kMailboxFilter, "Eudora Mail Box (*.mbx)|*.mbx||"},
    {TextId::kExecutableFilter, "Lumivard Executable|lumivard.exe||"},
    {TextId::kProgramSubpath, "Program\\lumivard.exe"},
    {TextId::kImportOption, "-IMPORT"},
    {TextId::kProfileOption, "-P"},
    {TextId::kDll32Pattern, "*32.dll"},
    {TextId::kDll16Pattern, "*16.dll"},
    {TextId::kLdapDll, "lvldap.dll"},
    {TextId::kDefaultsMail, "Defaults\\Mail"},
    {TextId::kProfileCatalogueFile, "lmvd.ini"},
    {TextId::kUsersAdditionalInfoSection, "Users Additional Info"},
    {TextId::kFirstForeignNicknameName, "Japanese Pro Nicknames"},
    {TextId::kFirstForeignNicknameName + 1, "Japanese Lite Nicknames"},
    {TextId::kFirstForeignNicknameName + 2, "Foreign language nicknames name 3"},
    {TextId::kFirstForeignNicknameName + 3, "Foreign language nicknames name 4"},
    {TextId::kFirstForeignNicknameName + 4, "Foreign language nicknames name 5"},
    {TextId::kFirstForeignNicknameFile,
     "Eudora "
     "\x83\x6A\x83\x62\x83\x4E\x83\x6C\x81\x5B\x83\x80"},
    {TextId::kFirstForeignNicknameFile + 1,
     "\x93\x64\x8E\x71\x83\x81\x81\x5B\x83\x8B\x83\x6A\x83\x62\x83\x4E\x83\x6C\x81\x5B\x83\x80"},
    {TextId::kFirstForeignNicknameFile + 2, "Foreign Nickname File 3"},
    {TextId::kFirstForeignNicknameFile + 3, "Foreign Nickname File 4"},
    {TextId::kFirstForeignNicknameFile + 4, "Foreign Nickname File 5"},
    {TextId::kFirstForeignNicknameSubdir, "Foreign Nickname Subdir 1"},
    {TextId::kFirstForeignNicknameSubdir + 1, "Foreign Nickname Subdir 2"},
    {TextId::kFirstForeignNicknameSubdir + 2, "Foreign Nickname Subdir 3"},
    {TextId::kFirstForeignNicknameSubdir + 3, "Foreign Nickname Subdir 4"},
    {TextId::kFirstForeignNicknameSubdir + 4, "Foreign Nickname Subdir 5"},
};

// The order counts: StringListsHaveTheirLayoutAndFillTheRows compares the list row by row and as
// one run of bytes.
const std::vector<std::string> kNicknameTags = {"<name:", "<phone:", "<address:", "<fax:"};
const std::vector<std::string> kLdifAttributes = {
    "xzephyranickname: ", "telephonenumber: ", "streetaddress: ", "facsimiletelephonenumber: "};
// These eight names fill their table. PreferenceNamesMustFitTheirTable shows a ninth making the
// load fail, so a new name needs another row in core::ProgramTexts as well.
const std::vector<std::string> kPreferenceNames = {
    "network.hosts.smtp_server", "network.hosts.pop_server",
    "mail.leave_on_server",      "mail.pop_name",
    "mail.identity.reply_to",    "mail.identity.username",
    "mail.identity.useremail",   "mail.server_type"};

// The custom texts, byte for byte; the extra markers in code page 932.
const Text kCustomTexts[] = {
    {CustomTextId::kNoteKeyword, "note"},
    {CustomTextId::kAliasKeyword, "alias"},
    {CustomTextId::kDescription, "description: "},
    {CustomTextId::kPersonClasses, "objectclass: top\r\nobjectclass: person"},
    {CustomTextId::kMail, "mail: "},
    {CustomTextId::kCommonName, "cn: "},
    {CustomTextId::kMailInDn, ",mail="},
    {CustomTextId::kDnPrefix, "dn: cn="},
    {CustomTextId::kSurname, "sn: "},
    {CustomTextId::kGivenName, "givenName: "},
    {CustomTextId::kOfInside, " of "},
    {CustomTextId::kOfAtStart, "of "},
    {CustomTextId::kGroupClasses, "objectclass: top\r\nobjectclass: groupOfNames"},
    {CustomTextId::kMemberPrefix, "member: cn="},
    {CustomTextId::kAttachmentMarker, "Attachment converted:"},
    {CustomTextId::kOriginalAttachment, "Original Eudora Attachment File: "},
    {CustomTextId::kAttachmentNotFound, "Original Eudora Attachment File NOT Found: "},
    {CustomTextId::kTextPlainType, "Content-Type: text/plain; charset=\"us-ascii\""},
    {CustomTextId::kSevenBitEncoding, "Content-Transfer-Encoding: 7bit"},
    {CustomTextId::kUserPref, "user_pref"},
    {CustomTextId::kSuiteProgramFile, "lumivard.exe"},
    {CustomTextId::kInboxFile, "in.mbx"},
    {CustomTextId::kMappingsSection, "Mappings"},
    {CustomTextId::kBase64Encoding, "Content-transfer-encoding: base64"},
    {CustomTextId::kDispositionPrefix, "Content-Disposition: attachment; filename=\""},
    {CustomTextId::kContentTypePrefix, "Content-Type: "},
    {CustomTextId::kOctetStream, "application/octet-stream"},
    {CustomTextId::kNameParameter, "; name=\""},
    {CustomTextId::kAttachmentKey,
     "Lumivard-Postrider-Import-Utility-Attachment-Key: Following message has attachment"},
    {CustomTextId::kFirstExtraMarker,
     "\x95\x9C\x8C\xB3\x82\xB3\x82\xEA\x82\xBD\x93\x59\x95\x74\x83\x74\x83\x40\x83\x43\x83\x8B"
     "\x81\x46"},
    {CustomTextId::kFirstExtraMarker + 1,
     "\x93\x59\x95\x74\x8F\x91\x97\xDE\x82\xF0\x95\xCF\x8A\xB7:"},
};

// The four values are stored in the resource as signed 16-bit words in this order; their meaning
// plays no part in the tests.
struct Layout {
    uint16_t id;
    int16_t values[4];
};

const Layout kLayouts[] = {
    {LayoutId::kButtonBar, {0, 0, 0, 52}},         {LayoutId::kNextButton, {250, 20, 326, 44}},
    {LayoutId::kCancelButton, {346, 20, 422, 44}}, {LayoutId::kBackButton, {174, 20, 250, 44}},
    {LayoutId::kSkipButton, {30, 20, 106, 44}},    {LayoutId::kMainWindow, {50, 50, 506, 384}},
    {LayoutId::kStepList, {140, 0, 0, 0}},         {LayoutId::kFinishedButton, {286, 20, 372, 44}},
    {LayoutId::kStepListMargins, {8, 10, 8, 10}},
};

// Looks in the string table first and then in the custom texts, so an id used in both would give
// the string-table text. An unknown id gives a sentence rather than an empty string, because an
// empty one would match a slot that was not filled and hide the mistake.
std::string ExpectedText(uint16_t id) {
    for (const Text& text : kStringTable) {
        if (text.id == id) {
            return text.bytes;
        }
    }
    for (const Text& text : kCustomTexts) {
        if (text.id == id) {
            return text.bytes;
        }
    }
    return "(no such text in the tables)";
}

// Copies the bytes out, so the result stays valid after another bundle is installed. A resource
// that is not there comes back empty, which the check for absent markers relies on.
Bytes Resource(uint16_t type, uint16_t id) {
    auto bytes = platform::FindCustomResource(type, id);
    return Bytes(bytes.begin(), bytes.end());
}

// Builds the stored form of a text: one length byte, then the characters, without a closing NUL.
// "ok" becomes 2, 'o', 'k' and an empty text the single byte 0. The text may have 255 bytes at
// most; the cast would turn a length of 256 into 0.
Bytes LengthPrefixed(const std::string& text) {
    Bytes bytes(text.size() + 1);
    bytes[0] = static_cast<uint8_t>(text.size());
    std::copy(text.begin(), text.end(), bytes.begin() + 1);
    return bytes;
}

// Builds the stored form of a list: the count as a little-endian word, then the strings in the
// form above. The list {"one"} becomes 1, 0, 3, 'o', 'n', 'e', and an empty list is two zero
// bytes.
Bytes ListBytes(const std::vector<std::string>& strings) {
    Bytes bytes{static_cast<uint8_t>(strings.size()), static_cast<uint8_t>(strings.size() >> 8)};
    for (const std::string& string : strings) {
        Bytes item = LengthPrefixed(string);
        bytes.insert(bytes.end(), item.begin(), item.end());
    }
    return bytes;
}

// Leaves the program's resources installed and loaded after each test, as
// every other test expects to find them.
class ProgramResourcesTest : public testing::Test {
  protected:
    void SetUp() override { Restore(); }
    void TearDown() override { Restore(); }

    // The bundle has to be in place before the load, which reads from it. A failed assertion
    // leaves just this function; Google Test then skips the test body if that happened in SetUp.
    static void Restore() {
        platform::InstallResources(&resources::ProgramResources());
        core::FreeProgramTexts();
        ASSERT_TRUE(core::LoadProgramTexts());
    }
};

// The loop finds missing or changed texts; comparing the two id sets afterwards finds texts in the
// program that the table here does not know.
TEST_F(ProgramResourcesTest, StringTableHoldsExactlyTheTexts) {
    std::set<uint16_t> expectedIds;
    for (const Text& text : kStringTable) {
        SCOPED_TRACE(text.id);
        expectedIds.insert(text.id);
        EXPECT_EQ(core::LoadText(text.id), text.bytes);
    }
    std::set<uint16_t> ids;
    for (const platform::StringResource& string : resources::ProgramResources().strings) {
        ids.insert(string.id);
    }
    EXPECT_EQ(ids, expectedIds);
    // No text in the table is empty, so an empty result means that the id has no text.
    EXPECT_EQ(core::LoadText(101), "");
    EXPECT_EQ(core::LoadText(129), "");
}

TEST_F(ProgramResourcesTest, CustomResourcesOfTheTextTypesAreExactlyTheTables) {
    // The sets must be equal, so a resource added to the program without an entry in these tables
    // fails the test just as a missing one does.
    std::set<std::pair<uint16_t, uint16_t>> expected = {
        {ResourceType::kStringList, StringListId::kNicknameTags},
        {ResourceType::kStringList, StringListId::kLdifAttributes},
        {ResourceType::kStringList, StringListId::kPreferenceNames}};
    for (const Text& text : kCustomTexts) {
        expected.insert({ResourceType::kCustomText, text.id});
    }
    for (const Layout& layout : kLayouts) {
        expected.insert({ResourceType::kLayoutValues, layout.id});
    }
    std::set<std::pair<uint16_t, uint16_t>> found;
    for (const platform::CustomResource& resource : resources::ProgramResources().customResources) {
        // Types with lower numbers are left out, because the tables here do not describe them.
        if (resource.type >= core::ResourceType::kStringList) {
            found.insert({resource.type, resource.id});
        }
    }
    EXPECT_EQ(found, expected);
}

TEST_F(ProgramResourcesTest, StringListsHaveTheirLayoutAndFillTheRows) {
    struct Case {
        uint16_t id;
        const std::vector<std::string>& strings;
        // Points to the first row of a table of fixed-size rows. rowCount has to go with it, as
        // the pointer type carries the row size but not the number of rows.
        const char (*rows)[core::kTextRowSize];
        int rowCount;
    };
    const core::ProgramTexts& texts = core::Texts();
    const Case cases[] = {
        {StringListId::kNicknameTags, kNicknameTags, texts.nicknameTags, core::kNicknameTagRows},
        {StringListId::kLdifAttributes, kLdifAttributes, texts.ldifAttributes,
         core::kLdifAttributeRows},
        {StringListId::kPreferenceNames, kPreferenceNames, texts.preferenceNames,
         core::kPreferenceNameRows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Resource(ResourceType::kStringList, c.id), ListBytes(c.strings));
        for (int row = 0; row < c.rowCount; ++row) {
            // Rows beyond the list must be empty strings. The nickname tags have four entries, so
            // from row 4 on the expected text is empty.
            std::string expected = row < static_cast<int>(c.strings.size()) ? c.strings[row] : "";
            EXPECT_EQ(std::string(c.rows[row]), expected) << "row " << row;
        }
    }
}

TEST_F(ProgramResourcesTest, CustomTextsHaveTheirLayout) {
    for (const Text& text : kCustomTexts) {
        SCOPED_TRACE(text.id);
        EXPECT_EQ(Resource(ResourceType::kCustomText, text.id), LengthPrefixed(text.bytes));
    }
    // Slot 0 holds the main marker and extra n goes into slot n + 1, so the extras run from 0 to
    // kAttachmentMarkerSlots - 2. Extras 0 and 1 exist; the rest must be absent.
    for (int extra = 2; extra < core::kAttachmentMarkerSlots - 1; ++extra) {
        const auto absent = static_cast<uint16_t>(CustomTextId::kFirstExtraMarker + extra);
        EXPECT_TRUE(Resource(ResourceType::kCustomText, absent).empty()) << absent;
    }
}

TEST_F(ProgramResourcesTest, LayoutValuesAreFourLittleEndianWords) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.id);
        Bytes expected;
        // Low byte first: 506 is 0x01FA and is expected as FA 01.
        for (int16_t value : layout.values) {
            expected.push_back(static_cast<uint8_t>(value & 0xFF));
            expected.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
        }
        EXPECT_EQ(Resource(ResourceType::kLayoutValues, layout.id), expected);
        // None of the table's values is -1, so a value that the loader did not write would show.
        int16_t values[4] = {-1, -1, -1, -1};
        ASSERT_TRUE(core::LoadLayoutValues(layout.id, values));
        EXPECT_TRUE(std::equal(values, values + 4, layout.values));
    }
}

// Each slot holds the text of its id.
TEST_F(ProgramResourcesTest, SlotsHoldTheirTexts) {
    using core::ProgramTexts;
    struct Slot {
        uint16_t id;
        std::string ProgramTexts::*slot;
    };
    // String-table ids and custom-text ids stand in one list, as ExpectedText searches both
    // tables. The attachment markers are an array and are checked after the loop, as are the two
    // stored lengths.
    const Slot slots[] = {
        {TextId::kLdiExtension, &ProgramTexts::ldiExtension},
        {TextId::kTocExtension, &ProgramTexts::tocExtension},
        {TextId::kDescmapName, &ProgramTexts::descmapName},
        {TextId::kMailboxPattern, &ProgramTexts::mailboxPattern},
        {TextId::kFolderPattern, &ProgramTexts::folderPattern},
        {TextId::kNicknameDisplayName, &ProgramTexts::nicknameDisplayName},
        {TextId::kNicknameFileName, &ProgramTexts::nicknameFileName},
        {TextId::kNicknameDirectory, &ProgramTexts::nicknameDirectory},
        {TextId::kNicknamePattern, &ProgramTexts::nicknamePattern},
        {TextId::kEudoraIniName, &ProgramTexts::eudoraIniName},
        {TextId::kNndbaseName, &ProgramTexts::nndbaseName},
        {TextId::kSbdExtension, &ProgramTexts::sbdExtension},
        {TextId::kPrefsFileName, &ProgramTexts::prefsFileName},
        {CustomTextId::kNoteKeyword, &ProgramTexts::noteKeyword},
        {CustomTextId::kAliasKeyword, &ProgramTexts::aliasKeyword},
        {CustomTextId::kDescription, &ProgramTexts::description},
        {CustomTextId::kPersonClasses, &ProgramTexts::personClasses},
        {CustomTextId::kMail, &ProgramTexts::mail},
        {CustomTextId::kCommonName, &ProgramTexts::commonName},
        {CustomTextId::kMailInDn, &ProgramTexts::mailInDn},
        {CustomTextId::kDnPrefix, &ProgramTexts::dnPrefix},
        {CustomTextId::kSurname, &ProgramTexts::surname},
        {CustomTextId::kGivenName, &ProgramTexts::givenName},
        {CustomTextId::kOfInside, &ProgramTexts::ofInside},
        {CustomTextId::kOfAtStart, &ProgramTexts::ofAtStart},
        {CustomTextId::kGroupClasses, &ProgramTexts::groupClasses},
        {CustomTextId::kMemberPrefix, &ProgramTexts::memberPrefix},
        {CustomTextId::kOriginalAttachment, &ProgramTexts::originalAttachment},
        {CustomTextId::kAttachmentNotFound, &ProgramTexts::attachmentNotFound},
        {CustomTextId::kTextPlainType, &ProgramTexts::textPlainType},
        {CustomTextId::kSevenBitEncoding, &ProgramTexts::sevenBitEncoding},
        {CustomTextId::kUserPref, &ProgramTexts::userPref},
        {CustomTextId::kSuiteProgramFile, &ProgramTexts::suiteProgramFile},
        {CustomTextId::kInboxFile, &ProgramTexts::inboxFile},
        {CustomTextId::kMappingsSection, &ProgramTexts::mappingsSection},
        {CustomTextId::kBase64Encoding, &ProgramTexts::base64Encoding},
        {CustomTextId::kDispositionPrefix, &ProgramTexts::dispositionPrefix},
        {CustomTextId::kContentTypePrefix, &ProgramTexts::contentTypePrefix},
        {CustomTextId::kOctetStream, &ProgramTexts::octetStream},
        {CustomTextId::kNameParameter, &ProgramTexts::nameParameter},
        {CustomTextId::kAttachmentKey, &ProgramTexts::attachmentKey},
    };
    const ProgramTexts& texts = core::Texts();
    EXPECT_TRUE(texts.loaded);
    for (const Slot& slot : slots) {
        SCOPED_TRACE(slot.id);
        // Member access binds before .*, so this reads the field of texts that slot.slot points
        // to.
        EXPECT_EQ(texts.*slot.slot, ExpectedText(slot.id));
    }
    EXPECT_EQ(texts.attachmentMarkers[0], ExpectedText(CustomTextId::kAttachmentMarker));
    EXPECT_EQ(texts.attachmentMarkers[1], ExpectedText(CustomTextId::kFirstExtraMarker));
    EXPECT_EQ(texts.attachmentMarkers[2], ExpectedText(CustomTextId::kFirstExtraMarker + 1));
    for (int i = 3; i < core::kAttachmentMarkerSlots; ++i) {
        EXPECT_EQ(texts.attachmentMarkers[i], "") << i;
    }
    EXPECT_EQ(texts.userPrefLength, 9u);
    EXPECT_EQ(texts.attachmentKeyLength, 82u);
}

// ---------------------------------------------------------------------------
// The loaders on resources made for the test

// A bundle of custom resources built in the test. Adding a resource with
// the type and id of one already there replaces it.
class TestBundle {
  public:
    TestBundle() = default;
    // Puts the earlier bundle back, so a test can make a new TestBundle in each round of a loop
    // and find the program's resources between rounds. A bundle that was not installed changes
    // nothing.
    ~TestBundle() {
        if (installed_) {
            platform::InstallResources(previous_);
        }
    }
    // The platform is given the address of bundle_, and resources_ points into data_, so a copy
    // would carry pointers into the object it came from.
    TestBundle(const TestBundle&) = delete;
    TestBundle& operator=(const TestBundle&) = delete;

    // A copy of the program's custom resources and strings.
    static void CopyProgram(TestBundle& bundle) {
        // The custom bytes are copied, so a test can cut or replace them while the program's stay
        // as they are.
        const platform::ResourceBundle& program = resources::ProgramResources();
        for (const platform::CustomResource& r : program.customResources) {
            bundle.Add(r.type, r.id, Bytes(r.data, r.data + r.size));
        }
        // This copies the entries but not their characters, which stay where the program has them.
        // Strings that were in the bundle before are replaced.
        bundle.strings_.assign(program.strings.begin(), program.strings.end());
    }

    void Add(uint16_t type, uint16_t id, Bytes bytes) {
        // Removing first keeps each pair of type and id unique, so a test can change one resource
        // of a copied program without leaving a second entry beside it.
        Remove(type, id);
        data_.push_back({type, id, std::move(bytes)});
    }
    void Remove(uint16_t type, uint16_t id) {
        std::erase_if(data_, [&](const Entry& e) { return e.type == type && e.id == id; });
    }
    void RemoveString(uint16_t id) {
        std::erase_if(strings_, [&](const platform::StringResource& s) { return s.id == id; });
    }

    // Installs the bundle as it stands now, until it goes.
    void Install() {
        // The earlier bundle is noted at the first call alone. Noted again, it would be bundle_
        // itself, and the destructor would put back a bundle about to be destroyed.
        if (!installed_) {
            previous_ = platform::InstallResources(nullptr);
        }
        installed_ = true;
        // The entries point into the byte vectors held by data_ and are built anew here. A later
        // Add or Remove can free bytes that an installed entry still points to, so install again
        // before anything is loaded.
        resources_.clear();
        for (const Entry& e : data_) {
            resources_.push_back(
                {e.type, e.id, e.bytes.data(), static_cast<uint32_t>(e.bytes.size())});
        }
        // bundle_ refers to the two vectors and the platform to bundle_, so they must last as long
        // as the bundle is installed; the destructor takes it out before the members go.
        bundle_ = {resources_, strings_};
        platform::InstallResources(&bundle_);
    }

  private:
    struct Entry {
        uint16_t type;
        uint16_t id;
        Bytes bytes;
    };
    // Owns the bytes; resources_ is the view of them that the platform reads.
    std::vector<Entry> data_;
    std::vector<platform::CustomResource> resources_;
    std::vector<platform::StringResource> strings_;
    platform::ResourceBundle bundle_;
    const platform::ResourceBundle* previous_ = nullptr;
    bool installed_ = false;
};

using LoaderTest = ProgramResourcesTest;

// String i is the letter 'a' + i repeated, so the content tells which entry was read: entry 9 of
// Numbered(12) is jjj. Past 26 entries the letters run out.
std::vector<std::string> Numbered(int count, size_t length = 3) {
    std::vector<std::string> strings;
    for (int i = 0; i < count; ++i) {
        strings.push_back(std::string(length, static_cast<char>('a' + i)));
    }
    return strings;
}

TEST_F(LoaderTest, ListCountBeyondTheRows) {
    TestBundle bundle;
    // Twelve strings for ten rows: with truncation allowed the first ten load and the last two are
    // dropped. Without it, a list that does not fit its eight rows fails as a whole.
    bundle.Add(ResourceType::kStringList, 1, ListBytes(Numbered(12)));
    bundle.Install();

    char rows[10][core::kTextRowSize] = {};
    ASSERT_TRUE(core::LoadStringList(1, &rows[0][0], 10, core::kTextRowSize, true));
    for (int row = 0; row < 10; ++row) {
        EXPECT_EQ(std::string(rows[row]), Numbered(12)[row]);
    }

    char preferenceRows[8][core::kTextRowSize] = {};
    EXPECT_FALSE(core::LoadStringList(1, &preferenceRows[0][0], 8, core::kTextRowSize, false));
}

TEST_F(LoaderTest, ListEntriesLongerThanARow) {
    struct Case {
        size_t length;
        bool allowTruncation;
        bool loads;
        size_t kept;
    };
    // A row keeps its last byte for the NUL, so 127 bytes fit and 128 do not. Longer entries are
    // cut when truncation is allowed and fail the load when it is not.
    const Case cases[] = {
        {200, true, true, 127}, {200, false, false, 0},  {128, true, true, 127},
        {128, false, false, 0}, {127, false, true, 127}, {0, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << (c.allowTruncation ? " cut" : " whole"));
        TestBundle bundle;
        // The second string shows that the reader moves on by the stored length, such as 200, and
        // not by the 127 bytes it kept; otherwise row 1 would hold leftovers of the first.
        bundle.Add(ResourceType::kStringList, 1, ListBytes({std::string(c.length, 'x'), "next"}));
        bundle.Install();
        char rows[2][core::kTextRowSize] = {};
        EXPECT_EQ(core::LoadStringList(1, &rows[0][0], 2, core::kTextRowSize, c.allowTruncation),
                  c.loads);
        if (!c.loads) {
            continue;
        }
        EXPECT_EQ(std::string(rows[0]), std::string(c.kept, 'x'));
        EXPECT_EQ(std::string(rows[1]), "next");
    }
}

TEST_F(LoaderTest, DamagedListsFail) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // The lists end too early in different places. In {1, 0, 5, 'a', 'b'} one string of 5 bytes is
    // announced and 2 follow. The last two cases break after a good first string, so the bounds
    // have to be checked for the later strings too and not just at the start.
    const Case cases[] = {
        {"no bytes", {}},
        {"half a count", {1}},
        {"count without strings", {1, 0}},
        {"length beyond the end", {1, 0, 5, 'a', 'b'}},
        {"second string missing", {2, 0, 1, 'a'}},
        {"second length beyond the end", {2, 0, 1, 'a', 200, 'b'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestBundle bundle;
        bundle.Add(ResourceType::kStringList, 1, c.bytes);
        bundle.Install();
        char rows[4][core::kTextRowSize] = {};
        // Truncation is allowed here and still does not excuse a damaged list: it covers what does
        // not fit the rows, not what the resource lacks.
        EXPECT_FALSE(core::LoadStringList(1, &rows[0][0], 4, core::kTextRowSize, true));
    }
    char rows[4][core::kTextRowSize] = {};
    // The bundles of the loop are gone, so list 2 is looked up in the program's own resources.
    EXPECT_FALSE(core::LoadStringList(2, &rows[0][0], 4, core::kTextRowSize, true)) << "missing";
}

TEST_F(LoaderTest, ListTrailingBytesAreIgnored) {
    TestBundle bundle;
    Bytes bytes = ListBytes({"one"});
    // The count of 1 ends the reading, so the three extra bytes neither fail the load nor reach
    // row 1.
    bytes.insert(bytes.end(), {9, 9, 9});
    bundle.Add(ResourceType::kStringList, 1, bytes);
    bundle.Install();
    char rows[2][core::kTextRowSize] = {};
    ASSERT_TRUE(core::LoadStringList(1, &rows[0][0], 2, core::kTextRowSize, false));
    EXPECT_EQ(std::string(rows[0]), "one");
    EXPECT_EQ(std::string(rows[1]), "");
}

TEST_F(LoaderTest, ResourceStrings) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool loads;
        std::string text;
    };
    // The length byte, not a NUL, decides where a text ends: a NUL inside is kept and bytes after
    // the end are ignored. A length beyond the bytes present fails, as does a resource without a
    // length byte.
    const Case cases[] = {
        {"length 0", {0}, true, ""},
        {"text and trailing bytes", {2, 'o', 'k', '!', '!'}, true, "ok"},
        {"NUL inside", {3, 'a', 0, 'b'}, true, std::string("a\0b", 3)},
        {"255 bytes", LengthPrefixed(std::string(255, 'z')), true, std::string(255, 'z')},
        {"no bytes", {}, false, ""},
        {"length beyond the end", {5, 'a', 'b'}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestBundle bundle;
        bundle.Add(ResourceType::kCustomText, 1, c.bytes);
        bundle.Install();
        // The old content shows that a load that fails on damaged bytes still empties the text.
        std::string text = "old";
        EXPECT_EQ(core::LoadResourceString(1, text), c.loads);
        EXPECT_EQ(text, c.text);
    }
    std::string text = "old";
    EXPECT_FALSE(core::LoadResourceString(2, text)) << "missing";
}

TEST_F(LoaderTest, LayoutValues) {
    TestBundle bundle;
    // Pairs of bytes, low byte first: 34 12 is 0x1234, FF FF is -1, 00 80 is -32768 and FF 7F is
    // 32767. The two bytes after the eighth are ignored.
    bundle.Add(ResourceType::kLayoutValues, 1,
               {0x34, 0x12, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F, 0xAA, 0xBB});
    // One byte short of four words; such a resource fails like a missing one, and the caller's
    // first value stays as it was.
    bundle.Add(ResourceType::kLayoutValues, 2, {1, 0, 2, 0, 3, 0, 4});
    bundle.Install();

    int16_t values[4] = {};
    ASSERT_TRUE(core::LoadLayoutValues(1, values));
    EXPECT_EQ(values[0], 0x1234);
    EXPECT_EQ(values[1], -1);
    EXPECT_EQ(values[2], -32768);
    EXPECT_EQ(values[3], 32767);

    int16_t untouched[4] = {7, 7, 7, 7};
    EXPECT_FALSE(core::LoadLayoutValues(2, untouched)) << "seven bytes";
    EXPECT_FALSE(core::LoadLayoutValues(3, untouched)) << "missing";
    EXPECT_EQ(untouched[0], 7);
}

TEST_F(LoaderTest, ProgramTextsWithoutTheOptionalMarkers) {
    TestBundle bundle;
    TestBundle::CopyProgram(bundle);
    // Both extra markers that the program has are taken out and extra 4 is put in. It lands in
    // slot 5, with slots 1 to 4 empty, so a gap neither ends the search nor moves later markers
    // forward.
    bundle.Remove(ResourceType::kCustomText, CustomTextId::kFirstExtraMarker);
    bundle.Remove(ResourceType::kCustomText, CustomTextId::kFirstExtraMarker + 1);
    bundle.Add(ResourceType::kCustomText, CustomTextId::kFirstExtraMarker + 4,
               LengthPrefixed("last"));
    // A string-table text may be missing and the load still succeeds, in contrast to the custom
    // texts in EveryRequiredResourceIsRequired.
    bundle.RemoveString(core::TextId::kTocExtension);
    bundle.Install();
    core::FreeProgramTexts();

    ASSERT_TRUE(core::LoadProgramTexts());
    const core::ProgramTexts& texts = core::Texts();
    EXPECT_EQ(texts.attachmentMarkers[0], "Attachment converted:");
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(texts.attachmentMarkers[i], "") << i;
    }
    EXPECT_EQ(texts.attachmentMarkers[5], "last");
    EXPECT_EQ(texts.tocExtension, "") << "a missing string-table text leaves its slot empty";
    EXPECT_EQ(texts.descmapName, "descmap.pce");
}

TEST_F(LoaderTest, EveryRequiredResourceIsRequired) {
    std::vector<std::pair<uint16_t, uint16_t>> required = {
        {ResourceType::kStringList, StringListId::kNicknameTags},
        {ResourceType::kStringList, StringListId::kLdifAttributes},
        {ResourceType::kStringList, StringListId::kPreferenceNames}};
    // The two extra markers stay out of the list, because the load succeeds without them.
    for (const Text& text : kCustomTexts) {
        if (text.id != CustomTextId::kFirstExtraMarker &&
            text.id != CustomTextId::kFirstExtraMarker + 1) {
            required.push_back({ResourceType::kCustomText, text.id});
        }
    }
    for (const auto& [type, id] : required) {
        SCOPED_TRACE(testing::Message() << type << "/" << id);
        for (bool truncated : {false, true}) {
            TestBundle bundle;
            TestBundle::CopyProgram(bundle);
            if (truncated) {
                // The new bundle is not installed yet, so this reads the program's own bytes. With
                // the last one gone the stored length reaches past the end, and the load must fail
                // as it does for a missing resource.
                Bytes cut = Resource(type, id);
                cut.pop_back();
                bundle.Add(type, id, cut);
            } else {
                bundle.Remove(type, id);
            }
            bundle.Install();
            core::FreeProgramTexts();
            EXPECT_FALSE(core::LoadProgramTexts()) << (truncated ? "truncated" : "missing");
            EXPECT_FALSE(core::Texts().loaded);
            // Whichever resource is the bad one, the slots must be empty afterwards: a load that
            // fails partway may not leave the earlier ones filled.
            EXPECT_EQ(core::Texts().nicknameTags[0][0], '\0') << "no half-loaded slots";
            EXPECT_EQ(core::Texts().noteKeyword, "");
        }
    }
}

TEST_F(LoaderTest, PreferenceNamesMustFitTheirTable) {
    struct Case {
        const char* name;
        std::vector<std::string> names;
        bool loads;
    };
    // The table has eight rows of 127 bytes and a NUL, and this list is loaded without cutting.
    // One name or one byte too many therefore fails the whole load, where the nickname tags below
    // are cut. Fewer names than rows are accepted, as the last case has one.
    const Case cases[] = {
        {"nine names", Numbered(9), false},
        {"a name of 128 bytes", {std::string(128, 'p')}, false},
        {"a name of 127 bytes", {std::string(127, 'p')}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestBundle bundle;
        TestBundle::CopyProgram(bundle);
        bundle.Add(ResourceType::kStringList, StringListId::kPreferenceNames, ListBytes(c.names));
        bundle.Install();
        core::FreeProgramTexts();
        EXPECT_EQ(core::LoadProgramTexts(), c.loads);
    }
}

TEST_F(LoaderTest, NicknameTagsAreCutToTheirTable) {
    TestBundle bundle;
    TestBundle::CopyProgram(bundle);
    // Twelve tags of 200 bytes would fail as preference names, yet here the load succeeds. Row 9
    // holds the tenth tag, made of the letter j and cut to 127 bytes.
    bundle.Add(ResourceType::kStringList, StringListId::kNicknameTags,
               ListBytes(Numbered(12, 200)));
    bundle.Install();
    core::FreeProgramTexts();
    ASSERT_TRUE(core::LoadProgramTexts());
    EXPECT_EQ(std::string(core::Texts().nicknameTags[9]), std::string(127, 'j'));
}

TEST_F(LoaderTest, SecondLoadKeepsTheTexts) {
    TestBundle bundle;
    // With an empty bundle the first load can succeed just by not reading: it reports success and
    // the texts stay. After FreeProgramTexts the same call does read the bundle and fails, since
    // the required resources are missing.
    bundle.Install();  // nothing at all
    EXPECT_TRUE(core::LoadProgramTexts()) << "already loaded";
    EXPECT_EQ(core::Texts().noteKeyword, "note");
    core::FreeProgramTexts();
    EXPECT_EQ(core::Texts().noteKeyword, "");
    EXPECT_FALSE(core::LoadProgramTexts()) << "loads afresh from the empty bundle";
}

TEST_F(LoaderTest, LoadTextTakesAtMost255Bytes) {
    const std::string longText(300, 'L');
    // The bundle is built by hand here and refers to locals. It stays installed when they go out
    // of scope; TearDown then installs the program's bundle before it loads again.
    const platform::StringResource strings[] = {{1, longText.data(), 300}};
    const platform::ResourceBundle own{{}, strings};
    platform::InstallResources(&own);
    // The entry gives its length as 300, so the limit of 255 comes from LoadText. An id without a
    // text gives an empty string.
    EXPECT_EQ(core::LoadText(1), std::string(255, 'L'));
    EXPECT_EQ(core::LoadText(2), "");
}

}  // namespace
