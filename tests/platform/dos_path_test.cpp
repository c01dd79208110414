/*
 * Checks how DOS paths are resolved to host paths and how host paths are turned back into DOS
 * paths. The fixture fills a temporary drive C with files whose names differ in case or encoding,
 * and Resolved reduces each outcome to one short string, so that successes and failures fit the
 * same tables. Tests that need another drive or another current directory set it up themselves on
 * top of that drive.
 */
#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/platform/host_scopes.h"
#include "tests/support/temp_drive.h"

namespace platform {
namespace {

using testing_support::ScopedCurrentDirectory;
using testing_support::TempDrive;

// UTF-8 names on the host, and the same names in the code pages.
const std::string kJapaneseUtf8 = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.mbx";  // 日本語.mbx
// The same three characters as in kJapaneseUtf8, two bytes each in code page 932.
const std::string kJapanese932 = "\x93\xFA\x96\x7B\x8C\xEA.mbx";
const std::string kCafeUtf8 = "Caf\xC3\xA9.mbx";
const std::string kCafe1252 = "Caf\xE9.mbx";
const std::string kAngerUtf8 = "\xC3\x84rger.mbx";  // Ärger.mbx
const std::string kAnger1252 = "\xC4rger.mbx";      // stored on the host in 1252

class DosPathTest : public ::testing::Test {
  protected:
    // TWINS and EXACT each hold two names that differ in case alone, so the temporary directory
    // must lie on a case-sensitive file system. The Anger file is stored under its 1252 bytes,
    // which are not valid UTF-8, to show that such host names are matched too.
    void SetUp() override {
        drive_.Write("EUDORA/In.mbx", "");
        drive_.Write("EUDORA/" + kJapaneseUtf8, "");
        drive_.Write("EUDORA/" + kCafeUtf8, "");
        drive_.Write("EUDORA/" + kAnger1252, "");
        drive_.Write("EUDORA/Work.fol/descmap.pce", "");
        drive_.Write("TWINS/abc", "");
        drive_.Write("TWINS/ABC", "");
        drive_.Write("EXACT/In.mbx", "");
        drive_.Write("EXACT/IN.MBX", "");
    }

    // The host path a DOS path resolves to, below the drive root; "!" and the
    // result for a failure.
    std::string Resolved(std::string_view dosPath) {
        std::string host;
        const FsResult result = ResolveDosPath(CurrentDriveMap(), dosPath, host);
        if (result != FsResult::ok)
            return std::string("!") + Describe(result);
        // The root itself has no slash after it, so the prefix test below would miss it and the
        // full path would be returned.
        if (host == drive_.root())
            return "";
        // The slash belongs to the prefix: without it, a directory beside the root whose name
        // merely begins like the root would be cut as well.
        if (host.starts_with(drive_.root() + "/"))
            return host.substr(drive_.root().size() + 1);
        return host;
    }

