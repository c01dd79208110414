/*
 * Checks how the drive map is built from the environment, from a Wine prefix or from a given list,
 * and how it is searched. Most tests set variables, build a map with FromEnvironment and compare
 * its Summary with that of a map made by Expect. The fixture clears the variables first and
 * restores them afterwards. The process-wide current map is a separate copy that changes on reload
 * or install, which the last test covers.
 */
#include "platform/drive_map.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/platform/host_scopes.h"
#include "tests/support/temp_drive.h"

namespace platform {
namespace {

using testing_support::ScopedEnvironment;

// The drive variables cleared, so each test states what it relies on.
class DriveMapTest : public ::testing::Test {
  protected:
    // Drops the test's values before the scopes below reread the map.
    void TearDown() override {
        // Members are destroyed after TearDown, in reverse order, and each scope rereads the map.
        // The scopes for HOME and WINEPREFIX therefore do so while PRIMPORT_DRIVES is not yet
        // restored, and would parse a test's deliberately bad entries.
        unsetenv("PRIMPORT_DRIVES");
        unsetenv("PRIMPORT_WINDIR");
    }

    ScopedEnvironment drives_{"PRIMPORT_DRIVES", std::nullopt};
    ScopedEnvironment windir_{"PRIMPORT_WINDIR", std::nullopt};
    ScopedEnvironment prefix_{"WINEPREFIX", std::nullopt};
    // A home that does not exist keeps a real .wine directory of the person running the tests from
    // adding drives.
    ScopedEnvironment home_{"HOME", "/nonexistent-home"};
    testing_support::TempDrive scratch_;
};

// Puts a map into one comparable string, with each drive as letter=root,type; and the type as its
// number. The Windows directory is left out, so maps that differ in it alone compare equal.
std::string Summary(const DriveMap& map) {
    std::string text;
    for (const Drive& drive : map.drives()) {
        text += drive.letter;
        text += '=' + drive.hostRoot + ',' + std::to_string(static_cast<int>(drive.type)) + ';';
    }
    return text;
}

// Goes through FromDrives so that the expected map gets the same automatic Z drive as the tested
// one. Expect({}) therefore stands for a map with Z alone, not for an empty one.
std::string Expect(std::initializer_list<Drive> drives) {
    return Summary(DriveMap::FromDrives(std::vector<Drive>(drives), "C:\\WINDOWS"));
}

TEST_F(DriveMapTest, ParsesDriveVariable) {
    // Besides the types, the entries cover clean-up: a lower-case letter is raised, /media/cd/
    // loses its last slash and /net//share its double one. An entry without a type is fixed.
    setenv("PRIMPORT_DRIVES",
           "C=/srv/oldpc/c;e=/media/cd/,cdrom;F=/net//share,network;G=/r,removable", 1);
    EXPECT_EQ(Summary(DriveMap::FromEnvironment()), Expect({{'C', "/srv/oldpc/c", DriveType::fixed},
                                                            {'E', "/media/cd", DriveType::cdrom},
                                                            {'F', "/net/share", DriveType::network},
                                                            {'G', "/r", DriveType::removable},
                                                            {'Z', "/", DriveType::network}}));
}

TEST_F(DriveMapTest, PassesOverBadEntries) {
    // The type is what follows the last comma, so G=/a,b,cdrom has the root /a,b. An unknown type
    // such as floppy drops the entry instead of becoming part of the path. For a repeated letter
    // the first entry counts, whatever the case of the second.
    setenv("PRIMPORT_DRIVES", "1=/x;C/x;;D=relative;E=/e,floppy;F=;G=/a,b,cdrom;H=/h;h=/second", 1);
    testing_support::ScopedStandardError standardError;
    EXPECT_EQ(Summary(DriveMap::FromEnvironment()), Expect({{'G', "/a,b", DriveType::cdrom},
                                                            {'H', "/h", DriveType::fixed},
                                                            {'Z', "/", DriveType::network}}));
    const std::string messages = standardError.Text();
    for (const char* entry :
         {"\"1=/x\"", "\"C/x\"", "\"D=relative\"", "\"E=/e,floppy\"", "\"F=\""}) {
        EXPECT_NE(messages.find(entry), std::string::npos) << entry;
    }
    // The repeated letter is dropped without a message that quotes it, unlike the malformed
    // entries above.
    EXPECT_EQ(messages.find("/second"), std::string::npos);
}

TEST_F(DriveMapTest, ZIsTheHostRootUnlessGivenAndNeverFixed) {
    EXPECT_EQ(Summary(DriveMap::FromDrives({}, "C:\\WINDOWS")), Expect({}));
    setenv("PRIMPORT_DRIVES", "Z=/srv/z,fixed", 1);
    const DriveMap map = DriveMap::FromEnvironment();
    // The assertion ends the test before the lines below could dereference a null pointer.
    ASSERT_NE(map.Find('z'), nullptr);
    EXPECT_EQ(map.Find('Z')->hostRoot, "/srv/z");
    EXPECT_EQ(map.Find('Z')->type, DriveType::network);
}

TEST_F(DriveMapTest, FallsBackToWinePrefix) {
    namespace fs = std::filesystem;
    const std::string prefix = scratch_.Host("wine");
    scratch_.MakeDirectory("wine/drive_c/windows");
    scratch_.MakeDirectory("wine/dosdevices");
    // The links imitate dosdevices of a Wine prefix. Only c: gives a drive of its own: the target
    // of d: does not exist, com1 is not a drive letter, and z: leads to the same host root that Z
    // has anyway.
    fs::create_directory_symlink("../drive_c", prefix + "/dosdevices/c:");
    fs::create_directory_symlink("/", prefix + "/dosdevices/z:");
    fs::create_directory_symlink("/nonexistent-cd", prefix + "/dosdevices/d:");
    fs::create_directory_symlink("/", prefix + "/dosdevices/com1");
    // Resolved now, because the prefix is moved further down and the map holds the real directory,
    // not the link.
    const std::string driveC = fs::canonical(prefix + "/drive_c").string();
    const std::string expected = Expect({{'C', driveC, DriveType::fixed}});

    setenv("WINEPREFIX", prefix.c_str(), 1);
    EXPECT_EQ(Summary(DriveMap::FromEnvironment()), expected);

    unsetenv("WINEPREFIX");
    // The c: link is relative and moves along with its target, so the prefix works unchanged as
    // .wine below HOME.
    fs::rename(prefix, scratch_.Host(".wine"));
    setenv("HOME", scratch_.root().c_str(), 1);
    const std::string driveFromHome = fs::canonical(scratch_.Host(".wine/drive_c")).string();
    EXPECT_EQ(Summary(DriveMap::FromEnvironment()),
              Expect({{'C', driveFromHome, DriveType::fixed}}));

    setenv("PRIMPORT_DRIVES", "", 1);  // empty counts as unset
    EXPECT_NE(DriveMap::FromEnvironment().Find('C'), nullptr);
}

TEST_F(DriveMapTest, WithoutDrivesOrPrefixOnlyZ) {
    EXPECT_EQ(Summary(DriveMap::FromEnvironment()), Expect({}));
}

TEST_F(DriveMapTest, WindowsDirectory) {
    setenv("PRIMPORT_DRIVES", "C=/srv/c;D=/srv/c/d", 1);
    testing_support::ScopedStandardError standardError;
    // Host paths are translated by the longest matching root: /srv/c/d/win/ lies in both C and D
    // and becomes D:\win\. The result ends in one backslash whether or not the value had a final
    // separator.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "C:\\WINDOWS\\"}, {"D:\\WIN31", "D:\\WIN31\\"},
        {"C:\\WINNT\\", "C:\\WINNT\\"},  {"/srv/c/WINDOWS", "C:\\WINDOWS\\"},
        {"/srv/c/d/win/", "D:\\win\\"},  {"/opt/windows", "Z:\\opt\\windows\\"},
        {"WINDOWS", "C:\\WINDOWS\\"},  // neither form: the default, with a message
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.value_or("(unset)"));
        if (value) {
            setenv("PRIMPORT_WINDIR", value->c_str(), 1);
        } else {
            unsetenv("PRIMPORT_WINDIR");
        }
        EXPECT_EQ(DriveMap::FromEnvironment().windowsDirectory(), expected);
    }
    EXPECT_NE(standardError.Text().find("PRIMPORT_WINDIR \"WINDOWS\""), std::string::npos);
}

