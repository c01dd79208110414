// Numbers of the program's resources: string-table texts, custom texts
// (type 13000), string lists (type 12000), layout values (type 14000),
// dialog templates (type 5), bitmaps (type 2) and icons (type 3).
#pragma once

#include <cstdint>

namespace core {

namespace ResourceType {
// Types from 12000 up lie clear of the numbers below 256 that Windows keeps for its own resource
// types. A type and a number together name a resource, so a number need only be unique within its
// type: 412 is both the settings page (type 5) and the drive pictures (type 2).
inline constexpr uint16_t kStringList = 12000;
inline constexpr uint16_t kCustomText = 13000;
inline constexpr uint16_t kLayoutValues = 14000;
// This and the next two values are Windows' own RT_DIALOG, RT_BITMAP and RT_ICON. They have to
// match the types the resources are stored under, so they cannot be renumbered here alone.
inline constexpr uint16_t kDialog = 5;
// A whole file begins with the 14-byte BMP file header, which a standard Windows bitmap resource
// leaves out, so code that reads the data must allow for it.
inline constexpr uint16_t kBitmap = 2;  // a BMP file
inline constexpr uint16_t kIcon = 3;    // a PNG file
}  // namespace ResourceType

// String-table texts.
namespace TextId {
inline constexpr uint16_t kInvalidInstallDirectory = 102;
inline constexpr uint16_t kInvalidProfile = 103;
inline constexpr uint16_t kNoEudoraMailboxes = 104;
inline constexpr uint16_t kUnableToCreateDirectory = 105;
inline constexpr uint16_t kNoMemoryForMailboxes = 106;
inline constexpr uint16_t kUnableToOpenFile = 107;
inline constexpr uint16_t kUnableToCreateFile = 108;
inline constexpr uint16_t kNoEudoraSettings = 109;
inline constexpr uint16_t kMailboxesImportedInto = 110;
inline constexpr uint16_t kAttachmentsCopiedTo = 111;
inline constexpr uint16_t kOriginalsUnchanged = 112;
inline constexpr uint16_t kAttachmentListReadError = 113;
inline constexpr uint16_t kDiskWriteError = 114;
inline constexpr uint16_t kCopyingAttachments = 115;
inline constexpr uint16_t kDiskErrorWritingFile = 116;
inline constexpr uint16_t kNoMemoryForAddressBooks = 117;
inline constexpr uint16_t kImportingMailboxes = 118;
inline constexpr uint16_t kMailboxExists = 119;
inline constexpr uint16_t kAttachmentListBuildError = 120;
inline constexpr uint16_t kEnterFolderName = 121;
inline constexpr uint16_t kConvertingAddressBooks = 122;
inline constexpr uint16_t kPrefsFileNotFound = 123;
inline constexpr uint16_t kPrefsTemporaryError = 124;
inline constexpr uint16_t kNoMemory = 125;
inline constexpr uint16_t kPrefsReadError = 126;
inline constexpr uint16_t kPrefsSaveError = 127;
inline constexpr uint16_t kRunningTitle = 128;
inline constexpr uint16_t kCatalogueReadError = 130;
inline constexpr uint16_t kAttachmentOpenError = 131;
inline constexpr uint16_t kNoMemoryForAttachments = 132;
inline constexpr uint16_t kAttachmentReadError = 133;
inline constexpr uint16_t kImportedIntoProfile = 134;
inline constexpr uint16_t kAddressBooksSavedIn = 135;
inline constexpr uint16_t kSaveAddressBooksIn = 136;
inline constexpr uint16_t kCopyAttachmentsTo = 137;
inline constexpr uint16_t kCreateNewFolderIn = 138;
inline constexpr uint16_t kFolder = 139;
inline constexpr uint16_t kNo = 140;
inline constexpr uint16_t kMailboxDiskError = 141;
inline constexpr uint16_t kAttachmentDiskError = 142;
inline constexpr uint16_t kEudora = 143;
inline constexpr uint16_t kSkip = 144;
inline constexpr uint16_t kNoAddressBooksConverted = 145;
inline constexpr uint16_t kNextButton = 146;
inline constexpr uint16_t kBackButton = 147;
inline constexpr uint16_t kCancelButton = 148;
inline constexpr uint16_t kFinishedButton = 149;
inline constexpr uint16_t kFirstStepName = 150;  // "1. Welcome" to "6. Done": 150 to 155
inline constexpr uint16_t kAppendedByAnotherRun = 160;
inline constexpr uint16_t kInterruptedAppendUndone = 161;
inline constexpr uint16_t kInterruptedAppendKept = 162;
inline constexpr uint16_t kPrefsTemporaryNamesTaken = 163;
inline constexpr uint16_t kSettingsReadError = 170;
inline constexpr uint16_t kUnableToReadFile = 171;
inline constexpr uint16_t kSettingsSection = 200;
inline constexpr uint16_t kPopAccountKey = 201;
inline constexpr uint16_t kPopUserNameLabel = 202;
inline constexpr uint16_t kPopServerLabel = 203;
inline constexpr uint16_t kRealNameKey = 204;
inline constexpr uint16_t kRealNameLabel = 205;
inline constexpr uint16_t kReturnAddressKey = 206;
inline constexpr uint16_t kReturnAddressLabel = 207;
inline constexpr uint16_t kSmtpServerKey = 208;
inline constexpr uint16_t kSmtpServerLabel = 209;
inline constexpr uint16_t kLeaveMailOnServerKey = 210;
inline constexpr uint16_t kLeaveMailOnServerLabel = 211;
inline constexpr uint16_t kTrue = 212;
inline constexpr uint16_t kFalse = 213;
inline constexpr uint16_t kNoMailboxesImported = 214;
inline constexpr uint16_t kAddressBookSubdirectory = 300;
inline constexpr uint16_t kDefaultDriveRoot = 301;
inline constexpr uint16_t kDefaultAddressBookFile = 302;
inline constexpr uint16_t kLdiExtension = 303;
inline constexpr uint16_t kAddressBookFilter = 304;
inline constexpr uint16_t kDesktopAttachments = 305;
inline constexpr uint16_t kDefaultAttachments = 306;
inline constexpr uint16_t kTocExtension = 307;
inline constexpr uint16_t kDescmapName = 309;
inline constexpr uint16_t kMailboxPattern = 310;
inline constexpr uint16_t kFolderPattern = 311;
inline constexpr uint16_t kNicknameDisplayName = 312;
inline constexpr uint16_t kNicknameFileName = 313;
inline constexpr uint16_t kNicknameDirectory = 314;
inline constexpr uint16_t kNicknamePattern = 315;
inline constexpr uint16_t kEudoraIniName = 316;
inline constexpr uint16_t kNndbaseName = 317;
inline constexpr uint16_t kSbdExtension = 318;
inline constexpr uint16_t kMailSubdirectory = 319;
inline constexpr uint16_t kPrefsFileName = 320;
inline constexpr uint16_t kMainSection = 321;
inline constexpr uint16_t kInstallDirectoryKey = 322;
inline constexpr uint16_t kCurrentUserKey = 323;
inline constexpr uint16_t kUsersSection = 324;
inline constexpr uint16_t kDirRootKey = 325;
inline constexpr uint16_t kLumivard = 326;
inline constexpr uint16_t kLumivardWayfinder = 327;
inline constexpr uint16_t kMailboxFilter = 328;
inline constexpr uint16_t kExecutableFilter = 329;
inline constexpr uint16_t kProgramSubpath = 330;
inline constexpr uint16_t kImportOption = 331;
inline constexpr uint16_t kProfileOption = 332;
inline constexpr uint16_t kDll32Pattern = 333;
inline constexpr uint16_t kDll16Pattern = 334;
inline constexpr uint16_t kLdapDll = 335;
inline constexpr uint16_t kDefaultsMail = 336;
inline constexpr uint16_t kProfileCatalogueFile = 337;
inline constexpr uint16_t kUsersAdditionalInfoSection = 338;
inline constexpr uint16_t kFirstForeignNicknameName = 339;    // 339 to 343
inline constexpr uint16_t kFirstForeignNicknameFile = 344;    // 344 to 348
inline constexpr uint16_t kFirstForeignNicknameSubdir = 349;  // 349 to 353
// The program's own texts, beyond the original table.
inline constexpr uint16_t kCheckAll = 1000;
inline constexpr uint16_t kUncheckAll = 1001;
inline constexpr uint16_t kProvingImport = 1002;
inline constexpr uint16_t kModernFormChoice = 1003;
inline constexpr uint16_t kVerifyButton = 1004;
inline constexpr uint16_t kOpenFolderButton = 1005;
inline constexpr uint16_t kFolderNotShown = 1006;
inline constexpr uint16_t kMailboxesWrittenOf = 1010;
inline constexpr uint16_t kAddressBooksWrittenOf = 1011;
inline constexpr uint16_t kPartImportedIntoProfile = 1012;
inline constexpr uint16_t kSomeMailboxesImportedInto = 1013;
inline constexpr uint16_t kSomeAddressBooksIn = 1014;
inline constexpr uint16_t kDetailsButton = 1015;
inline constexpr uint16_t kDetailsMailboxes = 1016;
inline constexpr uint16_t kDetailsMailbox = 1017;
inline constexpr uint16_t kDetailsPlace = 1018;
inline constexpr uint16_t kDetailsAddressBooks = 1019;
inline constexpr uint16_t kDetailsAddressBook = 1020;
inline constexpr uint16_t kDetailsSettings = 1021;
inline constexpr uint16_t kDetailsPrefsBackup = 1022;
inline constexpr uint16_t kNoSettingsWritten = 1023;
inline constexpr uint16_t kCountOf = 1024;
// The progress window's count of the items: one of the first three with
// the item's number, then kCountTotal with their count.
inline constexpr uint16_t kMailboxCount = 1030;
inline constexpr uint16_t kAddressBookCount = 1031;
inline constexpr uint16_t kProofItemCount = 1032;
inline constexpr uint16_t kCountTotal = 1033;
// Page 2's advice on a profile catalogue that cannot list profiles: what is
// missing, then (but for an unreadable one) what to set.
inline constexpr uint16_t kNoDriveMapped = 1050;
inline constexpr uint16_t kNameTheDrives = 1051;
inline constexpr uint16_t kNoCatalogueFile = 1052;
inline constexpr uint16_t kNameTheWindowsDirectory = 1053;
inline constexpr uint16_t kUnreadableCatalogue = 1054;
// The folder-name rule: kFolderNameRefused with the name and one of the
// problems, which the command line shows too.
inline constexpr uint16_t kFolderNameTooLong = 1055;
inline constexpr uint16_t kFolderNameRefused = 1056;
inline constexpr uint16_t kReservedCharacterProblem = 1057;
inline constexpr uint16_t kControlCharacterProblem = 1058;
inline constexpr uint16_t kDotNameProblem = 1059;
inline constexpr uint16_t kEdgeBlankOrDotProblem = 1060;
inline constexpr uint16_t kSuiteSuffixProblem = 1061;
// The done page's message on targets that were kept: the heading, then a
// line for each skipped mailbox and address book.
inline constexpr uint16_t kSkippedHeading = 1062;
inline constexpr uint16_t kSkippedMailbox = 1063;
inline constexpr uint16_t kSkippedAddressBook = 1064;
// What the command line says when the wizard cannot start or is stopped.
inline constexpr uint16_t kNoDisplaySet = 1065;
inline constexpr uint16_t kNoDisplayReached = 1066;
inline constexpr uint16_t kWizardModuleNotLoaded = 1067;
inline constexpr uint16_t kNoWizardWindow = 1068;
inline constexpr uint16_t kWizardInterrupted = 1069;
// The lines of Details beyond an item's count: a mailbox's marks from the
// table of contents in the modern form (kDetailsFromTable with the three
// counts joined by kDetailsListed), an address book's left-out groups and
// merged entries.
inline constexpr uint16_t kDetailsFromTable = 1070;
inline constexpr uint16_t kDetailsWithStatus = 1071;
inline constexpr uint16_t kDetailsWithPriority = 1072;
inline constexpr uint16_t kDetailsWithLabel = 1073;
inline constexpr uint16_t kDetailsListed = 1074;
inline constexpr uint16_t kDetailsGroupsLeftOut = 1075;
inline constexpr uint16_t kDetailsEntriesMerged = 1076;
}  // namespace TextId

// Custom texts, type 13000.
namespace CustomTextId {
inline constexpr uint16_t kNoteKeyword = 800;
inline constexpr uint16_t kAliasKeyword = 801;
inline constexpr uint16_t kDescription = 802;
inline constexpr uint16_t kPersonClasses = 803;
inline constexpr uint16_t kMail = 804;
inline constexpr uint16_t kCommonName = 805;
inline constexpr uint16_t kMailInDn = 806;
inline constexpr uint16_t kDnPrefix = 807;
inline constexpr uint16_t kSurname = 808;
inline constexpr uint16_t kGivenName = 809;
inline constexpr uint16_t kOfInside = 810;
inline constexpr uint16_t kOfAtStart = 811;
inline constexpr uint16_t kGroupClasses = 812;
inline constexpr uint16_t kMemberPrefix = 813;
inline constexpr uint16_t kAttachmentMarker = 814;
inline constexpr uint16_t kOriginalAttachment = 815;
inline constexpr uint16_t kAttachmentNotFound = 816;
inline constexpr uint16_t kTextPlainType = 817;
inline constexpr uint16_t kSevenBitEncoding = 818;
inline constexpr uint16_t kUserPref = 819;
inline constexpr uint16_t kSuiteProgramFile = 820;
inline constexpr uint16_t kInboxFile = 821;
inline constexpr uint16_t kMappingsSection = 822;
inline constexpr uint16_t kBase64Encoding = 823;
inline constexpr uint16_t kDispositionPrefix = 824;
inline constexpr uint16_t kContentTypePrefix = 825;
inline constexpr uint16_t kOctetStream = 826;
inline constexpr uint16_t kNameParameter = 827;
inline constexpr uint16_t kAttachmentKey = 828;
// Only 829 and 830 exist, so code that tries all five numbers must accept that a text is not found
// and go on.
inline constexpr uint16_t kFirstExtraMarker = 829;  // 829 to 833, of which 831 to 833 are absent
}  // namespace CustomTextId

// String lists, type 12000.
namespace StringListId {
inline constexpr uint16_t kNicknameTags = 500;
inline constexpr uint16_t kLdifAttributes = 501;
inline constexpr uint16_t kPreferenceNames = 502;
}  // namespace StringListId

// Layout values, type 14000: 901 to 909.
namespace LayoutId {
inline constexpr uint16_t kButtonBar = 901;
// TextId has a kNextButton too, 146. Both are plain uint16_t, so the compiler does not notice when
// one is passed for the other; keep the namespace in the call.
inline constexpr uint16_t kNextButton = 902;
inline constexpr uint16_t kCancelButton = 903;
inline constexpr uint16_t kBackButton = 904;
inline constexpr uint16_t kSkipButton = 905;
inline constexpr uint16_t kMainWindow = 906;
inline constexpr uint16_t kStepList = 907;
inline constexpr uint16_t kFinishedButton = 908;
inline constexpr uint16_t kStepListMargins = 909;
}  // namespace LayoutId

// Dialog templates, type 5.
namespace DialogId {
inline constexpr uint16_t kSearch = 401;
inline constexpr uint16_t kProgress = 403;
inline constexpr uint16_t kMailboxExists = 404;
inline constexpr uint16_t kAddressBookExists = 405;
// The six pages run from 408 to 413 without a gap, as many as there are step names. Counted from
// 0, page 2 is 410, the mailbox page, and step name 2 is 152.
inline constexpr uint16_t kIntroPage = 408;
inline constexpr uint16_t kSearchPage = 409;
inline constexpr uint16_t kMailboxPage = 410;
inline constexpr uint16_t kAddressBookPage = 411;
inline constexpr uint16_t kSettingsPage = 412;
inline constexpr uint16_t kFinishPage = 413;
inline constexpr uint16_t kNewFolder = 424;
inline constexpr uint16_t kDirectories = 425;
inline constexpr uint16_t kSuiteRunning = 426;
}  // namespace DialogId

// Bitmaps, type 2.
namespace BitmapId {
inline constexpr uint16_t kWelcome = 407;
// The order of the pictures is their index: counted from 0, the network drive is 2 and begins 2 *
// 16 = 32 pixels in. Reordering the bitmap means changing the code that picks from it.
inline constexpr uint16_t kDrives = 412;   // 16 wide: removable, fixed, network, CD
inline constexpr uint16_t kFolders = 413;  // 16 wide: closed, open
inline constexpr uint16_t kFlatChecks = 421;
inline constexpr uint16_t kChecks = 422;  // 11 wide: unticked, ticked, half ticked
}  // namespace BitmapId

// Icons, type 3: the five pictures of the disk search, in turning order.
namespace IconId {
// Both ends belong to the range, so there are 418 - 414 + 1 = 5 pictures. To keep turning, the
// count wraps after the last: turn 7 is 414 + 7 % 5 = 416.
inline constexpr uint16_t kSearchFirst = 414;
inline constexpr uint16_t kSearchLast = 418;
}  // namespace IconId

}  // namespace core