    TempDrive drive_;
};

TEST_F(DosPathTest, MatchesExistingEntries) {
    // A name in the exact spelling wins over one that differs in case. Without an exact match the
    // lowest byte order decides: for in.mbx, IN.MBX comes before In.mbx because N is 4E and n is
    // 6E. NEW does not exist, yet NEW\.. cancels out, and .. at the drive root stays there.
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\EUDORA\\IN.MBX", "EUDORA/In.mbx"},
        {"c:\\eudora\\in.mbx", "EUDORA/In.mbx"},
        {"C:\\EUDORA\\WORK.FOL\\DESCMAP.PCE", "EUDORA/Work.fol/descmap.pce"},
        {"C:\\\\EUDORA\\\\\\IN.MBX", "EUDORA/In.mbx"},
        {"C:\\EUDORA\\.\\NEW\\..\\IN.MBX", "EUDORA/In.mbx"},
        {"C:\\..\\..\\EUDORA\\In.mbx", "EUDORA/In.mbx"},
        {"C:EUDORA\\In.mbx", "EUDORA/In.mbx"},
        {"C:", ""},
        {"C:\\", ""},
        {"C:\\EUDORA\\" + kJapanese932, "EUDORA/" + kJapaneseUtf8},
        {"C:\\EUDORA\\" + kCafe1252, "EUDORA/" + kCafeUtf8},
        {"C:\\EUDORA\\CAF\xE9.MBX", "EUDORA/" + kCafeUtf8},
        {"C:\\EUDORA\\" + kAngerUtf8, "EUDORA/" + kAnger1252},
        {"C:\\TWINS\\Abc", "TWINS/ABC"},  // equal matches: the first in byte order
        {"C:\\EXACT\\IN.MBX", "EXACT/IN.MBX"},
        {"C:\\EXACT\\in.mbx", "EXACT/IN.MBX"},
    };
    for (const auto& [dosPath, host] : cases) {
        SCOPED_TRACE(dosPath);
        EXPECT_EQ(Resolved(dosPath), host);
    }
}

// What is created is named in UTF-8; an existing entry keeps its own name.
TEST_F(DosPathTest, UnmatchedComponentsAreSpeltInUtf8) {
    EXPECT_EQ(Resolved("C:\\eudora\\New Folder\\OUT.MBX"), "EUDORA/New Folder/OUT.MBX");
    // In.mbx is a file, but resolving only maps names: the rest is appended, and failing is left
    // to whoever opens the path.
    EXPECT_EQ(Resolved("C:\\EUDORA\\IN.MBX\\x"), "EUDORA/In.mbx/x");
    EXPECT_EQ(Resolved("C:\\EUDORA\\*.mbx"), "EUDORA/*.mbx");
    EXPECT_EQ(Resolved("C:\\EUDORA\\Gr\xFC\xDF"
                       "e\\Gr\xFC\xDF"
                       "e.mbx"),
              "EUDORA/Gr\xC3\xBC\xC3\x9F"
              "e/Gr\xC3\xBC\xC3\x9F"
              "e.mbx");
    // No entry matches this name, and its bytes are already valid UTF-8, so they are kept. Read as
    // 1252, C3 A9 would turn into two characters.
    EXPECT_EQ(Resolved("C:\\EUDORA\\Caf\xC3\xA9\\x"), "EUDORA/Caf\xC3\xA9/x");
    EXPECT_EQ(Resolved("C:\\EUDORA\\" + kAnger1252 + "\\x"), "EUDORA/" + kAnger1252 + "/x");
}

TEST_F(DosPathTest, RejectsInvalidPaths) {
    // The explicit length 10 keeps the NUL and the four letters after it in the string. Drive 1 is
    // a malformed name, whereas Q is a proper letter that the map does not hold, hence the
    // different result.
    const std::pair<std::string, std::string> cases[] = {
        {"", "!invalid name"},
        {"C:\\EUDORA/IN.MBX", "!invalid name"},
        {"C:\\EUDORA\\IN:MBX", "!invalid name"},
        {"C:\\EUDORA\\C:\\IN.MBX", "!invalid name"},
        {std::string("C:\\EU\0DORA", 10), "!invalid name"},
        {"1:\\EUDORA", "!invalid name"},
        {"Q:\\EUDORA", "!not found"},
    };
    for (const auto& [dosPath, result] : cases) {
        SCOPED_TRACE(dosPath);
        EXPECT_EQ(Resolved(dosPath), result);
    }
}

TEST_F(DosPathTest, RelativePathsStartAtTheCurrentDirectory) {
    // Being local, this scope returns to the old directory before the fixture removes the
    // temporary drive.
    ScopedCurrentDirectory inEudora(drive_.Host("EUDORA"));
    ASSERT_TRUE(inEudora.changed());
    EXPECT_EQ(CurrentDosDirectory(CurrentDriveMap()), "C:\\EUDORA\\");
    EXPECT_EQ(Resolved("IN.MBX"), "EUDORA/In.mbx");
    EXPECT_EQ(Resolved("work.fol\\DESCMAP.PCE"), "EUDORA/Work.fol/descmap.pce");
    EXPECT_EQ(Resolved("..\\TWINS\\abc"), "TWINS/abc");
    // A leading backslash without a drive letter means the root of the current drive, so EUDORA
    // plays no part.
    EXPECT_EQ(Resolved("\\EXACT\\IN.MBX"), "EXACT/IN.MBX");
}

TEST_F(DosPathTest, HostToDosPathTakesTheLongestRoot) {
    drive_.MakeDirectory("data");
    // D lies inside the root of C, so a path below data has two candidate drives and the longer
    // root must win. The path /database shares the letters but not the whole component, and stays
    // on C.
    drive_.AddDrive('D', drive_.Host("data"));
    const DriveMap& map = CurrentDriveMap();
    const std::string root = drive_.root();
    const std::pair<std::string, std::string> cases[] = {
        {root, "C:\\"},
        {root + "/", "C:\\"},
        {root + "/EUDORA/In.mbx", "C:\\EUDORA\\In.mbx"},
        {root + "/data/x", "D:\\x"},
        {root + "/database", "C:\\database"},
        {root + "//EUDORA/./x/../In.mbx", "C:\\EUDORA\\In.mbx"},
        {"/usr/share", "Z:\\usr\\share"},
        {"/", "Z:\\"},
    };
    for (const auto& [host, dosPath] : cases) {
        SCOPED_TRACE(host);
        EXPECT_EQ(HostToDosPath(map, host), dosPath);
    }
    // Z is otherwise added at the host root and catches every absolute path. Giving it another
    // root leaves /usr without a drive, which is reported as an empty string.
    const DriveMap withoutRoot = DriveMap::FromDrives({{'Z', root, DriveType::network}}, "");
    EXPECT_EQ(HostToDosPath(withoutRoot, "/usr"), "");
}

TEST_F(DosPathTest, AcceptPathTurnsOnlyHostPathsIntoDosPaths) {
    EXPECT_EQ(AcceptPath(drive_.Host("EUDORA")), "C:\\EUDORA");
    EXPECT_EQ(AcceptPath("C:\\EUDORA"), "C:\\EUDORA");
    EXPECT_EQ(AcceptPath("EUDORA\\IN.MBX"), "EUDORA\\IN.MBX");
    // This replaces the whole map, so neither C nor a Z at the host root is left to hold /usr.
    InstallDriveMap(DriveMap::FromDrives({{'Z', drive_.root(), DriveType::network}}, ""));
    EXPECT_EQ(AcceptPath("/usr"), "/usr");  // no drive holds it
}

TEST_F(DosPathTest, ResolvingThroughALinkLoopEnds) {
    // The link points to itself, so nothing below it can be looked up. The name LOOP still matches
    // the entry, and x is appended as an unmatched component.
    std::filesystem::create_symlink("loop", drive_.Host("loop"));
    EXPECT_EQ(Resolved("C:\\LOOP\\x"), "loop/x");
}

}  // namespace
}  // namespace platform
