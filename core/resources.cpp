/*
 * Reads texts and layout values out of the compiled-in resources and keeps the program-wide texts
 * in one static ProgramTexts. LoadProgramTexts must succeed before Texts() has anything to offer;
 * it runs LoadAll, which fills the string lists, then the string-table texts, then the custom
 * texts around the attachment markers, and stops at the first required item that fails. The list,
 * custom text and layout loaders parse their bytes through a ByteReader and report failure,
 * whereas LoadText has no failure result.
 */
#include "core/resources.h"

#include <cassert>
#include <cstring>
#include <span>

#include "core/byte_reader.h"
#include "core/text_ids.h"
#include "platform/resource_store.h"

namespace core {
namespace {

// Static storage zeroes the char tables, which have no initializers of their own, so each row
// reads as an empty string before loading.
ProgramTexts programTexts;

constexpr int kStringTableBufferSize = 256;  // string-table texts: at most 255 bytes

// Reads one length-prefixed string of a list into its row, NUL-terminated.
// A string that does not fit is cut to rowSize - 1 bytes when truncation is
// allowed, else it fails.
bool CopyListEntry(ByteReader& reader, char* row, int rowSize, bool allowTruncation) {
    uint8_t length = 0;
    std::span<const uint8_t> bytes;
    if (!reader.ReadByte(length) || !reader.ReadBytes(length, bytes)) {
        return false;
    }
    size_t copied = bytes.size();
    // One byte of the row is kept for the NUL: with 128-byte rows a string of 127 bytes fits, and
    // one of 128 is cut to 127 or refused.
    if (copied >= static_cast<size_t>(rowSize)) {
        if (!allowTruncation) {
            return false;
        }
        copied = static_cast<size_t>(rowSize) - 1;
    }
    // The span of a zero-length string may have a null data pointer, which memcpy must not be
    // given even for zero bytes.
    if (copied > 0) {
        std::memcpy(row, bytes.data(), copied);
    }
    row[copied] = '\0';
    return true;
}

// Rows is deduced from the array, so the row count passed on cannot differ from the table's real
// size. The table is cleared first because LoadStringList leaves rows beyond the list's end
// untouched.
template <size_t Rows>
bool LoadTable(uint16_t id, char (&table)[Rows][kTextRowSize], bool allowTruncation) {
    std::memset(table, 0, sizeof table);
    return LoadStringList(id, &table[0][0], static_cast<int>(Rows), kTextRowSize, allowTruncation);
}

// Ties a resource id to a member of ProgramTexts rather than to an address, so the same tables
// fill whichever instance the caller passes.
struct TextSlot {
    uint16_t id;
    std::string ProgramTexts::*slot;
};

// The string-table texts kept for the whole run.
constexpr TextSlot kStringTableSlots[] = {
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

// The required custom texts loaded before the attachment markers.
constexpr TextSlot kTextsBeforeMarkers[] = {
    {CustomTextId::kGivenName, &ProgramTexts::givenName},
    {CustomTextId::kSurname, &ProgramTexts::surname},
    {CustomTextId::kDnPrefix, &ProgramTexts::dnPrefix},
    {CustomTextId::kMailInDn, &ProgramTexts::mailInDn},
    {CustomTextId::kCommonName, &ProgramTexts::commonName},
    {CustomTextId::kMail, &ProgramTexts::mail},
    {CustomTextId::kPersonClasses, &ProgramTexts::personClasses},
    {CustomTextId::kDescription, &ProgramTexts::description},
    {CustomTextId::kOfInside, &ProgramTexts::ofInside},
    {CustomTextId::kOfAtStart, &ProgramTexts::ofAtStart},
    {CustomTextId::kGroupClasses, &ProgramTexts::groupClasses},
    {CustomTextId::kMemberPrefix, &ProgramTexts::memberPrefix},
    {CustomTextId::kAliasKeyword, &ProgramTexts::aliasKeyword},
    {CustomTextId::kNoteKeyword, &ProgramTexts::noteKeyword},
};

// The required custom texts loaded after the attachment markers.
constexpr TextSlot kTextsAfterMarkers[] = {
    {CustomTextId::kOriginalAttachment, &ProgramTexts::originalAttachment},
    {CustomTextId::kAttachmentNotFound, &ProgramTexts::attachmentNotFound},
    {CustomTextId::kTextPlainType, &ProgramTexts::textPlainType},
    {CustomTextId::kSevenBitEncoding, &ProgramTexts::sevenBitEncoding},
    {CustomTextId::kInboxFile, &ProgramTexts::inboxFile},
    {CustomTextId::kSuiteProgramFile, &ProgramTexts::suiteProgramFile},
    {CustomTextId::kUserPref, &ProgramTexts::userPref},
    {CustomTextId::kMappingsSection, &ProgramTexts::mappingsSection},
    {CustomTextId::kBase64Encoding, &ProgramTexts::base64Encoding},
    {CustomTextId::kDispositionPrefix, &ProgramTexts::dispositionPrefix},
    {CustomTextId::kContentTypePrefix, &ProgramTexts::contentTypePrefix},
    {CustomTextId::kOctetStream, &ProgramTexts::octetStream},
    {CustomTextId::kNameParameter, &ProgramTexts::nameParameter},
    {CustomTextId::kAttachmentKey, &ProgramTexts::attachmentKey},
};

template <size_t Count>
bool LoadRequiredTexts(const TextSlot (&slots)[Count], ProgramTexts& texts) {
    for (const TextSlot& entry : slots) {
        if (!LoadResourceString(entry.id, texts.*entry.slot)) {
            return false;
        }
    }
    return true;
}

// kAttachmentMarker is required; the markers after it are optional and stay empty when
// their resource is absent.
bool LoadAttachmentMarkers(ProgramTexts& texts) {
    if (!LoadResourceString(CustomTextId::kAttachmentMarker, texts.attachmentMarkers[0])) {
        return false;
    }
    // Slot 0 is taken by the required marker, hence the - 1: slot 1 loads kFirstExtraMarker and
    // slot 5 loads kFirstExtraMarker + 4.
    for (int i = 1; i < kAttachmentMarkerSlots; ++i) {
        auto id = static_cast<uint16_t>(CustomTextId::kFirstExtraMarker + i - 1);
        (void)LoadResourceString(id, texts.attachmentMarkers[i]);
    }
    return true;
}

bool LoadAll(ProgramTexts& texts) {
    if (!LoadTable(StringListId::kNicknameTags, texts.nicknameTags, true)) {
        return false;
    }
    if (!LoadTable(StringListId::kLdifAttributes, texts.ldifAttributes, true)) {
        return false;
    }
    // Unlike the two lists above, this one must fit exactly as stored: a ninth name, or a name of
    // 128 bytes or more, fails the whole load instead of being cut.
    if (!LoadTable(StringListId::kPreferenceNames, texts.preferenceNames, false)) {
        return false;
    }
    for (const TextSlot& entry : kStringTableSlots) {
        // A missing string-table text doesn't stop the start; its slot is just empty.
        texts.*entry.slot = LoadText(entry.id);
    }
    if (!LoadRequiredTexts(kTextsBeforeMarkers, texts)) {
        return false;
    }
    if (!LoadAttachmentMarkers(texts)) {
        return false;
    }
    if (!LoadRequiredTexts(kTextsAfterMarkers, texts)) {
        return false;
    }
    // Both lengths are taken only now because their texts come from kTextsAfterMarkers; measured
    // earlier they would be 0.
    texts.userPrefLength = static_cast<uint32_t>(texts.userPref.size());
    texts.attachmentKeyLength = static_cast<uint32_t>(texts.attachmentKey.size());
    return true;
}

}  // namespace

const ProgramTexts& Texts() {
    return programTexts;
}

// The loaded flag is set only after full success, so a call after a failed one tries the whole
// load again.
bool LoadProgramTexts() {
    return programTexts.loaded || LoadProgramTexts(programTexts);
}

bool LoadProgramTexts(ProgramTexts& texts) {
    // The empty braces also zero the char tables, so nothing from an earlier load survives.
    texts = ProgramTexts{};
    if (!LoadAll(texts)) {
        // Leave no half-loaded slots behind a failed start.
        texts = ProgramTexts{};
        return false;
    }
    texts.loaded = true;
    return true;
}

// Rows are filled in list order. With 10 rows and a count of 12, truncation loads the first 10
// strings and never reads the other two; without it the call fails before touching a row.
bool LoadStringList(uint16_t id, char* rows, int rowCount, int rowSize, bool allowTruncation) {
    assert(rows != nullptr && rowCount >= 0 && rowSize >= 1 && "a list needs rows to load into");
    ByteReader reader(platform::FindCustomResource(ResourceType::kStringList, id));
    uint16_t count = 0;
    if (!reader.ReadInt16(count)) {
        return false;
    }
    int loaded = count;
    if (loaded > rowCount) {
        if (!allowTruncation) {
            return false;
        }
        loaded = rowCount;
    }
    for (int i = 0; i < loaded; ++i) {
        // The index is widened before multiplying, so the offset is computed in ptrdiff_t; row 3
        // of 128-byte rows starts at byte 384.
        char* row = rows + static_cast<ptrdiff_t>(i) * rowSize;
        if (!CopyListEntry(reader, row, rowSize, allowTruncation)) {
            return false;
        }
    }
    return true;
}

bool LoadResourceString(uint16_t id, std::string& text) {
    ByteReader reader(platform::FindCustomResource(ResourceType::kCustomText, id));
    return ReadCountedText(reader, text);
}

bool LoadLayoutValues(uint16_t id, int16_t values[4]) {
    ByteReader reader(platform::FindCustomResource(ResourceType::kLayoutValues, id));
    // All four values are read into a local array first, so a resource that ends early leaves the
    // caller's values unchanged.
    uint16_t read[4];
    for (uint16_t& value : read) {
        if (!reader.ReadInt16(value)) {
            return false;
        }
    }
    for (int i = 0; i < 4; ++i) {
        // The cast restores the sign: stored 0xFFFF becomes -1.
        values[i] = static_cast<int16_t>(read[i]);
    }
    return true;
}

std::string LoadText(uint16_t id) {
    char buffer[kStringTableBufferSize];
    int length = platform::LoadStringResource(id, buffer, kStringTableBufferSize);
    // The returned length, not a terminating NUL, decides where the text ends; 0 gives an empty
    // string.
    return std::string(buffer, static_cast<size_t>(length));
}

}  // namespace core
