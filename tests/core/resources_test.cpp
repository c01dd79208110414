/*
 * Holds the program's resources against its sources, then tests the loaders on small resources
 * made for one case. The first part reads the id header and the source folders as plain text while
 * the test runs, picks out id names with regular expressions and looks up the resource behind
 * each, so a used id without its resource fails here. The second part swaps the installed bundle
 * for one built in the test. The installed bundle and the loaded texts are shared between tests,
 * which is why the fixture restores both before and after each one.
 */
#include "core/resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/messages.h"
#include "core/text_ids.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"

namespace {

namespace TextId = core::TextId;
namespace ResourceType = core::ResourceType;
namespace StringListId = core::StringListId;
namespace CustomTextId = core::CustomTextId;
using Bytes = std::vector<uint8_t>;

// A kind of id of core/text_ids.h (its namespace) and the resource type of
// that kind; the string table has none.
struct IdKind {
    // Compared with the namespace line of the header and then used as the front part of the map's
    // keys, so it has to be spelled as in the sources.
    const char* name;
    uint16_t type;
};

// The same names stand in the expression in UsedIds. A kind added only here would be declared, but
// its uses would go unchecked.
const IdKind kIdKinds[] = {
    {"TextId", 0},
    {"CustomTextId", ResourceType::kCustomText},
    {"StringListId", ResourceType::kStringList},
    {"LayoutId", ResourceType::kLayoutValues},
    {"DialogId", ResourceType::kDialog},
    {"BitmapId", ResourceType::kBitmap},
    {"IconId", ResourceType::kIcon},
};

// The ids a name stands for: one, or for a string-table name that the code
// counts on from, the range its declaration's comment gives ("150 to 155").
// (The extra attachment markers beyond the first custom one are optional.)
struct IdRange {
    // Both ends belong to the range, and a single id has first equal to last. A type of 0 marks
    // the string table throughout these tests.
    uint16_t type;
    uint16_t first;
    uint16_t last;
};

// Every name of core/text_ids.h, as "TextId::kName".
std::map<std::string, IdRange> DeclaredIds() {
    // The macro has to be a string literal, since it is joined to the path by literal
    // concatenation. If the header cannot be opened the map stays empty, and every used name then
    // fails as undeclared.
    std::ifstream header(PRIMPORT_SOURCE_DIR "/core/text_ids.h");
    const std::regex opening(R"(^namespace (\w+) \{)");
    // A declaration is seen only when it stands on one line with a decimal number. One that is
    // wrapped or written in hexadecimal is passed over, and uses of its name are reported as
    // undeclared.
    const std::regex constant(R"(^inline constexpr uint16_t (k\w+) = (\d+);(.*)$)");
    const std::regex range(R"((\d+) to (\d+))");
    std::map<std::string, IdRange> ids;
    const IdKind* kind = nullptr;
    std::string line;
    std::smatch match;
    while (std::getline(header, line)) {
        if (std::regex_search(line, match, opening)) {
            // Cleared first so that the constants of a namespace outside kIdKinds are skipped and
            // not credited to the kind before it.
            kind = nullptr;
            for (const IdKind& candidate : kIdKinds) {
                if (match[1] == candidate.name) {
                    kind = &candidate;
                }
            }
        } else if (kind != nullptr && std::regex_match(line, match, constant)) {
            const auto first = static_cast<uint16_t>(std::stoi(match[2]));
            IdRange declaredRange{kind->type, first, first};
            const std::string comment = match[3];
            std::smatch bounds;
            // A range in the comment counts only if it starts at the declared number. A text id
            // 150 with "150 to 155" stands for six ids, while "3 to 4" in its comment would leave
            // it at one.
            if (kind->type == 0 && std::regex_search(comment, bounds, range) &&
                std::stoi(bounds[1]) == first) {
                declaredRange.last = static_cast<uint16_t>(std::stoi(bounds[2]));
            }
            ids[std::string(kind->name) + "::" + match[1].str()] = declaredRange;
        }
    }
    return ids;
}

// Every id name the program's sources use, as "TextId::kName".
std::set<std::string> UsedIds() {
    // The non-word character in front keeps TextId from matching inside CustomTextId, while
    // core::TextId::kName still matches because a colon comes before it. The search does not parse
    // C++, so a name in a comment or a string counts as a use too.
    const std::regex use(
        R"((?:^|\W)((?:TextId|CustomTextId|StringListId|LayoutId|DialogId|BitmapId|IconId)::k\w+))");
    std::set<std::string> used;
    for (const char* folder : {"platform", "core", "eudora", "quillpost", "mailbox", "addressbook",
                               "settings", "verify", "wizard", "app"}) {
        const std::filesystem::path root = std::filesystem::path(PRIMPORT_SOURCE_DIR) / folder;
        // A missing folder is skipped without an error, so a wrong source path yields an empty
        // set; EveryIdTheCodeUsesResolves guards against that.
        if (!std::filesystem::exists(root)) {
            continue;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            const std::string extension = entry.path().extension().string();
            // The declaring header is left out, since a mention there is no use by the program.
            if (entry.path().filename() == "text_ids.h" ||
                (extension != ".cpp" && extension != ".h")) {
                continue;
            }
            std::ifstream file(entry.path());
            // The iterators below point into this string, so it has to live as long as the search.
            const std::string text{std::istreambuf_iterator<char>(file), {}};
            for (std::sregex_iterator it(text.begin(), text.end(), use), end; it != end; ++it) {
                used.insert((*it)[1]);
            }
        }
    }
    return used;
}

// The texts the code fills with one argument (a path or a name).
const uint16_t kTextsWithArgument[] = {
    TextId::kUnableToCreateDirectory,
    TextId::kUnableToOpenFile,
    TextId::kUnableToCreateFile,
    TextId::kMailboxesImportedInto,
    TextId::kDiskErrorWritingFile,
    TextId::kMailboxExists,
    TextId::kAttachmentListBuildError,
    TextId::kPrefsFileNotFound,
    TextId::kPrefsReadError,
    TextId::kPrefsSaveError,
    TextId::kCatalogueReadError,
    TextId::kAttachmentOpenError,
    TextId::kImportedIntoProfile,
    TextId::kMailboxDiskError,
    TextId::kAttachmentDiskError,
    TextId::kAppendedByAnotherRun,
    TextId::kInterruptedAppendUndone,
    TextId::kInterruptedAppendKept,
    TextId::kPrefsTemporaryNamesTaken,
    TextId::kSettingsReadError,
    TextId::kUnableToReadFile,
    TextId::kFolderNotShown,
    TextId::kMailboxCount,
    TextId::kAddressBookCount,
    TextId::kProofItemCount,
    TextId::kCountTotal,
    TextId::kNoDriveMapped,
    TextId::kNoCatalogueFile,
    TextId::kUnreadableCatalogue,
    TextId::kSkippedAddressBook,
    TextId::kNoDisplayReached,
    TextId::kWizardModuleNotLoaded,
};
// And the texts of what the wizard's imports wrote.
const uint16_t kCountTextsWithArgument[] = {
    TextId::kMailboxesWrittenOf,   TextId::kAddressBooksWrittenOf, TextId::kPartImportedIntoProfile,
    TextId::kDetailsMailboxes,     TextId::kDetailsPlace,          TextId::kDetailsAddressBooks,
    TextId::kDetailsSettings,      TextId::kDetailsPrefsBackup,    TextId::kDetailsFromTable,
    TextId::kDetailsWithStatus,    TextId::kDetailsWithPriority,   TextId::kDetailsWithLabel,
    TextId::kDetailsGroupsLeftOut, TextId::kDetailsEntriesMerged,
};
// The texts that the code fills with two arguments, "%1" and "%2".
const uint16_t kTextsWithTwoArguments[] = {
    TextId::kSomeMailboxesImportedInto,
    TextId::kSomeAddressBooksIn,
    TextId::kDetailsMailbox,
    TextId::kDetailsAddressBook,
    TextId::kCountOf,
    TextId::kFolderNameRefused,
    TextId::kSkippedMailbox,
    TextId::kDetailsListed,
};

// The string-table texts that the code uses.
std::set<uint16_t> UsedTexts() {
    // Turns names into numbers, because the placeholder lists are compared by id. A range adds
    // each of its ids, and a name that is not declared is dropped here since another test reports
    // it.
    const std::map<std::string, IdRange> declared = DeclaredIds();
    std::set<uint16_t> texts;
    for (const std::string& name : UsedIds()) {
        const auto found = declared.find(name);
        if (found != declared.end() && name.starts_with("TextId::")) {
            // The counter is an int on purpose: a uint16_t would wrap after 65535 and a range that
            // ends there would never stop.
            for (int id = found->second.first; id <= found->second.last; ++id) {
                texts.insert(static_cast<uint16_t>(id));
            }
        }
    }
    return texts;
}

// Returns a copy, so a test can cut the bytes or keep them after another bundle is installed.
Bytes Resource(uint16_t type, uint16_t id) {
    auto bytes = platform::FindCustomResource(type, id);
    return Bytes(bytes.begin(), bytes.end());
}

// Writes one length byte and then the text, so "ok" becomes 2, 'o', 'k'. The text may have at most
// 255 bytes; with 256 the length byte would wrap to 0.
Bytes LengthPrefixed(const std::string& text) {
    Bytes bytes(text.size() + 1);
    bytes[0] = static_cast<uint8_t>(text.size());
    std::copy(text.begin(), text.end(), bytes.begin() + 1);
    return bytes;
}

// Writes the count as two bytes, low byte first, then each string with its length byte. A list of
// just "one" becomes 1, 0, 3, 'o', 'n', 'e'.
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