TEST_F(DriveMapTest, FindByHostPathTakesLongestRootAtABoundary) {
    // Z is not listed but is added at the host root, which is why /srv/cd and / still find a
    // drive.
    const DriveMap map = DriveMap::FromDrives(
        {{'C', "/srv/c", DriveType::fixed}, {'D', "/srv/c/data", DriveType::fixed}}, "C:\\W");
    const std::pair<const char*, char> cases[] = {
        {"/srv/c", 'C'},        {"/srv/c/x", 'C'},        {"/srv/cd", 'Z'},
        {"/srv/c/data/x", 'D'}, {"/srv/c/database", 'C'}, {"/", 'Z'},
    };
    for (const auto& [path, letter] : cases) {
        SCOPED_TRACE(path);
        ASSERT_NE(map.FindByHostPath(path), nullptr);
        EXPECT_EQ(map.FindByHostPath(path)->letter, letter);
    }
    const DriveMap withoutRoot = DriveMap::FromDrives({{'Z', "/srv/z", DriveType::network}}, "");
    EXPECT_EQ(withoutRoot.FindByHostPath("/elsewhere"), nullptr);
}

// The root is known by its identity, however the map spells it.
TEST_F(DriveMapTest, HostRootIsKnownByIdentity) {
    std::filesystem::create_symlink("/", scratch_.Host("root-link"));
    scratch_.MakeDirectory("plain");
    // Different spellings and a link to the root all count as the root. A path that does not exist
    // has no identity to compare, so it gives false.
    const std::pair<std::string, bool> cases[] = {
        {"/", true},
        {"/.", true},
        {"//", true},
        {"/./", true},
        {scratch_.Host("root-link"), true},
        {scratch_.Host("root-link") + "/.", true},
        {scratch_.Host("plain"), false},
        {scratch_.Host("absent"), false},
        {"/tmp", false},
    };
    for (const auto& [root, isRoot] : cases) {
        SCOPED_TRACE(root);
        EXPECT_EQ(IsHostRoot(Drive{'D', root, DriveType::fixed}), isRoot);
    }
}

TEST_F(DriveMapTest, CurrentMapFollowsReloadAndInstall) {
    setenv("PRIMPORT_DRIVES", "Q=/srv/q,removable", 1);
    ReloadDriveMap();
    ASSERT_NE(CurrentDriveMap().Find('Q'), nullptr);
    EXPECT_EQ(CurrentDriveMap().Find('Q')->type, DriveType::removable);

    // Installing replaces the map instead of adding to it, so Q is gone. The fixture's scopes
    // reread the map from the environment at the end, and R does not reach later tests.
    InstallDriveMap(DriveMap::FromDrives({{'R', "/srv/r", DriveType::cdrom}}, "R:\\"));
    EXPECT_EQ(CurrentDriveMap().Find('Q'), nullptr);
    EXPECT_NE(CurrentDriveMap().Find('r'), nullptr);
}

}  // namespace
}  // namespace platform
