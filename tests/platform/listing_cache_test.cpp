#include "platform/listing_cache.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/support/temp_drive.h"

namespace {

using platform::Files;
using platform::FsResult;
using testing_support::TempDrive;

bool Exists(const TempDrive& drive, const std::string& relative) {
    platform::EntryStatus status;
    return Files().Status(drive.Dos(relative), status) == FsResult::ok;
}

void WriteOutside(const TempDrive& drive, const std::string& relative) {
    std::ofstream(drive.Host(relative)) << "x";
}

// Within a run a directory is listed once: a name another program adds in
// other letter case is not seen until the run ends.
TEST(ListingCacheTest, ADirectoryIsListedOncePerRun) {
    TempDrive drive;
    drive.MakeDirectory("DIR");
    {
        platform::ListingCacheScope run;
        EXPECT_FALSE(Exists(drive, "DIR\\foo.txt"));
        WriteOutside(drive, "DIR/FOO.TXT");
        EXPECT_FALSE(Exists(drive, "DIR\\foo.txt"));
        EXPECT_TRUE(Exists(drive, "DIR\\FOO.TXT"));  // the exact name needs no listing
        {
            platform::ListingCacheScope nested;
            EXPECT_FALSE(Exists(drive, "DIR\\foo.txt"));
        }
        EXPECT_FALSE(Exists(drive, "DIR\\foo.txt"));
    }
    EXPECT_TRUE(Exists(drive, "DIR\\foo.txt"));
    // Without a run every lookup lists afresh.
    WriteOutside(drive, "DIR/Bar");
    EXPECT_TRUE(Exists(drive, "DIR\\BAR"));
}

// What the run creates, renames and deletes itself is kept in the listing.
TEST(ListingCacheTest, TheRunsOwnChangesAreKept) {
    TempDrive drive;
    drive.MakeDirectory("DIR");
    platform::ListingCacheScope run;
    EXPECT_FALSE(Exists(drive, "DIR\\NEW.TXT"));
    platform::FileHandle handle = platform::kNoFile;
    ASSERT_EQ(Files().Create(drive.Dos("DIR\\New.txt"), handle), FsResult::ok);
    ASSERT_EQ(Files().Close(handle), FsResult::ok);
    EXPECT_TRUE(Exists(drive, "DIR\\NEW.TXT"));
    ASSERT_EQ(Files().CreateNew(drive.Dos("DIR\\Other"), handle), FsResult::ok);
    ASSERT_EQ(Files().Close(handle), FsResult::ok);
    ASSERT_EQ(Files().Rename(drive.Dos("DIR\\other"), drive.Dos("DIR\\Moved")), FsResult::ok);
    EXPECT_FALSE(Exists(drive, "DIR\\OTHER"));
    EXPECT_TRUE(Exists(drive, "DIR\\MOVED"));
    ASSERT_EQ(Files().Delete(drive.Dos("DIR\\new.txt")), FsResult::ok);
    EXPECT_FALSE(Exists(drive, "DIR\\NEW.TXT"));
    ASSERT_EQ(Files().MakeDirectory(drive.Dos("DIR\\Sub")), FsResult::ok);
    platform::EntryStatus status;
    ASSERT_EQ(Files().Status(drive.Dos("DIR\\SUB"), status), FsResult::ok);
    EXPECT_TRUE(status.isDirectory);
    EXPECT_EQ(drive.List("DIR"), (std::vector<std::string>{"Moved", "Sub"}));
}

// A name about to be made in a directory the run has listed is looked up in
// that listing: an entry in other letter case is the one made over, and one
// of the exact name that another program made since is met by the call
// itself.
TEST(ListingCacheTest, ANameAboutToBeMadeIsLookedUpInTheListing) {
    TempDrive drive;
    drive.MakeDirectory("DIR");
    WriteOutside(drive, "DIR/Old.txt");
    platform::ListingCacheScope run;
    EXPECT_FALSE(Exists(drive, "DIR\\none"));
    platform::FileHandle handle = platform::kNoFile;
    EXPECT_EQ(Files().CreateNew(drive.Dos("DIR\\OLD.TXT"), handle), FsResult::alreadyExists);
    WriteOutside(drive, "DIR/Late");
    EXPECT_EQ(Files().CreateNew(drive.Dos("DIR\\Late"), handle), FsResult::alreadyExists);
    for (const char* target : {"DIR\\old.txt", "DIR\\Late"}) {
        ASSERT_EQ(Files().CreateNew(drive.Dos("DIR\\tmp"), handle), FsResult::ok);
        ASSERT_EQ(Files().Write(handle, target, 3), FsResult::ok);
        ASSERT_EQ(Files().Close(handle), FsResult::ok);
        ASSERT_EQ(Files().Rename(drive.Dos("DIR\\tmp"), drive.Dos(target)), FsResult::ok);
    }
    EXPECT_EQ(drive.List("DIR"), (std::vector<std::string>{"Late", "Old.txt"}));
    EXPECT_EQ(drive.Read("DIR/Old.txt"), "DIR");
    EXPECT_EQ(Files().MakeDirectory(drive.Dos("DIR\\LATE")), FsResult::alreadyExists);
}

// The cached lookup chooses as the listing does: equal but for ASCII case
// first, the first in byte order among equals; a name in another encoding
// only when the wanted name is not ASCII.
TEST(ListingCacheTest, TheListingChoosesLikeTheDirectory) {
    platform::CachedListing listing;
    for (const char* name : {"readme", "README", "ReadMe", "caf\xc3\xa9", "x"})
        listing.Add(name);
    listing.Add("x");
    EXPECT_EQ(listing.byFoldedName.count("readme"), 3u);
    EXPECT_EQ(listing.byFoldedName.count("x"), 1u);
    EXPECT_EQ(listing.nonAscii, std::vector<std::string>{"caf\xc3\xa9"});
    listing.Remove("caf\xc3\xa9");
    listing.Remove("README");
    EXPECT_TRUE(listing.nonAscii.empty());
    EXPECT_EQ(listing.byFoldedName.count("readme"), 2u);

    TempDrive drive;
    drive.MakeDirectory("D");
    for (const char* name : {"ReadMe", "README", "caf\xc3\xa9"})
        WriteOutside(drive, std::string("D/") + name);
    platform::ListingCacheScope run;
    // The host file system answers the same with the listing kept.
    EXPECT_TRUE(Exists(drive, "D\\readme"));
    EXPECT_TRUE(Exists(drive, "D\\CAF\xc3\xa9"));
    EXPECT_TRUE(Exists(drive, "D\\caf\xe9"));  // code page 1252 for the UTF-8 name
    EXPECT_FALSE(Exists(drive, "D\\cafe"));
}

// Directories a path went through are known for the run, until the run
// removes or renames them (with what lies below).
TEST(ListingCacheTest, KnownDirectoriesGoWithWhatTheRunRemoves) {
    platform::ListingCache cache;
    for (const char* path : {"/a/b", "/a/b/c", "/ab"})
        cache.NoteDirectory(path);
    cache.NoteRemoved("/a/b");
    EXPECT_FALSE(cache.IsKnownDirectory("/a/b"));
    EXPECT_FALSE(cache.IsKnownDirectory("/a/b/c"));
    EXPECT_TRUE(cache.IsKnownDirectory("/ab"));

    TempDrive drive;
    drive.MakeDirectory("OLD/SUB");
    platform::ListingCacheScope run;
    EXPECT_TRUE(Exists(drive, "OLD\\SUB"));
    ASSERT_EQ(Files().Rename(drive.Dos("OLD"), drive.Dos("NEW")), FsResult::ok);
    EXPECT_FALSE(Exists(drive, "OLD\\SUB"));
    EXPECT_TRUE(Exists(drive, "NEW\\SUB"));
}

}  // namespace