    // Installing comes first because the load reads whatever bundle is installed. Once the shared
    // texts are loaded the second call returns true without reading again, so it costs nothing and
    // keeps them.
    static void Restore() {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
    }
};

// Drops the load's result, so a text that cannot be loaded and one of length 0 both come back
// empty. Callers that need the text to exist compare it with "".
std::string CustomText(uint16_t id) {
    std::string text;
    (void)core::LoadResourceString(id, text);
    return text;
}

// Every id that the program's sources name (and each id of a range they count
// on from) is in the resources.
TEST_F(ProgramResourcesTest, EveryIdTheCodeUsesResolves) {
    const std::map<std::string, IdRange> declared = DeclaredIds();
    const std::set<std::string> used = UsedIds();
    // Without this check an unreadable source tree would give an empty set, and the loop below
    // would pass with nothing tested.
    ASSERT_TRUE(used.contains("TextId::kUnableToOpenFile")) << "the sources were not read";
    for (const std::string& name : used) {
        SCOPED_TRACE(name);
        const auto found = declared.find(name);
        // Has to be an ASSERT, as the next line reads through the iterator and must not do so at
        // the end of the map.
        ASSERT_NE(found, declared.end()) << "not declared in core/text_ids.h";
        const IdRange& range = found->second;
        for (int number = range.first; number <= range.last; ++number) {
            const auto id = static_cast<uint16_t>(number);
            SCOPED_TRACE(id);
            // Each kind goes through the loader that the program uses for it, so a damaged text or
            // layout fails as well as a missing one. For string lists, dialogs, bitmaps and icons
            // only the presence of bytes is checked here.
            if (range.type == 0) {
                EXPECT_NE(core::LoadText(id), "");
            } else if (range.type == ResourceType::kCustomText) {
                EXPECT_NE(CustomText(id), "");
            } else if (range.type == ResourceType::kLayoutValues) {
                int16_t values[4] = {};
                EXPECT_TRUE(core::LoadLayoutValues(id, values));
            } else {
                EXPECT_FALSE(Resource(range.type, id).empty());
            }
        }
    }
}

