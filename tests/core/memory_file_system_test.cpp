/*
 * Pins the behaviour of the in-memory file system that other tests use in place of a disk:
 * listings by pattern and attribute mask, the way paths are compared, and the results of opens,
 * reads and writes. Each test builds its own small tree, so nothing carries over between them.
 * Failures come back as FsResult values, which the tests compare along with the output arguments.
 */
#include "tests/support/memory_file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::FsResult;
using testing_support::MemoryFileSystem;

std::vector<std::string> ListNames(MemoryFileSystem& files, const char* pattern, uint8_t mask) {
    std::vector<std::string> names;
    platform::ListingHandle listing = platform::kNoListing;
    if (files.OpenListing("C:\\D\\", pattern, mask, listing) != FsResult::ok)
        return names;
    platform::DirEntry entry;
    while (files.NextEntry(listing, entry) == FsResult::ok)
        names.push_back(entry.name);
    files.CloseListing(listing);
    return names;
}

// The listing rules the code under test relies on must hold in the double.
TEST(MemoryFileSystemTest, ListingsFollowTheDosRules) {
    MemoryFileSystem files;
    for (const char* name : {"In.MBX", "NOTES", "a.b.c", ".hidden"}) {
        ASSERT_TRUE(files.AddFile(std::string("C:\\D\\") + name, ""));
    }
    ASSERT_TRUE(files.AddDirectory("C:\\D\\SUB.FOL"));
    ASSERT_TRUE(files.AddFile("C:\\D\\SYS.MBX", ""));
    ASSERT_TRUE(files.SetAttributes("C:\\D\\SYS.MBX", platform::kAttrSystem));
    using Names = std::vector<std::string>;
    // SYS.MBX fits the pattern too, but its system attribute keeps it out unless the mask asks for
    // such entries.
    EXPECT_EQ(ListNames(files, "*.mbx", platform::kListNormalEntries), Names{"In.MBX"});
    // "*.*" also matches NOTES, which has no dot, and the order ignores case, so a.b.c comes
    // before In.MBX. A mask of 0 then drops the directory SUB.FOL as well.
    EXPECT_EQ(ListNames(files, "*.*", platform::kListNormalEntries),
              (Names{"a.b.c", "In.MBX", "NOTES", "SUB.FOL"}));
    EXPECT_EQ(ListNames(files, "*.*", 0), (Names{"a.b.c", "In.MBX", "NOTES"}));
    EXPECT_EQ(ListNames(files, "?.b*", 0), Names{"a.b.c"});
    // With every mask bit set the system file appears, and so does .hidden, which the narrower
    // masks leave out although no attribute was set on it.
    EXPECT_EQ(ListNames(files, "*", 0xFF),
              (Names{".hidden", "a.b.c", "In.MBX", "NOTES", "SUB.FOL", "SYS.MBX"}));
}

TEST(MemoryFileSystemTest, NamesIgnoreCaseAndKeepTheirSpelling) {
    MemoryFileSystem files;
    ASSERT_TRUE(files.AddFile("C:\\Eudora\\In.mbx", "abc"));
    EXPECT_EQ(files.Contents("c:\\EUDORA\\\\IN.MBX"), "abc");
    // The directory X was never added, so ".." has to be worked out on the path's text and not by
    // visiting X.
    EXPECT_EQ(files.Contents("C:\\X\\..\\Eudora\\.\\in.MBX"), "abc");
    // Adding the file also made its parent directory, spelled as in that first path.
    EXPECT_EQ(files.List("C:\\"), std::vector<std::string>{"Eudora"});
    platform::EntryStatus status;
    EXPECT_EQ(files.Status("C:", status), FsResult::ok);
    EXPECT_TRUE(status.isDirectory);
    EXPECT_EQ(files.Status("C:\\A/B", status), FsResult::invalidName);
    EXPECT_EQ(files.Status("D:\\", status), FsResult::notFound);
}

