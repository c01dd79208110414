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

// The slots LoadProgramTexts fills. Rows beyond the loaded strings, and
// markers whose resource is absent, hold empty strings.
struct ProgramTexts {
    char nicknameTags[kNicknameTagRows][kTextRowSize];      // 12000/500: "<name:", ...
    char ldifAttributes[kLdifAttributeRows][kTextRowSize];  // 12000/501: "xzephyranickname: ", ...
    char preferenceNames[kPreferenceNameRows][kTextRowSize];  // 12000/502

    // String-table texts loaded at start.
    std::string ldiExtension;         // 303 ".ldi"
    std::string tocExtension;         // 307 ".toc"
    std::string descmapName;          // 309 "descmap.pce"
    std::string mailboxPattern;       // 310 "*.mbx"
    std::string folderPattern;        // 311 "*.fol"
    std::string nicknameDisplayName;  // 312 "Nickname"
    std::string nicknameFileName;     // 313 "nndbase.txt"
    std::string nicknameDirectory;    // 314 "Nickname"
    std::string nicknamePattern;      // 315 "*.txt"
    std::string eudoraIniName;        // 316 "eudora.ini"
    std::string nndbaseName;          // 317 "nndbase"
    std::string sbdExtension;         // 318 ".sbd"
    std::string prefsFileName;        // 320 "prefs.js"

    // Custom texts, type 13000.
    std::string noteKeyword;                                // 800
    std::string aliasKeyword;                               // 801
    std::string description;                                // 802
    std::string personClasses;                              // 803
    std::string mail;                                       // 804
    std::string commonName;                                 // 805
    std::string mailInDn;                                   // 806
    std::string dnPrefix;                                   // 807
    std::string surname;                                    // 808
    std::string givenName;                                  // 809
    std::string ofInside;                                   // 810
    std::string ofAtStart;                                  // 811
    std::string groupClasses;                               // 812
    std::string memberPrefix;                               // 813
    std::string attachmentMarkers[kAttachmentMarkerSlots];  // 814, 829 to 833
    std::string originalAttachment;                         // 815
    std::string attachmentNotFound;                         // 816
    std::string textPlainType;                              // 817
    std::string sevenBitEncoding;                           // 818
    std::string userPref;                                   // 819
    std::string suiteProgramFile;                           // 820
    std::string inboxFile;                                  // 821
    std::string mappingsSection;                            // 822
    std::string base64Encoding;                             // 823
    std::string dispositionPrefix;                          // 824
    std::string contentTypePrefix;                          // 825
    std::string octetStream;                                // 826
    std::string nameParameter;                              // 827
    std::string attachmentKey;                              // 828
    uint32_t userPrefLength = 0;                            // length of 819 in bytes
    uint32_t attachmentKeyLength = 0;                       // length of 828 in bytes

    bool loaded = false;
};

// The program-wide slots (empty until LoadProgramTexts).
const ProgramTexts& Texts();

// Fills the slots from the installed resources; a second call does nothing
// and succeeds. Fails when a required resource is missing or malformed.
bool LoadProgramTexts();
// Empties the slots again (the next LoadProgramTexts loads afresh).
void FreeProgramTexts();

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