// A text that the code fills holds the place for its argument once or more;
// a text that the code shows as it stands holds none.
TEST_F(ProgramResourcesTest, PlaceholdersMatchWhatTheCodeSubstitutes) {
    const std::set<uint16_t> used = UsedTexts();
    std::set<uint16_t> filled(std::begin(kTextsWithArgument), std::end(kTextsWithArgument));
    filled.insert(std::begin(kCountTextsWithArgument), std::end(kCountTextsWithArgument));
    const std::set<uint16_t> filledTwice(std::begin(kTextsWithTwoArguments),
                                         std::end(kTextsWithTwoArguments));
    const std::regex placeholder("%[0-9]");
    // Catches entries that outlived their use: an id may stay in the lists above only while some
    // source still names it.
    for (const std::set<uint16_t>& texts : {filled, filledTwice}) {
        for (uint16_t id : texts)
            EXPECT_TRUE(used.contains(id)) << id << " is filled by no code";
    }
    for (uint16_t id : used) {
        SCOPED_TRACE(id);
        const std::string text = core::LoadText(id);
        // The texts with two arguments are handled first and leave the loop early, since the
        // checks further down would treat them as texts that hold no placeholder.
        if (filledTwice.contains(id)) {
            EXPECT_NE(text.find("%1"), std::string::npos) << text;
            EXPECT_NE(text.find("%2"), std::string::npos) << text;
            // Neither argument is searched for the other's place.
            const std::string shown = core::FormatText(id, "%2 first", "%1 second");
            // The arguments look like placeholders themselves. Replacing %1 and then %2 in two
            // passes would turn "%2 first" into "%1 second first", and this search would fail.
            EXPECT_NE(shown.find("%2 first"), std::string::npos) << shown;
            EXPECT_NE(shown.find("%1 second"), std::string::npos) << shown;
            // The arguments are taken out before the search for leftovers, because each of them
            // contains what the placeholder expression looks for.
            const std::string rest =
                std::regex_replace(shown, std::regex("%2 first|%1 second"), "");
            EXPECT_FALSE(std::regex_search(rest, placeholder)) << shown;
            continue;
        }
        if (!filled.contains(id)) {
            EXPECT_FALSE(std::regex_search(text, placeholder)) << text;
            continue;
        }
        EXPECT_NE(text.find("%1"), std::string::npos) << text;
        // A path has no percent sign, so here the finished text can be searched for leftovers
        // directly.
        const std::string shown = core::FormatText(id, "C:\\EUDORA\\IN.MBX");
        EXPECT_NE(shown.find("C:\\EUDORA\\IN.MBX"), std::string::npos);
        EXPECT_FALSE(std::regex_search(shown, placeholder)) << shown;
    }
}

