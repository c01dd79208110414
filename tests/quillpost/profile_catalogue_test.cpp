/*
 * Runs the profile catalogue code on lmvd.ini files written to a temporary drive. The fixture
 * installs the program texts once, each test writes the catalogue it needs, and the profiles come
 * back through a sink that records the calls in order. Lookups of a single profile's directory are
 * checked for their result and for what they leave in the output string. The last test goes
 * through the reasons why a catalogue cannot be used, which needs its steps in the order given.
 */
#include "quillpost/profile_catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/resources.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_drive.h"

namespace {

using Calls = std::vector<std::pair<std::string, bool>>;

// Keeps the calls in the order they arrive, so a test can compare names, flags and order in one
// step. The name is copied because a string_view does not own its characters.
class RecordingProfileSink : public core::ProfileSink {
  public:
    void OnProfile(std::string_view name, bool isCurrentUser) override {
        calls.emplace_back(std::string(name), isCurrentUser);
    }
    Calls calls;
};

class ProfileCatalogueTest : public ::testing::Test {
  protected:
    // The resources have to be installed before the texts are loaded. Both last for the whole
    // suite, so they are set up once and not for each test.
    static void SetUpTestSuite() {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
    }

    void WriteCatalogue(std::string_view bytes) { drive.Write("WINDOWS/lmvd.ini", bytes); }

    Calls Enumerate() {
        RecordingProfileSink sink;
        quillpost::EnumerateProfiles(sink);
        return sink.calls;
    }

