// The program-wide resource texts, loaded once at start-up from the compiled-in
// resources, and the loaders of the three custom resource types:
//
//   12000  counted string list: u16 count, then count times (u8 length, bytes)
//   13000  one string: u8 length, bytes
//   14000  four i16 layout values: left, top, right, bottom
//
// All integers little-endian; trailing bytes are ignored.
#pragma once

#include <cstdint>
#include <string>

namespace core {

inline constexpr int kTextRowSize = 128;
inline constexpr int kNicknameTagRows = 10;
inline constexpr int kLdifAttributeRows = 10;
inline constexpr int kPreferenceNameRows = 8;
inline constexpr int kAttachmentMarkerSlots = 6;

// The slots LoadProgramTexts fills, each from the resource of its own name
// (ldiExtension from TextId::kLdiExtension, noteKeyword from
// CustomTextId::kNoteKeyword). Rows beyond the loaded strings, and markers
// whose resource is absent, hold empty strings.
struct ProgramTexts {
    char nicknameTags[kNicknameTagRows][kTextRowSize];        // "<name:", ...
    char ldifAttributes[kLdifAttributeRows][kTextRowSize];    // "xzephyranickname: ", ...
    char preferenceNames[kPreferenceNameRows][kTextRowSize];  // of the imported preferences

    // String-table texts loaded at start.
    std::string ldiExtension;         // ".ldi"
    std::string tocExtension;         // ".toc"
    std::string descmapName;          // "descmap.pce"
    std::string mailboxPattern;       // "*.mbx"
    std::string folderPattern;        // "*.fol"
    std::string nicknameDisplayName;  // "Nickname"
    std::string nicknameFileName;     // "nndbase.txt"
    std::string nicknameDirectory;    // "Nickname"
    std::string nicknamePattern;      // "*.txt"
    std::string eudoraIniName;        // "eudora.ini"
    std::string nndbaseName;          // "nndbase"
    std::string sbdExtension;         // ".sbd"
    std::string prefsFileName;        // "prefs.js"

    // Custom texts, type 13000.
    std::string noteKeyword;
    std::string aliasKeyword;
    std::string description;
    std::string personClasses;
    std::string mail;
    std::string commonName;
    std::string mailInDn;
    std::string dnPrefix;
    std::string surname;
    std::string givenName;
    std::string ofInside;
    std::string ofAtStart;
    std::string groupClasses;
    std::string memberPrefix;
    // kAttachmentMarker, then the extra markers from kFirstExtraMarker.
    std::string attachmentMarkers[kAttachmentMarkerSlots];
    std::string originalAttachment;
    std::string attachmentNotFound;
    std::string textPlainType;
    std::string sevenBitEncoding;
    std::string userPref;
    std::string suiteProgramFile;
    std::string inboxFile;
    std::string mappingsSection;
    std::string base64Encoding;
    std::string dispositionPrefix;
    std::string contentTypePrefix;
    std::string octetStream;
    std::string nameParameter;
    std::string attachmentKey;
    uint32_t userPrefLength = 0;       // of userPref, in bytes
    uint32_t attachmentKeyLength = 0;  // of attachmentKey, in bytes

    bool loaded = false;
};

// The program-wide slots (empty until LoadProgramTexts).
const ProgramTexts& Texts();

// Fills the program-wide slots from the installed resources; a second call
// does nothing and succeeds. Fails when a required resource is missing or
// malformed.
bool LoadProgramTexts();
// Fills texts from the installed resources, whatever it held; on failure
// texts is left empty, with no half-loaded slots.
bool LoadProgramTexts(ProgramTexts& texts);

// Loads a type 12000 list into rowCount rows of rowSize bytes, each a
// NUL-terminated string. More strings than rows, or a string of rowSize
// bytes or more, fail unless allowTruncation (then the rows are filled and
// long strings cut to rowSize - 1 bytes). A list whose bytes end early fails;
// rows filled before the failure keep their strings. The caller empties the
// rows beforehand.
bool LoadStringList(uint16_t id, char* rows, int rowCount, int rowSize, bool allowTruncation);
// Loads a type 13000 text (an empty text for length 0); fails when it is
// missing or its bytes end early, and text is then empty.
bool LoadResourceString(uint16_t id, std::string& text);
// Loads the four values of a type 14000 resource; fails when it is missing
// or shorter than eight bytes, and values are then left as they were.
bool LoadLayoutValues(uint16_t id, int16_t values[4]);

// A string-table text, at most 255 bytes; empty when there is none.
std::string LoadText(uint16_t id);

}  // namespace core