// The three lists fill their rows in order; each nickname tag has its LDIF
// attribute in the row of the same number.
TEST_F(ProgramResourcesTest, StringListsFillTheirRows) {
    // The rows are held as a pointer to arrays of one row's size, which lets tables with different
    // numbers of rows share one type.
    struct Case {
        uint16_t id;
        const char (*rows)[core::kTextRowSize];
        int rowCount;
    };
    const core::ProgramTexts& texts = core::Texts();
    const Case cases[] = {
        {StringListId::kNicknameTags, texts.nicknameTags, core::kNicknameTagRows},
        {StringListId::kLdifAttributes, texts.ldifAttributes, core::kLdifAttributeRows},
        {StringListId::kPreferenceNames, texts.preferenceNames, core::kPreferenceNameRows},
    };
    std::vector<int> counts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The expected rows are decoded here from the raw bytes, so the comparison does not lean
        // on the loader that filled the tables.
        const Bytes bytes = Resource(ResourceType::kStringList, c.id);
        ASSERT_GE(bytes.size(), 2u);
        const int count = bytes[0] | bytes[1] << 8;
        ASSERT_LE(count, c.rowCount);
        size_t at = 2;
        for (int row = 0; row < c.rowCount; ++row) {
            std::string expected;
            // Rows past the count must be empty strings, while a string that the list does hold
            // may not be empty.
            if (row < count) {
                ASSERT_LT(at, bytes.size());
                expected.assign(bytes.begin() + at + 1, bytes.begin() + at + 1 + bytes[at]);
                // Steps over the length byte and the string: with 3, 'o', 'n', 'e' at offset 2 the
                // next string starts at 6.
                at += 1 + bytes[at];
                EXPECT_NE(expected, "") << "row " << row;
            }
            EXPECT_EQ(std::string(c.rows[row]), expected) << "row " << row;
        }
        counts.push_back(count);
    }
    // The counts follow the order of the cases, so the tags and the attributes have to stay the
    // first two.
    EXPECT_EQ(counts[0], counts[1]) << "a nickname tag without its attribute";
}