    testing_support::TempDrive drive;
};

struct EnumerationCase {
    const char* name;
    const char* catalogue;  // nullptr: no lmvd.ini
    Calls calls;
};

TEST_F(ProfileCatalogueTest, EnumeratesTheListedProfilesThenTheCurrentOne) {
    // The current user is a call of its own, made after the list. A listed one is therefore
    // reported twice, as bob is in the first case, and zoe comes last although her section stands
    // before Users in the file.
    const EnumerationCase cases[] = {
        {"profiles and current user",
         "[Users]\r\nann=C:\\PROFILES\\ANN\r\nbob=C:\\PROFILES\\BOB\r\n"
         "[Users Additional Info]\r\nCurrentUser=bob\r\n",
         {{"ann", false}, {"bob", false}, {"bob", true}}},
        {"names reported trimmed", "[users]\n   ann \t= C:\\A\n", {{"ann", false}}},
        {"section names ignore case",
         "[USERS]\nann=x\n[users additional info]\ncurrentuser=ann",
         {{"ann", false}, {"ann", true}}},
        {"no lmvd.ini", nullptr, {}},
        {"empty Users section",
         "[Users]\n[Users Additional Info]\nCurrentUser=ann\n",
         {{"ann", true}}},
        {"no current user", "[Users]\nann=x\n[Users Additional Info]\nOther=1\n", {{"ann", false}}},
        {"empty current user",
         "[Users]\nann=x\n[Users Additional Info]\nCurrentUser=\n",
         {{"ann", false}}},
        {"current user not listed",
         "[Users Additional Info]\nCurrentUser=zoe\n[Users]\nann=x",
         {{"ann", false}, {"zoe", true}}},
    };
    for (const EnumerationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the catalogue of the case before, without which the case with a null
        // catalogue would read the old file. Removing a file that is not there is no error.
        std::filesystem::remove(drive.Host("WINDOWS/lmvd.ini"));
        if (c.catalogue != nullptr)
            WriteCatalogue(c.catalogue);
        EXPECT_EQ(Enumerate(), c.calls);
    }
}

TEST_F(ProfileCatalogueTest, ListLongerThanTheFirstBuffersIsReadWhole) {
    // Nine bytes a name: 28 fit the first 272 bytes with the 16-byte margin,
    // 29 need one growth step, 57 two, 200 several.
    for (int names : {28, 29, 56, 57, 200}) {
        SCOPED_TRACE(names);
        std::string catalogue = "[Users]\r\n";
        Calls expected;
        for (int i = 0; i < names; ++i) {
            // Counting from 1000 keeps each name at eight characters, user1000 to user1199, or
            // nine with its terminator. The limits follow from that: 28 names take 252 bytes and
            // 268 with the margin, which fits 272, while 29 take 261 and 277, which does not.
            const std::string name = "user" + std::to_string(1000 + i);
            catalogue += name + "=C:\\P\\" + name + "\r\n";
            expected.emplace_back(name, false);
        }
        WriteCatalogue(catalogue);
        EXPECT_EQ(Enumerate(), expected);
    }
}

TEST_F(ProfileCatalogueTest, BinaryCatalogueReportsNothing) {
    // The seed is fixed, so each run sees the same bytes and a failure can be repeated.
    std::mt19937 random(11);
    std::string noise(256 * 1024, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    WriteCatalogue(noise);
    EXPECT_EQ(Enumerate(), Calls{});
    std::string directory = "old";
    EXPECT_FALSE(quillpost::GetProfileDirectory("ann", directory));
    EXPECT_EQ(directory, "");
}

// One lookup: the catalogue holds the single line entry, and query is the name asked for. When
// found is false, directory is empty, because a failed lookup has to clear the output.
struct DirectoryCase {
    const char* name;
    std::string entry;  // the "Users" line of the profile "ann"
    std::string query;
    bool found;
    std::string directory;
};

TEST_F(ProfileCatalogueTest, ResolvesAProfileNameToItsDirectory) {
    const std::string longPath = "C:\\" + std::string(400, 'p');
    const DirectoryCase cases[] = {
        {"trailing backslash added", "ann=C:\\PROFILES\\ANN", "ann", true, "C:\\PROFILES\\ANN\\"},
        {"trailing backslash kept", "ann=C:\\PROFILES\\ANN\\", "ann", true, "C:\\PROFILES\\ANN\\"},
        {"name ignores case", "Ann=C:\\A", "aNN", true, "C:\\A\\"},
        {"value read past the first buffers", "ann=" + longPath, "ann", true, longPath + "\\"},
        {"host path taken as a DOS path", "ann=" + drive.Host("profiles/ann"), "ann", true,
         "C:\\profiles\\ann\\"},
        {"profile not listed", "ann=C:\\A", "bob", false, ""},
        {"empty value", "ann=", "ann", false, ""},
        {"empty name", "ann=C:\\A", "", false, ""},
        // Longer than any line the INI reader holds: never taken whole, and the
        // growing read gives up at its bound instead of going on.
        {"value longer than any read", "ann=C:\\" + std::string(5000, 'x'), "ann", false, ""},
    };
    for (const DirectoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteCatalogue("[Users]\r\n" + c.entry +
                       "\r\n[Users Additional Info]\r\nCurrentUser=ann\r\n");
        // A value the lookup must replace or clear. Starting from an empty string, the cases that
        // find nothing could not tell a cleared output from an untouched one.
        std::string directory = "previous";
        EXPECT_EQ(quillpost::GetProfileDirectory(c.query, directory), c.found);
        EXPECT_EQ(directory, c.directory);
    }
}

// A value cut at the INI reader's line limit stays cut in any buffer: the
// lookup gives up once its buffer is past that limit, instead of reading the
// catalogue again for every growth step up to the largest buffer.
TEST_F(ProfileCatalogueTest, OverlongValueCostsOnlyAFewReads) {
    std::string catalogue = "[Users]\r\n";
    for (int i = 0; i < 2000; ++i)
        catalogue += "user" + std::to_string(i) + "=C:\\P\r\n";
    // The 2000 entries in front make each reading of the catalogue long, so needless repeats would
    // be costly.
    WriteCatalogue(catalogue + "ann=C:\\" + std::string(5000, 'x') + "\r\n");
    // No fault is set here; the wrapper serves only to count the open calls. It is built before
    // the scope that installs it and so outlives that scope.
    testing_support::FaultFileSystem counting(platform::HostFiles());
    testing_support::ScopedFileSystem installed(counting);
    std::string directory;
    EXPECT_FALSE(quillpost::GetProfileDirectory("ann", directory));
    EXPECT_LE(counting.Calls(testing_support::FsOperation::open), 20u);
}

TEST_F(ProfileCatalogueTest, MissingCatalogueHasNoProfileDirectory) {
    std::string directory = "previous";
    EXPECT_FALSE(quillpost::GetProfileDirectory("ann", directory));
    EXPECT_EQ(directory, "");
}

}  // namespace

// The steps build on each other. The file must be absent at first, then present for the faulted
// open, which shows that a file that exists but cannot be opened is told apart from a missing one.
// The drive map is replaced last, since nothing here puts the old one back. The path is reported
// even when there is no file or no drive for it.
TEST_F(ProfileCatalogueTest, CheckSaysWhyTheCatalogueCannotListProfiles) {
    const std::string file = "C:\\WINDOWS\\lmvd.ini";
    EXPECT_EQ(quillpost::CheckCatalogue().problem, quillpost::CatalogueProblem::noFile);
    EXPECT_EQ(quillpost::CheckCatalogue().file, file);

    WriteCatalogue("[Users]\r\n");
    EXPECT_EQ(quillpost::CheckCatalogue().problem, quillpost::CatalogueProblem::none);

    testing_support::FaultFileSystem faults(platform::HostFiles());
    {
        testing_support::ScopedFileSystem installed(faults);
        faults.FailCall(testing_support::FsOperation::open, 1, platform::FsResult::accessDenied);
        EXPECT_EQ(quillpost::CheckCatalogue().problem, quillpost::CatalogueProblem::unreadable);
    }

    // Only the host root: no drive of the old computer at all.
    platform::InstallDriveMap(platform::DriveMap::FromDrives({}, "C:\\WINDOWS\\"));
    EXPECT_EQ(quillpost::CheckCatalogue().problem, quillpost::CatalogueProblem::noMappedDrive);
    EXPECT_EQ(quillpost::CheckCatalogue().file, file);
}