// The calls a double need not make itself come from its own: an open with
// the status of what it opened, a status without the write question, and a
// read at a position.
TEST(MemoryFileSystemTest, OneLookCallsComeFromTheOthers) {
    MemoryFileSystem files;
    ASSERT_TRUE(files.AddFile("C:\\D\\RO.TXT", "12345"));
    ASSERT_TRUE(files.SetAttributes("C:\\D\\RO.TXT", platform::kAttrReadOnly));
    platform::FileHandle handle = platform::kNoFile;
    platform::EntryStatus status;
    ASSERT_EQ(files.OpenReadStatus("C:\\D\\ro.txt", handle, status), FsResult::ok);
    EXPECT_TRUE(status.isRegular);
    EXPECT_EQ(status.size, 5u);
    EXPECT_EQ(files.Close(handle), FsResult::ok);
    EXPECT_EQ(files.OpenReadStatus("C:\\D", handle, status), FsResult::isDirectory);
    // A failed open has to leave kNoFile in the handle, whatever an earlier open had put there.
    EXPECT_EQ(handle, platform::kNoFile);
    EXPECT_EQ(files.OpenReadStatus("C:\\D\\NONE", handle, status), FsResult::notFound);
    EXPECT_EQ(handle, platform::kNoFile);

    ASSERT_EQ(files.Status("C:\\D\\RO.TXT", status), FsResult::ok);
    EXPECT_TRUE(status.readOnly);
    ASSERT_EQ(files.Examine("C:\\D\\RO.TXT", status), FsResult::ok);
    // Examine leaves out the write question, so false here does not mean that the file can be
    // written; Status reports the same file as read-only.
    EXPECT_FALSE(status.readOnly);
    EXPECT_EQ(status.size, 5u);
    EXPECT_EQ(files.Examine("C:\\D\\NONE", status), FsResult::notFound);

    ASSERT_EQ(files.OpenRead("C:\\D\\RO.TXT", handle), FsResult::ok);
    char bytes[8];
    size_t got = 0;
    // Position 3 of "12345" leaves two bytes, and such a short read is still ok. Only a read that
    // starts at the end, position 5, reports endOfFile.
    ASSERT_EQ(files.ReadAt(handle, 3, bytes, sizeof bytes, got), FsResult::ok);
    EXPECT_EQ(std::string(bytes, got), "45");
    EXPECT_EQ(files.ReadAt(handle, 5, bytes, sizeof bytes, got), FsResult::endOfFile);
    EXPECT_EQ(files.Close(handle), FsResult::ok);
}

TEST(MemoryFileSystemTest, ReadChunksAndCapacity) {
    MemoryFileSystem files;
    ASSERT_TRUE(files.AddFile("C:\\F", "0123456789"));
    files.SetReadChunkLimit(3);
    platform::FileHandle handle = platform::kNoFile;
    ASSERT_EQ(files.OpenRead("C:\\F", handle), FsResult::ok);
    char buffer[16];
    size_t transferred = 0;
    // The buffer has room for all ten bytes but the limit gives three, so a caller has to loop and
    // must not take a short read for the end.
    ASSERT_EQ(files.Read(handle, buffer, sizeof buffer, transferred), FsResult::ok);
    EXPECT_EQ(transferred, 3u);
    ASSERT_EQ(files.Close(handle), FsResult::ok);

    // The capacity covers all files together: the ten bytes of C:\F and "ab" make 12, so one byte
    // more is refused and C:\G keeps what it had.
    files.SetCapacity(12);
    ASSERT_EQ(files.Create("C:\\G", handle), FsResult::ok);
    EXPECT_EQ(files.Write(handle, "ab", 2), FsResult::ok);
    EXPECT_EQ(files.Write(handle, "c", 1), FsResult::diskFull);
    EXPECT_EQ(files.Contents("C:\\G"), "ab");
    EXPECT_EQ(files.Close(handle), FsResult::ok);
    EXPECT_EQ(files.OpenHandleCount(), 0u);
}

}  // namespace