// Each slot holds the text of its id.
TEST_F(ProgramResourcesTest, SlotsHoldTheirTexts) {
    using core::ProgramTexts;
    // A pointer to member names the slot without tying the table to one object; it is applied to
    // the shared texts in the loops below.
    struct Slot {
        uint16_t id;
        std::string ProgramTexts::*slot;
    };
    const Slot textSlots[] = {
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
    };
    const Slot customSlots[] = {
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
    for (const Slot& slot : textSlots) {
        SCOPED_TRACE(slot.id);
        // The check for an empty text comes first because two failed loads would both give "" and
        // pass the comparison.
        EXPECT_NE(texts.*slot.slot, "");
        EXPECT_EQ(texts.*slot.slot, core::LoadText(slot.id));
    }
    for (const Slot& slot : customSlots) {
        SCOPED_TRACE(slot.id);
        EXPECT_NE(texts.*slot.slot, "");
        EXPECT_EQ(texts.*slot.slot, CustomText(slot.id));
    }
    EXPECT_EQ(texts.attachmentMarkers[0], CustomText(CustomTextId::kAttachmentMarker));
    // Slot 0 has an id of its own, so slot i belongs to the extra marker at offset i - 1. These
    // are optional, and a missing one is empty on both sides.
    for (int i = 1; i < core::kAttachmentMarkerSlots; ++i) {
        const auto id = static_cast<uint16_t>(CustomTextId::kFirstExtraMarker + i - 1);
        EXPECT_EQ(texts.attachmentMarkers[i], CustomText(id)) << i;
    }
    // The lengths are stored beside their texts and have to agree with them.
    EXPECT_EQ(texts.userPrefLength, texts.userPref.size());
    EXPECT_EQ(texts.attachmentKeyLength, texts.attachmentKey.size());
}

// ---------------------------------------------------------------------------
// The loaders on resources made for the test

// A bundle of custom resources built in the test. Adding a resource with
// the type and id of one already there replaces it.
class TestBundle {
  public:
    TestBundle() = default;
    // Gives back the bundle that was in use before the first Install. A TestBundle that was never
    // installed leaves the store alone.
    ~TestBundle() {
        if (installed_) {
            platform::InstallResources(previous_);
        }
    }
    // A copy would carry installed_ and previous_ along, so two destructors would restore the
    // bundle, and its resource entries would still point at the bytes of the original.
    TestBundle(const TestBundle&) = delete;
    TestBundle& operator=(const TestBundle&) = delete;

    // A copy of the program's custom resources and strings.
    static void CopyProgram(TestBundle& bundle) {
        const platform::ResourceBundle& program = resources::ProgramResources();
        for (const platform::CustomResource& r : program.customResources) {
            // The bytes of custom resources are copied so that a test can replace or cut them. The
            // strings further down are copied as entries only, and their text stays where the
            // program keeps it.
            bundle.Add(r.type, r.id, Bytes(r.data, r.data + r.size));
        }
        bundle.strings_.assign(program.strings.begin(), program.strings.end());
    }

    void Add(uint16_t type, uint16_t id, Bytes bytes) {
        // Keeps at most one entry for each type and id, so what a lookup finds does not depend on
        // the order of entries.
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
        if (!installed_) {
            // Installing nothing returns the bundle in use so far. This happens only the first
            // time; on a second Install it would return this very bundle, and the destructor would
            // then restore an object about to go away.
            previous_ = platform::InstallResources(nullptr);
        }
        installed_ = true;
        // The entries hold pointers to the bytes in data_, so they are built anew each time. A
        // later Add or Remove takes effect only after another Install, and Remove can free bytes
        // that the installed entries still point to.
        resources_.clear();
        for (const Entry& e : data_) {
            resources_.push_back(
                {e.type, e.id, e.bytes.data(), static_cast<uint32_t>(e.bytes.size())});
        }
        bundle_ = {resources_, strings_};
        // The store is given the address of the member, so this object has to stay alive and in
        // place while it is installed.
        platform::InstallResources(&bundle_);
    }

  private:
    struct Entry {
        uint16_t type;
        uint16_t id;
        Bytes bytes;
    };
    // Owns the bytes that the entries in resources_ point to.
    std::vector<Entry> data_;
    std::vector<platform::CustomResource> resources_;
    std::vector<platform::StringResource> strings_;
    platform::ResourceBundle bundle_;
    const platform::ResourceBundle* previous_ = nullptr;
    bool installed_ = false;
};

using LoaderTest = ProgramResourcesTest;

// Each string repeats one letter that gives its position, so a row shows which string it got:
// index 9 is "jjj". Counts up to 26 stay within the letters.
std::vector<std::string> Numbered(int count, size_t length = 3) {
    std::vector<std::string> strings;
    for (int i = 0; i < count; ++i) {
        strings.push_back(std::string(length, static_cast<char>('a' + i)));
    }
    return strings;
}

TEST_F(LoaderTest, ListCountBeyondTheRows) {
    TestBundle bundle;
    bundle.Add(ResourceType::kStringList, 1, ListBytes(Numbered(12)));
    bundle.Install();

    char rows[10][core::kTextRowSize] = {};
    // With the last argument true, surplus strings are dropped and the load succeeds: ten of the
    // twelve are kept. With false, as for the eight rows below, the same list is refused.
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
    // A row keeps one byte for the closing NUL. A string of 127 bytes therefore fits even where
    // cutting is not allowed, while 128 is either cut to 127 or refused.
    const Case cases[] = {
        {200, true, true, 127}, {200, false, false, 0},  {128, true, true, 127},
        {128, false, false, 0}, {127, false, true, 127}, {0, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << (c.allowTruncation ? " cut" : " whole"));
        TestBundle bundle;
        // The second string shows that the loader moves on by the stored length and not by what it
        // kept: after 200 bytes cut to 127, "next" must still be found.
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
    // Cutting is allowed in these loads, yet they must fail, since the flag excuses strings that
    // are too long for a row and not bytes that are missing. In the last two cases the first
    // string is whole, so the fault shows only at the second.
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
        EXPECT_FALSE(core::LoadStringList(1, &rows[0][0], 4, core::kTextRowSize, true));
    }
    // The bundles of the loop are gone by now, so this looks in the program's own resources and
    // relies on there being no usable list 2 among them.
    char rows[4][core::kTextRowSize] = {};
    EXPECT_FALSE(core::LoadStringList(2, &rows[0][0], 4, core::kTextRowSize, true)) << "missing";
}

TEST_F(LoaderTest, ListTrailingBytesAreIgnored) {
    TestBundle bundle;
    Bytes bytes = ListBytes({"one"});
    // Read as a further string, these bytes would claim a length of 9 with two bytes left, so a
    // loader that went past the count would fail.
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
    // A single 0 byte is a valid empty text, while no bytes at all is a failure. The length byte
    // alone decides where a text ends, so a NUL inside is kept and trailing bytes are ignored.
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
        // Starts with old content to show that a failed load empties the string and does not leave
        // the earlier text behind.
        std::string text = "old";
        EXPECT_EQ(core::LoadResourceString(1, text), c.loads);
        EXPECT_EQ(text, c.text);
    }
    std::string text = "old";
    EXPECT_FALSE(core::LoadResourceString(2, text)) << "missing";
}

TEST_F(LoaderTest, LayoutValues) {
    TestBundle bundle;
    // Four signed 16-bit values, low byte first: 0x34, 0x12 gives 0x1234, and 0x00, 0x80 gives
    // -32768. The two bytes after the eighth are ignored.
    bundle.Add(ResourceType::kLayoutValues, 1,
               {0x34, 0x12, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F, 0xAA, 0xBB});
    bundle.Add(ResourceType::kLayoutValues, 2, {1, 0, 2, 0, 3, 0, 4});
    bundle.Install();

    int16_t values[4] = {};
    ASSERT_TRUE(core::LoadLayoutValues(1, values));
    EXPECT_EQ(values[0], 0x1234);
    EXPECT_EQ(values[1], -1);
    EXPECT_EQ(values[2], -32768);
    EXPECT_EQ(values[3], 32767);

    // Filled beforehand so that a write by a failing load would show. Seven bytes would be enough
    // for three values, but the first one must still be 7.
    int16_t untouched[4] = {7, 7, 7, 7};
    EXPECT_FALSE(core::LoadLayoutValues(2, untouched)) << "seven bytes";
    EXPECT_FALSE(core::LoadLayoutValues(3, untouched)) << "missing";
    EXPECT_EQ(untouched[0], 7);
}

TEST_F(LoaderTest, ProgramTextsWithoutTheOptionalMarkers) {
    TestBundle bundle;
    TestBundle::CopyProgram(bundle);
    // The marker at offset 4 belongs to slot 5 and has to load although slots before it are empty.
    // Offsets 2 and 3 are not removed, so the test also relies on the program having no markers
    // there.
    bundle.Remove(ResourceType::kCustomText, CustomTextId::kFirstExtraMarker);
    bundle.Remove(ResourceType::kCustomText, CustomTextId::kFirstExtraMarker + 1);
    bundle.Add(ResourceType::kCustomText, CustomTextId::kFirstExtraMarker + 4,
               LengthPrefixed("last"));
    bundle.RemoveString(core::TextId::kTocExtension);
    const std::string marker = core::Texts().attachmentMarkers[0];
    const std::string descmapName = core::Texts().descmapName;
    bundle.Install();

    // A separate object receives this load, so the shared texts stay those of the program.
    core::ProgramTexts texts;
    ASSERT_TRUE(core::LoadProgramTexts(texts));
    EXPECT_EQ(texts.attachmentMarkers[0], marker);
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(texts.attachmentMarkers[i], "") << i;
    }
    EXPECT_EQ(texts.attachmentMarkers[5], "last");
    EXPECT_EQ(texts.tocExtension, "") << "a missing string-table text leaves its slot empty";
    EXPECT_EQ(texts.descmapName, descmapName);
}

TEST_F(LoaderTest, EveryRequiredResourceIsRequired) {
    std::vector<std::pair<uint16_t, uint16_t>> required = {
        {ResourceType::kStringList, StringListId::kNicknameTags},
        {ResourceType::kStringList, StringListId::kLdifAttributes},
        {ResourceType::kStringList, StringListId::kPreferenceNames}};
    // Every custom text but the optional markers.
    for (const platform::CustomResource& resource : resources::ProgramResources().customResources) {
        // The slots after the first are the optional ones, which makes kAttachmentMarkerSlots - 1
        // ids from kFirstExtraMarker on. Every custom text outside that range joins the required
        // ones, so a new text is covered without a change here.
        if (resource.type == ResourceType::kCustomText &&
            (resource.id < CustomTextId::kFirstExtraMarker ||
             resource.id >= CustomTextId::kFirstExtraMarker + core::kAttachmentMarkerSlots - 1)) {
            required.push_back({ResourceType::kCustomText, resource.id});
        }
    }
    for (const auto& [type, id] : required) {
        SCOPED_TRACE(testing::Message() << type << "/" << id);
        for (bool truncated : {false, true}) {
            TestBundle bundle;
            TestBundle::CopyProgram(bundle);
            if (truncated) {
                // Without its last byte the resource ends before its final length byte says, which
                // the loaders refuse. The bytes come from the program's bundle, as the TestBundle
                // of the previous round has already restored it.
                Bytes cut = Resource(type, id);
                cut.pop_back();
                bundle.Add(type, id, cut);
            } else {
                bundle.Remove(type, id);
            }
            bundle.Install();
            core::ProgramTexts texts;
            // Set beforehand to show that a failing load clears what the object held before it.
            texts.noteKeyword = "left over";
            EXPECT_FALSE(core::LoadProgramTexts(texts)) << (truncated ? "truncated" : "missing");
            EXPECT_FALSE(texts.loaded);
            // Even if a resource read later is the one that fails, what was loaded before it must
            // not remain.
            EXPECT_EQ(texts.nicknameTags[0][0], '\0') << "no half-loaded slots";
            EXPECT_EQ(texts.noteKeyword, "");
        }
    }
}

TEST_F(LoaderTest, PreferenceNamesMustFitTheirTable) {
    struct Case {
        const char* name;
        std::vector<std::string> names;
        bool loads;
    };
    // This list is loaded without permission to cut, so one name too many or one byte too many
    // fails the whole load. Fewer names than rows are accepted, as the last case shows.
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
        core::ProgramTexts texts;
        EXPECT_EQ(core::LoadProgramTexts(texts), c.loads);
    }
}

TEST_F(LoaderTest, NicknameTagsAreCutToTheirTable) {
    TestBundle bundle;
    TestBundle::CopyProgram(bundle);
    // Both too many and too long: the tags are loaded with cutting allowed, so the tenth string,
    // two hundred times 'j', ends up in the last row with 127 bytes.
    bundle.Add(ResourceType::kStringList, StringListId::kNicknameTags,
               ListBytes(Numbered(12, 200)));
    bundle.Install();
    core::ProgramTexts texts;
    ASSERT_TRUE(core::LoadProgramTexts(texts));
    EXPECT_EQ(std::string(texts.nicknameTags[9]), std::string(127, 'j'));
}

TEST_F(LoaderTest, SecondLoadKeepsTheTexts) {
    const std::string noteKeyword = core::Texts().noteKeyword;
    ASSERT_NE(noteKeyword, "");
    TestBundle bundle;
    bundle.Install();  // nothing at all
    // The form without an argument returns early once the shared texts are loaded, so the empty
    // bundle is not noticed. The form with an argument has no such shortcut and fails on it.
    EXPECT_TRUE(core::LoadProgramTexts()) << "already loaded";
    EXPECT_EQ(core::Texts().noteKeyword, noteKeyword);
    core::ProgramTexts texts;
    EXPECT_FALSE(core::LoadProgramTexts(texts)) << "a value of its own loads afresh";
}

TEST_F(LoaderTest, LoadTextTakesAtMost255Bytes) {
    const std::string longText(300, 'L');
    const platform::StringResource strings[] = {{1, longText.data(), 300}};
    const platform::ResourceBundle own{{}, strings};
    // Installed directly and not through a TestBundle, so the fixture's TearDown is what puts the
    // program's bundle back.
    platform::InstallResources(&own);
    // The 300 bytes are cut to 255 without any sign of it, and an id that is not there gives an
    // empty text.
    EXPECT_EQ(core::LoadText(1), std::string(255, 'L'));
    EXPECT_EQ(core::LoadText(2), "");
}

}  // namespace
