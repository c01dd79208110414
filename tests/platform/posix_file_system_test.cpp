/*
 * Runs the process's file system, through its DOS-path interface, against a temporary drive and
 * checks both the results it returns and what is left on the host. A test usually prepares entries
 * with host-side calls, acts through DOS paths that often differ in letter case, and then looks at
 * the host again. One group swaps the host's read and write for functions that interrupt, shorten
 * or fail transfers, steered by globals that must be reset before a test starts. The last test
 * puts another file system in place of the host one and has to take it out again before that
 * object dies.
 */
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

#include "platform/file_system.h"
#include "tests/platform/host_scopes.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/temp_drive.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing_support::ForwardingFileSystem;
using testing_support::ScopedHostCalls;
using testing_support::ScopedUnprivileged;
using testing_support::TempDrive;

// files_ is a reference bound when the fixture is built, so it keeps naming the file system of
// that moment even if a test installs another one later. A test about replacement has to call
// Files() afresh. drive_ is a member, so each test gets its own drive and no entries pass from one
// test to the next.
class PosixFileSystemTest : public ::testing::Test {
  protected:
    FileSystem& files_ = Files();
    TempDrive drive_;

    // The whole content of a file, read through the file system in small
    // pieces; "!" and the result when it cannot be opened.
    std::string ReadAll(std::string_view dosPath) {
        FileHandle handle = kNoFile;
        if (FsResult result = files_.OpenRead(dosPath, handle); result != FsResult::ok) {
            return std::string("!") + Describe(result);
        }
        std::string content;
        // Three bytes force several reads for most contents, so joining the pieces is exercised
        // too: "hello" would come as "hel" and "lo".
        char buffer[3];
        size_t got = 0;
        // A short last piece still comes back as ok, and endOfFile comes on the next call with
        // nothing read, so appending only on ok loses no bytes.
        while (files_.Read(handle, buffer, sizeof buffer, got) == FsResult::ok) {
            content.append(buffer, got);
        }
        EXPECT_EQ(files_.Close(handle), FsResult::ok);
        return content;
    }

    // Gives back the result of the create or, if that worked, of the write; a failing close is
    // reported as a test failure instead. Create empties a file that is already there, so
    // afterwards the file holds exactly the given bytes.
    FsResult WriteFile(std::string_view dosPath, std::string_view bytes) {
        FileHandle handle = kNoFile;
        if (FsResult result = files_.Create(dosPath, handle); result != FsResult::ok) {
            return result;
        }
        const FsResult written = files_.Write(handle, bytes.data(), bytes.size());
        EXPECT_EQ(files_.Close(handle), FsResult::ok);
        return written;
    }

    // Returns the matching names sorted, or a single "!" and result text when the listing cannot
    // be opened, so a test can compare either outcome with one vector. The optional entries are
    // appended in the order the listing gave them, not sorted; a caller that needs an order sorts
    // them itself.
    std::vector<std::string> ListNames(std::string_view directory, std::string_view pattern,
                                       uint8_t mask, std::vector<DirEntry>* entries = nullptr) {
        std::vector<std::string> names;
        ListingHandle listing = kNoListing;
        if (FsResult result = files_.OpenListing(directory, pattern, mask, listing);
            result != FsResult::ok) {
            return {std::string("!") + Describe(result)};
        }
        DirEntry entry;
        while (files_.NextEntry(listing, entry) == FsResult::ok) {
            names.push_back(entry.name);
            if (entries != nullptr)
                entries->push_back(entry);
        }
        // The loop has already met one result other than ok; asking again checks that the cause
        // was the end and that the end is still reported on a repeated call.
        EXPECT_EQ(files_.NextEntry(listing, entry), FsResult::noMoreEntries);
        files_.CloseListing(listing);
        // Host directories come in no fixed order. std::string compares bytes, so expected lists
        // put capitals before small letters: "Out.mbx" comes before "link.mbx".
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(PosixFileSystemTest, ReadsInPiecesUpToEndOfFile) {
    drive_.Write("DATA/a.txt", "hello");
    FileHandle handle = kNoFile;
    ASSERT_EQ(files_.OpenRead("C:\\DATA\\A.TXT", handle), FsResult::ok);
    char buffer[16];
    // got and atEnd start with values the first calls must change, so a call that leaves its
    // output untouched is noticed.
    size_t got = 99;
    bool atEnd = true;

    ASSERT_EQ(files_.Read(handle, buffer, 3, got), FsResult::ok);
    EXPECT_EQ(std::string(buffer, got), "hel");
    EXPECT_EQ(files_.AtEnd(handle, atEnd), FsResult::ok);
    EXPECT_FALSE(atEnd);

    // Asks for 16 bytes with 2 left: a short read is a success, and got tells how much of the
    // buffer is valid.
    ASSERT_EQ(files_.Read(handle, buffer, sizeof buffer, got), FsResult::ok);
    EXPECT_EQ(std::string(buffer, got), "lo");
    // The end is known as soon as the last byte has been read, without a further read that fails
    // first, unlike feof in the C library.
    EXPECT_EQ(files_.AtEnd(handle, atEnd), FsResult::ok);
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(files_.Read(handle, buffer, sizeof buffer, got), FsResult::endOfFile);
    EXPECT_EQ(got, 0u);

    // Having met endOfFile does not stick to the handle: after a seek back to 1 the remaining four
    // bytes can be read.
    ASSERT_EQ(files_.Seek(handle, 1), FsResult::ok);
    ASSERT_EQ(files_.Read(handle, buffer, sizeof buffer, got), FsResult::ok);
    EXPECT_EQ(std::string(buffer, got), "ello");
    EXPECT_EQ(files_.Close(handle), FsResult::ok);

    EXPECT_EQ(files_.Read(handle, buffer, sizeof buffer, got), FsResult::badHandle);
    // atEnd still holds true from the check after "lo", so the false expected below shows that a
    // bad handle also sets the output. A loop that runs until the end therefore cannot rely on
    // AtEnd alone to stop on a bad handle.
    EXPECT_EQ(files_.AtEnd(handle, atEnd), FsResult::badHandle);
    EXPECT_FALSE(atEnd);
    EXPECT_EQ(files_.Close(handle), FsResult::badHandle);
    EXPECT_EQ(files_.Close(kNoFile), FsResult::badHandle);
    EXPECT_EQ(files_.Write(12345, "x", 1), FsResult::badHandle);
}

TEST_F(PosixFileSystemTest, UpdateCreateAndCreateNew) {
    drive_.Write("a.txt", "hello");
    FileHandle handle = kNoFile;
    // The second argument says whether to empty the file. With false the content stays and writing
    // begins at position 0, so "HE" covers "he" and, after the seek to the end, "!" makes
    // "HEllo!".
    ASSERT_EQ(files_.OpenUpdate("C:\\A.TXT", false, handle), FsResult::ok);
    EXPECT_EQ(files_.Write(handle, "HE", 2), FsResult::ok);
    EXPECT_EQ(files_.SeekToEnd(handle), FsResult::ok);
    EXPECT_EQ(files_.Write(handle, "!", 1), FsResult::ok);
    EXPECT_EQ(files_.Sync(handle), FsResult::ok);
    EXPECT_EQ(files_.Close(handle), FsResult::ok);
    EXPECT_EQ(drive_.Read("a.txt"), "HEllo!");

    ASSERT_EQ(files_.OpenUpdate("C:\\a.txt", true, handle), FsResult::ok);
    EXPECT_EQ(files_.Close(handle), FsResult::ok);
    EXPECT_EQ(drive_.Read("a.txt"), "");

    EXPECT_EQ(WriteFile("C:\\New.txt", "one"), FsResult::ok);
    EXPECT_EQ(WriteFile("C:\\NEW.TXT", "two"), FsResult::ok);  // empties the same file
    // The second create was spelled NEW.TXT but must not make a second entry or change the first
    // one's letter case; the host still shows New.txt alone.
    EXPECT_EQ(drive_.List(""), (std::vector<std::string>{"New.txt", "a.txt"}));
    EXPECT_EQ(ReadAll("C:\\new.txt"), "two");

    // handle still holds the number of the file closed above. A refused CreateNew must overwrite
    // it with kNoFile, or a caller could go on with a stale handle.
    EXPECT_EQ(files_.CreateNew("C:\\NEW.TXT", handle), FsResult::alreadyExists);
    EXPECT_EQ(handle, kNoFile);
    ASSERT_EQ(files_.CreateNew("C:\\fresh.txt", handle), FsResult::ok);
    EXPECT_EQ(files_.Close(handle), FsResult::ok);
}

TEST_F(PosixFileSystemTest, CreatedFilesTakeTheUmask) {
    // The umask belongs to the whole process. It is put back right after the two creates and
    // before the ASSERT lines, since a failing ASSERT leaves the test and would carry 027 into
    // later tests.
    const mode_t previous = umask(027);
    EXPECT_EQ(WriteFile("C:\\masked.txt", "x"), FsResult::ok);
    EXPECT_EQ(files_.MakeDirectory("C:\\MASKED"), FsResult::ok);
    umask(previous);
    struct stat status;
    ASSERT_EQ(stat(drive_.Host("masked.txt").c_str(), &status), 0);
    // A plain file asks for 0666 and loses the mask's bits: 0666 without 027 is 0640. A directory
    // asks for 0777, which gives 0750 below.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    ASSERT_EQ(stat(drive_.Host("MASKED").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0750u);
}

// A run asks the umask once, as its listings begin: asking it means setting
// it, which no thread may do while others create files. Plain permissions
// given within the run use that answer.
TEST_F(PosixFileSystemTest, ARunUsesTheUmaskItBeganWith) {
    drive_.Write("source.txt", "x");
    // The source is 0444: group and others can read it, so it takes nothing away from the plain
    // permissions, and the modes checked below depend on the umask alone.
    fs::permissions(drive_.Host("source.txt"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const mode_t previous = umask(022);
    FileHandle handle = kNoFile;
    {
        // The scope takes its answer while the umask is 022. The change to 077 on the next line
        // comes after that and must not show in new.txt, but must show in after.txt, which is made
        // once the scope has closed.
        const ListingCacheScope run;
        umask(077);
        ASSERT_EQ(files_.CreateNew("C:\\new.txt", handle), FsResult::ok);
        EXPECT_EQ(files_.UsePlainPermissions(handle, {"C:\\source.txt"}), FsResult::ok);
        EXPECT_EQ(files_.Close(handle), FsResult::ok);
    }
    ASSERT_EQ(files_.CreateNew("C:\\after.txt", handle), FsResult::ok);
    EXPECT_EQ(files_.UsePlainPermissions(handle, {"C:\\source.txt"}), FsResult::ok);
    EXPECT_EQ(files_.Close(handle), FsResult::ok);
    umask(previous);
    struct stat status;
    ASSERT_EQ(stat(drive_.Host("new.txt").c_str(), &status), 0);
    // 0666 without 022 is 0644, the mask the run began with; outside the run 0666 without 077 is
    // 0600. Owner write is there although the 0444 source lacks it.
    EXPECT_EQ(status.st_mode & 0777, 0644u);
    ASSERT_EQ(stat(drive_.Host("after.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// Temporary files are private; a file that replaces another takes its bits,
// one that replaces nothing the bits of a plain create.
TEST_F(PosixFileSystemTest, PrivateFilesAndTheirPermissions) {
    const mode_t previous = umask(022);
    FileHandle handle = kNoFile;
    ASSERT_EQ(files_.CreateNew("C:\\temp", handle), FsResult::ok);
    // Gives 0 when the entry cannot be looked at, which matches none of the expected modes. The
    // mask 07777 keeps the set-id and sticky bits, so one of those set by mistake would fail the
    // comparison.
    auto mode = [this](std::string_view relative) {
        struct stat status;
        return stat(drive_.Host(relative).c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
    };
    // CreateNew gives 0600 whatever the umask would allow; with 022 a plain create would have
    // given 0644. Wider access comes only from a later call on the open handle.
    EXPECT_EQ(mode("temp"), 0600u);
    drive_.Write("old", "x");
    fs::permissions(drive_.Host("old"), static_cast<fs::perms>(0640));
    EXPECT_EQ(files_.MatchPermissions(handle, "C:\\OLD"), FsResult::ok);
    EXPECT_EQ(mode("temp"), 0640u);
    EXPECT_EQ(files_.UsePlainPermissions(handle, {}), FsResult::ok);
    EXPECT_EQ(mode("temp"), 0644u);
    // A source the group or others cannot read keeps them out of its copy.
    for (const auto& [source, expected] :
         {std::pair{0600u, 0600u}, std::pair{0640u, 0640u}, std::pair{0604u, 0604u}}) {
        // The plain mode here is 0644. A source of 0640 takes the read bit from others and one of
        // 0604 takes it from the group, while 0600 takes both.
        fs::permissions(drive_.Host("old"), static_cast<fs::perms>(source));
        EXPECT_EQ(files_.UsePlainPermissions(handle, {"C:\\OLD"}), FsResult::ok);
        EXPECT_EQ(mode("temp"), expected) << std::oct << source;
    }
    // A source that cannot be looked at counts as one nobody else may read: the call succeeds, but
    // the file falls back to 0600. MatchPermissions has no such fallback and reports notFound.
    EXPECT_EQ(files_.UsePlainPermissions(handle, {"C:\\none"}), FsResult::ok);
    EXPECT_EQ(mode("temp"), 0600u);
    EXPECT_EQ(files_.MatchPermissions(handle, "C:\\none"), FsResult::notFound);
    // A copy takes its source's times.
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    // A year back is far from the time temp was written, so equal times can only come from the
    // copy.
    fs::last_write_time(drive_.Host("old"), past);
    EXPECT_EQ(files_.CopyTimes(handle, "C:\\OLD"), FsResult::ok);
    EXPECT_EQ(fs::last_write_time(drive_.Host("temp")), past);
    EXPECT_EQ(files_.CopyTimes(handle, "C:\\none"), FsResult::notFound);
    EntryIdentity open;
    EntryIdentity named;
    // Identity taken from the open handle and from the name must agree, which lets a caller check
    // that a name still leads to the file it has open.
    EXPECT_EQ(files_.IdentifyOpen(handle, open), FsResult::ok);
    EXPECT_EQ(files_.Identify("C:\\TEMP", named), FsResult::ok);
    EXPECT_EQ(open, named);
    EXPECT_EQ(files_.Close(handle), FsResult::ok);
    EXPECT_EQ(files_.IdentifyOpen(handle, open), FsResult::badHandle);
    umask(previous);
}

// Containment follows symbolic links, on paths that exist and on paths that
// do not exist yet; within a run, where each directory is resolved once,
// the answers are the same.
TEST_F(PosixFileSystemTest, ContainmentFollowsLinks) {
    drive_.Write("EUDORA/In.mbx", "x");
    drive_.Write("OUT/file", "x");
    fs::create_symlink(drive_.Host("EUDORA/In.mbx"), drive_.Host("OUT/link"));
    fs::create_directory_symlink(drive_.Host("EUDORA"), drive_.Host("OUT/dirlink"));
    // A link whose target lies outside the temporary drive: the path looks as if it were in
    // EUDORA, but what counts is where it ends.
    fs::create_symlink("/etc/passwd", drive_.Host("EUDORA/escape"));
    struct Case {
        const char* directory;
        const char* path;
        bool inside;
    };
    // The answer goes by resolved directories, not by text. EUDORA.old shares the letters of
    // EUDORA but is a sibling. OUT\dirlink\new\deeper does not exist, yet its existing part
    // resolves into EUDORA. OUT\dirlink\In.mbx is spelled below OUT but lies in EUDORA, so OUT
    // does not contain it. The link to /etc/passwd is outside C: and inside Z:. A directory
    // contains itself.
    const Case cases[] = {
        {"C:\\EUDORA", "C:\\EUDORA\\In.mbx", true},
        {"C:\\EUDORA\\", "C:\\eudora", true},
        {"C:\\EUDORA", "C:\\EUDORA.old\\x", false},
        {"C:\\EUDORA", "C:\\OUT\\file", false},
        {"C:\\EUDORA", "C:\\OUT\\link", true},
        {"C:\\EUDORA", "C:\\OUT\\dirlink\\new\\deeper", true},
        {"C:\\EUDORA", "C:\\EUDORA\\escape", false},
        {"C:\\", "C:\\EUDORA\\escape", false},
        {"Z:\\", "C:\\EUDORA\\escape", true},
        {"C:\\EUDORA", "C:\\EUDORA\\..\\OUT", false},
        {"C:\\EUDORA", "C:\\OUT\\dirlink", true},
        {"C:\\OUT\\dirlink", "C:\\EUDORA\\In.mbx", true},
        {"C:\\OUT", "C:\\OUT\\dirlink\\In.mbx", false},
    };
    const auto tryAll = [&](const char* when) {
        for (const Case& tried : cases) {
            SCOPED_TRACE(std::string(when) + ": " + tried.directory + " " + tried.path);
            // Starts as the opposite of the expected answer, so a call that returns ok without
            // setting it fails the case.
            bool inside = !tried.inside;
            EXPECT_EQ(files_.Contains(tried.directory, tried.path, inside), FsResult::ok);
            EXPECT_EQ(inside, tried.inside);
        }
    };
    tryAll("alone");
    platform::ListingCacheScope run;
    // The first pass within the run meets directories not resolved before, the second can use what
    // the first one kept; both must agree with the pass made without a run.
    tryAll("in a run");
    tryAll("in a run, again");
}

TEST_F(PosixFileSystemTest, FailuresComeBackAsResults) {
    drive_.Write("DIR/file.txt", "x");
    // Opening a pipe for reading normally waits until a writer appears. The pipe cases must come
    // back with accessDenied instead; a plain blocking open would hang the test here.
    mkfifo(drive_.Host("DIR/pipe").c_str(), 0666);
    // 300 characters exceed the 255 bytes that common host file systems allow for one name. The
    // result is to be invalidName, not notFound.
    const std::string tooLong = "C:\\" + std::string(300, 'n');
    FileHandle handle = kNoFile;
    EntryStatus status;
    struct Case {
        const char* name;
        // The call is kept as a function so that it runs in the loop below, after handle has been
        // reset, and not while the table is built. The lambdas hold handle and status by
        // reference, so both must outlive the table.
        std::function<FsResult()> call;
        FsResult expected;
    };
    // Several cases pin down a choice between results: going below a regular file is notFound just
    // like a missing directory, a slash makes the DOS path invalid, and an unmapped drive is
    // notFound. DIR\FILE.TXT and C:\dir already exist under other letter case, so making them is
    // refused.
    const Case cases[] = {
        {"open a missing file", [&] { return files_.OpenRead("C:\\DIR\\none", handle); },
         FsResult::notFound},
        {"open below a file", [&] { return files_.OpenRead("C:\\DIR\\file.txt\\x", handle); },
         FsResult::notFound},
        {"read a directory", [&] { return files_.OpenRead("C:\\DIR", handle); },
         FsResult::isDirectory},
        {"update a directory", [&] { return files_.OpenUpdate("C:\\DIR\\", false, handle); },
         FsResult::isDirectory},
        {"read a pipe", [&] { return files_.OpenRead("C:\\DIR\\pipe", handle); },
         FsResult::accessDenied},
        {"read a pipe with its status",
         [&] { return files_.OpenReadStatus("C:\\DIR\\pipe", handle, status); },
         FsResult::accessDenied},
        {"read a directory with its status",
         [&] { return files_.OpenReadStatus("C:\\DIR", handle, status); }, FsResult::isDirectory},
        {"read a missing file with its status",
         [&] { return files_.OpenReadStatus("C:\\DIR\\none", handle, status); },
         FsResult::notFound},
        {"create over a pipe", [&] { return files_.Create("C:\\DIR\\pipe", handle); },
         FsResult::accessDenied},
        {"create in a missing directory", [&] { return files_.Create("C:\\NODIR\\a", handle); },
         FsResult::notFound},
        {"create over a directory", [&] { return files_.Create("C:\\DIR", handle); },
         FsResult::isDirectory},
        {"open a name too long", [&] { return files_.OpenRead(tooLong, handle); },
         FsResult::invalidName},
        {"open with a slash", [&] { return files_.OpenRead("C:\\DIR/file.txt", handle); },
         FsResult::invalidName},
        {"open on a missing drive", [&] { return files_.OpenRead("Q:\\a", handle); },
         FsResult::notFound},
        {"delete a missing file", [&] { return files_.Delete("C:\\DIR\\none"); },
         FsResult::notFound},
        {"delete a directory", [&] { return files_.Delete("C:\\DIR"); }, FsResult::isDirectory},
        {"rename a missing file", [&] { return files_.Rename("C:\\none", "C:\\other"); },
         FsResult::notFound},
        {"make a directory over a file", [&] { return files_.MakeDirectory("C:\\DIR\\FILE.TXT"); },
         FsResult::alreadyExists},
        {"make a directory twice", [&] { return files_.MakeDirectory("C:\\dir"); },
         FsResult::alreadyExists},
        {"make a directory in a missing one", [&] { return files_.MakeDirectory("C:\\A\\B"); },
         FsResult::notFound},
        {"status of a missing entry", [&] { return files_.Status("C:\\DIR\\none", status); },
         FsResult::notFound},
        {"examine a missing entry", [&] { return files_.Examine("C:\\DIR\\none", status); },
         FsResult::notFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handle = kNoFile;
        EXPECT_EQ(c.call(), c.expected);
        // Whatever the reason, a failed open or create must leave kNoFile, so no file stays open
        // behind an error result.
        EXPECT_EQ(handle, kNoFile);
    }
}

TEST_F(PosixFileSystemTest, RenameReplacesAnExistingTarget) {
    drive_.Write("prefs.js", "old");
    drive_.Write("prefs.js~", "new");
    EXPECT_EQ(files_.Rename("C:\\PREFS.JS~", "C:\\PREFS.JS"), FsResult::ok);
    // The replaced entry keeps its own spelling: the target was given as PREFS.JS, but the
    // directory still shows prefs.js, now with the new content.
    EXPECT_EQ(drive_.List(""), std::vector<std::string>{"prefs.js"});
    EXPECT_EQ(drive_.Read("prefs.js"), "new");

    drive_.MakeDirectory("MAIL");
    // No entry matches the target this time, so the name is made as spelled, while the directory
    // part mail is still matched to MAIL.
    EXPECT_EQ(files_.Rename("C:\\prefs.js", "C:\\mail\\Moved.js"), FsResult::ok);
    EXPECT_EQ(drive_.Read("MAIL/Moved.js"), "new");
}

TEST_F(PosixFileSystemTest, StatusOfFilesDirectoriesAndDriveRoots) {
    drive_.Write("DIR/file.txt", "12345");
    fs::create_symlink("file.txt", drive_.Host("DIR/link"));
    struct Case {
        const char* path;
        bool isDirectory;
        bool isRegular;
        uint64_t size;
    };
    // Status follows links, so LINK reports the 5 bytes of its target and counts as a regular
    // file. Directories report size 0 instead of the host's own figure, and a drive root may be
    // given with or without the backslash.
    const Case cases[] = {
        {"C:\\DIR\\FILE.TXT", false, true, 5},
        {"C:\\DIR\\LINK", false, true, 5},
        {"C:\\DIR", true, false, 0},
        {"C:\\DIR\\", true, false, 0},
        {"C:\\", true, false, 0},
        {"C:", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EntryStatus status;
        ASSERT_EQ(files_.Status(c.path, status), FsResult::ok);
        EXPECT_EQ(status.isDirectory, c.isDirectory);
        EXPECT_EQ(status.isRegular, c.isRegular);
        EXPECT_EQ(status.size, c.size);
        EXPECT_FALSE(status.readOnly);
    }
}

// The open's own look at the file is its status, and one look at an entry
// tells all of Status but whether it may be written.
TEST_F(PosixFileSystemTest, OneLookTellsWhatAnEntryIs) {
    drive_.Write("DIR/file.txt", "12345");
    drive_.Write("DIR/private.txt", "x");
    // Owner read alone would make Status call this file read-only for a user without root's
    // rights. Examine must leave readOnly false even here, which is why the loop below compares
    // the other fields but not that one.
    fs::permissions(drive_.Host("DIR/private.txt"), fs::perms::owner_read);
    FileHandle handle = kNoFile;
    EntryStatus opened;
    ASSERT_EQ(files_.OpenReadStatus("C:\\dir\\FILE.TXT", handle, opened), FsResult::ok);
    EntryStatus asked;
    ASSERT_EQ(files_.StatusOpen(handle, asked), FsResult::ok);
    EXPECT_TRUE(opened.isRegular);
    EXPECT_EQ(opened.size, 5u);
    EXPECT_EQ(opened.modified, asked.modified);
    char bytes[8];
    size_t got = 0;
    // Looking at the status during the open must not move the position: the first read still
    // starts at byte 0 and gets the five bytes.
    ASSERT_EQ(files_.Read(handle, bytes, sizeof bytes, got), FsResult::ok);
    EXPECT_EQ(std::string(bytes, got), "12345");
    EXPECT_EQ(files_.Close(handle), FsResult::ok);

    for (const char* path : {"C:\\DIR\\FILE.TXT", "C:\\DIR\\private.txt", "C:\\DIR", "C:\\"}) {
        SCOPED_TRACE(path);
        EntryStatus examined;
        EntryStatus status;
        ASSERT_EQ(files_.Examine(path, examined), FsResult::ok);
        ASSERT_EQ(files_.Status(path, status), FsResult::ok);
        EXPECT_EQ(examined.isDirectory, status.isDirectory);
        EXPECT_EQ(examined.isRegular, status.isRegular);
        EXPECT_EQ(examined.size, status.size);
        EXPECT_EQ(examined.links, status.links);
        EXPECT_EQ(examined.modified, status.modified);
        EXPECT_FALSE(examined.readOnly);
    }
}

// A read at a position reads there whatever the file's own position, in
// whole up to the end, and leaves that position as it was.
TEST_F(PosixFileSystemTest, ReadsAtAPosition) {
    drive_.Write("DIR/file.txt", "0123456789");
    FileHandle handle = kNoFile;
    ASSERT_EQ(files_.OpenRead("C:\\DIR\\FILE.TXT", handle), FsResult::ok);
    char bytes[16];
    size_t got = 0;
    ASSERT_EQ(files_.Read(handle, bytes, 2, got), FsResult::ok);
    // The file's own position is 2 now. Sixteen bytes are asked for at offset 6 and four exist, so
    // a short read is ok; starting exactly at the size, 10, is endOfFile with got set to 0.
    ASSERT_EQ(files_.ReadAt(handle, 6, bytes, sizeof bytes, got), FsResult::ok);
    EXPECT_EQ(std::string(bytes, got), "6789");
    ASSERT_EQ(files_.ReadAt(handle, 0, bytes, 3, got), FsResult::ok);
    EXPECT_EQ(std::string(bytes, got), "012");
    EXPECT_EQ(files_.ReadAt(handle, 10, bytes, 3, got), FsResult::endOfFile);
    EXPECT_EQ(got, 0u);
    // Continues with "234", which shows that neither the two successful positioned reads nor the
    // one at the end moved the position from 2.
    ASSERT_EQ(files_.Read(handle, bytes, 3, got), FsResult::ok);
    EXPECT_EQ(std::string(bytes, got), "234");
    EXPECT_EQ(files_.Close(handle), FsResult::ok);
    EXPECT_EQ(files_.ReadAt(handle, 0, bytes, 3, got), FsResult::badHandle);
}

TEST_F(PosixFileSystemTest, IdentifySeesThroughLinks) {
    drive_.Write("DIR/SUB/file.txt", "x");
    fs::create_directory_symlink("..", drive_.Host("DIR/SUB/up"));
    EntryIdentity direct;
    EntryIdentity viaLink;
    ASSERT_EQ(files_.Identify("C:\\DIR", direct), FsResult::ok);
    ASSERT_EQ(files_.Identify("C:\\dir\\sub\\UP\\", viaLink), FsResult::ok);
    EXPECT_EQ(direct, viaLink);
    EntryIdentity other;
    ASSERT_EQ(files_.Identify("C:\\DIR\\SUB", other), FsResult::ok);
    EXPECT_FALSE(direct == other);
    EntryIdentity file;
    EntryIdentity sameFile;
    ASSERT_EQ(files_.Identify("C:\\DIR\\SUB\\file.txt", file), FsResult::ok);
    ASSERT_EQ(files_.Identify("C:\\dir\\sub\\up\\SUB\\FILE.TXT", sameFile), FsResult::ok);
    EXPECT_EQ(file, sameFile);
    EXPECT_FALSE(file == other);
    EXPECT_EQ(files_.Identify("C:\\DIR\\NONE", other), FsResult::notFound);
}

// Read-only files and unlistable directories, as a user without root's rights.
TEST_F(PosixFileSystemTest, PermissionsAreRespected) {
    drive_.Write("readonly.txt", "keep");
    drive_.Write("writable.txt", "x");
    drive_.MakeDirectory("LOCKED");
    drive_.MakeDirectory("CLOSED");
    // The drive root must let others in, or the unprivileged user could not reach the entries and
    // the checks below would fail for the wrong reason.
    fs::permissions(drive_.root(),
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(drive_.Host("readonly.txt"), fs::perms::owner_read | fs::perms::others_read);
    fs::permissions(drive_.Host("writable.txt"), fs::perms::owner_all | fs::perms::others_all);
    fs::permissions(drive_.Host("LOCKED"), fs::perms::owner_read | fs::perms::owner_exec |
                                               fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(drive_.Host("CLOSED"), fs::perms::none);

    // The modes above have to be set before rights are given up here. As a local of the test this
    // object is destroyed before the fixture's drive_, so its effect does not reach into the
    // removal of the drive.
    ScopedUnprivileged unprivileged;
    if (!unprivileged.ok())
        GTEST_SKIP() << "cannot act as an unprivileged user";
    FileHandle handle = kNoFile;
    EXPECT_EQ(files_.OpenUpdate("C:\\READONLY.TXT", false, handle), FsResult::accessDenied);
    // Asking to empty the file must be refused before anything is cut off; the last line of the
    // test checks that the content is still "keep".
    EXPECT_EQ(files_.OpenUpdate("C:\\READONLY.TXT", true, handle), FsResult::accessDenied);
    EXPECT_EQ(files_.Create("C:\\LOCKED\\new.txt", handle), FsResult::accessDenied);
    EXPECT_EQ(files_.MakeDirectory("C:\\LOCKED\\NEW"), FsResult::accessDenied);
    EXPECT_EQ(ListNames("C:\\CLOSED\\", "*.*", kListNormalEntries),
              std::vector<std::string>{"!access denied"});

    EntryStatus status;
    ASSERT_EQ(files_.Status("C:\\readonly.txt", status), FsResult::ok);
    EXPECT_TRUE(status.readOnly);
    ASSERT_EQ(files_.Status("C:\\writable.txt", status), FsResult::ok);
    EXPECT_FALSE(status.readOnly);

    std::vector<DirEntry> entries;
    // The returned names are not needed here, only the entries. The pattern keeps LOCKED and
    // CLOSED out, which leaves the two files and their read-only attribute as seen by this user.
    ListNames("C:\\", "*.txt", kListNormalEntries, &entries);
    ASSERT_EQ(entries.size(), 2u);
    for (const DirEntry& entry : entries) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.attributes, entry.name == "readonly.txt" ? kAttrReadOnly : 0);
    }
    EXPECT_EQ(drive_.Read("readonly.txt"), "keep");
}

TEST_F(PosixFileSystemTest, ListingsFollowDosRules) {
    drive_.Write("M/In.MBX", "12345");
    drive_.Write("M/Out.mbx", "");
    drive_.Write("M/notes.txt", "");
    drive_.Write("M/noext", "");
    drive_.Write("M/.hidden.mbx", "");
    drive_.MakeDirectory("M/OLD.MBX");
    drive_.MakeDirectory("M/Sub.fol");
    fs::create_symlink("In.MBX", drive_.Host("M/link.mbx"));
    // This link and the next one, which points to itself, have no target to look at. Neither
    // appears in any expected list below, and neither makes the listing fail.
    fs::create_symlink("nowhere", drive_.Host("M/dangling.mbx"));
    fs::create_symlink("self.mbx", drive_.Host("M/self.mbx"));
    fs::create_directory_symlink(".", drive_.Host("M/here.fol"));

    using Names = std::vector<std::string>;
    struct Case {
        const char* pattern;
        uint8_t mask;
        Names expected;
    };
    // The mask adds kinds of entries and does not filter to them: ordinary files come with mask 0
    // and also with kAttrDirectory. Names starting with a dot need kAttrHidden. "*.*" matches
    // names without a dot such as noext, and an empty pattern matches as widely. A link to a
    // directory is listed as a directory, so here.fol needs kAttrDirectory.
    const Case cases[] = {
        {"*.mbx", kListNormalEntries, {"In.MBX", "OLD.MBX", "Out.mbx", "link.mbx"}},
        {"*.mbx", 0, {"In.MBX", "Out.mbx", "link.mbx"}},
        {"*.MBX",
         kListNormalEntries | kAttrHidden,
         {".hidden.mbx", "In.MBX", "OLD.MBX", "Out.mbx", "link.mbx"}},
        {"*.*",
         kAttrDirectory,
         {"In.MBX", "OLD.MBX", "Out.mbx", "Sub.fol", "here.fol", "link.mbx", "noext", "notes.txt"}},
        {"", 0, {"In.MBX", "Out.mbx", "link.mbx", "noext", "notes.txt"}},
        {"in.mbx", 0, {"In.MBX"}},
        {"?UT.MBX", 0, {"Out.mbx"}},
        {"*.fol", kAttrDirectory, {"Sub.fol", "here.fol"}},
        {"none*", kListNormalEntries, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " mask " + std::to_string(c.mask));
        EXPECT_EQ(ListNames("C:\\m\\", c.pattern, c.mask), c.expected);
    }
}

TEST_F(PosixFileSystemTest, ListedAttributesAndSizes) {
    drive_.Write("M/In.MBX", "12345");
    drive_.Write("M/.hidden", "");
    drive_.MakeDirectory("M/OLD.MBX");
    fs::create_symlink("In.MBX", drive_.Host("M/link.mbx"));
    fs::create_directory_symlink("OLD.MBX", drive_.Host("M/dirlink"));
    std::vector<DirEntry> entries;
    ListNames("C:\\M", "*.*", kListNormalEntries | kAttrHidden | kAttrSystem, &entries);
    // ListNames sorts only the names it returns, so the entries are sorted here to line up with
    // the expected table.
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    // Must stop the test when the count is wrong, since the loop indexes the five-element table by
    // the entries' count. Five also means that "." and ".." are not listed, although hidden and
    // directory entries are asked for.
    ASSERT_EQ(entries.size(), 5u);
    const std::tuple<std::string, uint8_t, uint64_t> expected[] = {
        {".hidden", kAttrHidden, 0},    {"In.MBX", 0, 5},   {"OLD.MBX", kAttrDirectory, 0},
        {"dirlink", kAttrDirectory, 0}, {"link.mbx", 0, 5},
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        EXPECT_EQ(entries[i].name, std::get<0>(expected[i]));
        EXPECT_EQ(entries[i].attributes, std::get<1>(expected[i]));
        EXPECT_EQ(entries[i].size, std::get<2>(expected[i]));
    }
}

TEST_F(PosixFileSystemTest, ListingFailuresAndHandles) {
    drive_.Write("file.txt", "");
    EXPECT_EQ(ListNames("C:\\NONE\\", "*.*", 0), std::vector<std::string>{"!not found"});
    // A regular file in the place of the directory gives the same result as a missing one.
    EXPECT_EQ(ListNames("C:\\file.txt\\", "*.*", 0), std::vector<std::string>{"!not found"});
    // The pattern is for names in one directory, so either kind of separator in it makes the
    // listing fail at once instead of matching nothing.
    EXPECT_EQ(ListNames("C:\\", "A\\*.*", 0), std::vector<std::string>{"!invalid name"});
    EXPECT_EQ(ListNames("C:\\", "a/b", 0), std::vector<std::string>{"!invalid name"});
    DirEntry entry;
    EXPECT_EQ(files_.NextEntry(kNoListing, entry), FsResult::badHandle);
    EXPECT_EQ(files_.NextEntry(4711, entry), FsResult::badHandle);
    // CloseListing is checked by nothing but returning: closing no listing, or a number that was
    // not handed out, must do no harm.
    files_.CloseListing(kNoListing);
    files_.CloseListing(4711);
}

TEST_F(PosixFileSystemTest, DriveTypesComeFromTheMap) {
    drive_.AddDrive('E', drive_.root(), DriveType::cdrom);
    // Drives are numbered from A: as 0, so 2 is C:, the added E: is 4 and Z: is 25. 16 is Q:,
    // which is not mapped, and -1 and 26 lie just outside the letters; these three give none.
    EXPECT_EQ(files_.GetDriveType(2), DriveType::fixed);
    EXPECT_EQ(files_.GetDriveType(4), DriveType::cdrom);
    EXPECT_EQ(files_.GetDriveType(25), DriveType::network);
    EXPECT_EQ(files_.GetDriveType(16), DriveType::none);
    EXPECT_EQ(files_.GetDriveType(-1), DriveType::none);
    EXPECT_EQ(files_.GetDriveType(26), DriveType::none);
}

// ---- host calls that are interrupted, partial or failing ----

int interruptionsLeft = 0;
// The most bytes one replaced call transfers. It must be above 0 during a test: with 0 a read
// would return 0, which means end of file.
size_t pieceSize = 0;
// The errno that both replaced calls fail with, or 0 to let them work. It stays in force until the
// test clears it.
int failWith = 0;

// Interruptions are used up first, then a set error applies, and only then are bytes written. With
// pieceSize 3 a request for 10 bytes writes at most 3 and returns that count, so the caller has to
// go on with the rest.
ssize_t ChoppyWrite(int fd, const void* buffer, size_t count) {
    if (interruptionsLeft > 0) {
        --interruptionsLeft;
        errno = EINTR;
        return -1;
    }
    if (failWith != 0) {
        errno = failWith;
        return -1;
    }
    return ::write(fd, buffer, std::min(count, pieceSize));
}

// Follows the same order as ChoppyWrite. A count below the one asked for does not mean the end of
// the file here; only a return of 0 does.
ssize_t ChoppyRead(int fd, void* buffer, size_t count) {
    if (interruptionsLeft > 0) {
        --interruptionsLeft;
        errno = EINTR;
        return -1;
    }
    if (failWith != 0) {
        errno = failWith;
        return -1;
    }
    return ::read(fd, buffer, std::min(count, pieceSize));
}

class HostCallTest : public PosixFileSystemTest {
  protected:
    void SetUp() override {
        // The steering values are globals and outlive a test, so they are reset here; otherwise an
        // error left by a test that stopped early would reach the next one.
        interruptionsLeft = 0;
        pieceSize = 3;
        failWith = 0;
        HostCalls().read = ChoppyRead;
        HostCalls().write = ChoppyWrite;
    }
    // Built with the fixture, so before SetUp puts in the replacements, and destroyed before the
    // base class's drive_.
    ScopedHostCalls calls_;
};

TEST_F(HostCallTest, InterruptedAndPartialTransfersAreCompleted) {
    interruptionsLeft = 2;
    // After two interruptions the 17 bytes go out as five pieces of 3 and one of 2. The caller
    // must see one write that simply succeeded.
    EXPECT_EQ(WriteFile("C:\\a.txt", "a complete line\r\n"), FsResult::ok);
    EXPECT_EQ(drive_.Read("a.txt"), "a complete line\r\n");

    FileHandle handle = kNoFile;
    ASSERT_EQ(files_.OpenRead("C:\\a.txt", handle), FsResult::ok);
    // The write used up the first two interruptions, so the read needs its own.
    interruptionsLeft = 2;
    char buffer[10];
    size_t got = 0;
    // Ten bytes are gathered from pieces of 3, 3, 3 and 1. The next read finds 7 bytes, less than
    // the buffer holds, and is still ok; only the one after that, with nothing left, is endOfFile.
    EXPECT_EQ(files_.Read(handle, buffer, sizeof buffer, got), FsResult::ok);
    EXPECT_EQ(std::string(buffer, got), "a complete");
    EXPECT_EQ(files_.Read(handle, buffer, sizeof buffer, got), FsResult::ok);
    EXPECT_EQ(std::string(buffer, got), " line\r\n");
    EXPECT_EQ(files_.Read(handle, buffer, sizeof buffer, got), FsResult::endOfFile);
    EXPECT_EQ(files_.Close(handle), FsResult::ok);
}

TEST_F(HostCallTest, HostErrorsMapToResults) {
    // A used-up quota counts as a full disk, while a file grown too large is a plain ioError.
    const std::pair<int, FsResult> cases[] = {
        {ENOSPC, FsResult::diskFull}, {EDQUOT, FsResult::diskFull},     {EIO, FsResult::ioError},
        {EFBIG, FsResult::ioError},   {EACCES, FsResult::accessDenied},
    };
    drive_.Write("a.txt", "content");
    for (const auto& [error, expected] : cases) {
        SCOPED_TRACE(error);
        FileHandle handle = kNoFile;
        ASSERT_EQ(files_.OpenUpdate("C:\\a.txt", false, handle), FsResult::ok);
        // Set only after the open, and cleared again before the close, so that the error meets
        // just the one read and the one write.
        failWith = error;
        char buffer[4];
        size_t got = 99;
        EXPECT_EQ(files_.Read(handle, buffer, sizeof buffer, got), expected);
        EXPECT_EQ(got, 0u);
        EXPECT_EQ(files_.Write(handle, "xy", 2), expected);
        failWith = 0;
        EXPECT_EQ(files_.Close(handle), FsResult::ok);
    }
}

// The end test follows what the handle's own calls did to its position,
// sees a file that grew meanwhile, and still answers after a read failed
// halfway.
TEST_F(HostCallTest, TheEndTestFollowsThePosition) {
    FileHandle handle = kNoFile;
    ASSERT_EQ(files_.Create("C:\\a.txt", handle), FsResult::ok);
    bool atEnd = false;
    ASSERT_EQ(files_.Write(handle, "abcdefgh", 8), FsResult::ok);
    ASSERT_EQ(files_.AtEnd(handle, atEnd), FsResult::ok);
    EXPECT_TRUE(atEnd);
    ASSERT_EQ(files_.Seek(handle, 2), FsResult::ok);
    ASSERT_EQ(files_.AtEnd(handle, atEnd), FsResult::ok);
    EXPECT_FALSE(atEnd);
    char buffer[16];
    size_t got = 0;
    // Reads up to the end of the file but leaves the position at 2, so AtEnd must still say no. A
    // test that took the end from the last transfer would go wrong here.
    ASSERT_EQ(files_.ReadAt(handle, 0, buffer, sizeof buffer, got), FsResult::ok);
    ASSERT_EQ(files_.AtEnd(handle, atEnd), FsResult::ok);
    EXPECT_FALSE(atEnd);
    // Create gives a handle that can read as well as write; from position 2 the remaining six
    // bytes come back.
    ASSERT_EQ(files_.Read(handle, buffer, sizeof buffer, got), FsResult::ok);
    EXPECT_EQ(std::string(buffer, got), "cdefgh");
    ASSERT_EQ(files_.AtEnd(handle, atEnd), FsResult::ok);
    EXPECT_TRUE(atEnd);

    // The file grows from 8 to 10 bytes without the handle's doing. Its position is still 8, so a
    // remembered size or a remembered "at end" would now give the wrong answer.
    drive_.Write("a.txt", "abcdefghij");
    ASSERT_EQ(files_.AtEnd(handle, atEnd), FsResult::ok);
    EXPECT_FALSE(atEnd);
    ASSERT_EQ(files_.Seek(handle, 0), FsResult::ok);
    ASSERT_EQ(files_.Read(handle, buffer, 6, got), FsResult::ok);
    // The position is 6 when the read fails, and the file has 10 bytes. AtEnd must then work out
    // the position again and answer no, not report the earlier failure.
    failWith = EIO;
    EXPECT_EQ(files_.Read(handle, buffer, 4, got), FsResult::ioError);
    failWith = 0;
    ASSERT_EQ(files_.AtEnd(handle, atEnd), FsResult::ok);
    EXPECT_FALSE(atEnd);
    ASSERT_EQ(files_.SeekToEnd(handle), FsResult::ok);
    ASSERT_EQ(files_.AtEnd(handle, atEnd), FsResult::ok);
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(files_.Close(handle), FsResult::ok);
}

// ---- replacing the file system ----

class RefusingCreate : public ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    // Only Create is overridden; other calls go on to the file system given to the constructor.
    // handle is set to kNoFile because callers count on that after a failed create.
    FsResult Create(std::string_view, FileHandle& handle) override {
        handle = kNoFile;
        return FsResult::diskFull;
    }
};

TEST_F(PosixFileSystemTest, ReplacementTakesOverUntilRemoved) {
    RefusingCreate refusing(HostFiles());
    // SetFileSystem returns the one in force until then, here the host's. refusing is a local, so
    // it must be taken out again before the test ends, or Files() would lead to a destroyed
    // object.
    FileSystem* previous = SetFileSystem(&refusing);
    EXPECT_EQ(previous, &HostFiles());
    FileHandle handle = kNoFile;
    // Goes through Files() and not files_, which was bound before the replacement and still names
    // the host's file system.
    EXPECT_EQ(Files().Create("C:\\a.txt", handle), FsResult::diskFull);
    // Null brings back the host file system; the same create that was refused above then succeeds.
    EXPECT_EQ(SetFileSystem(nullptr), &refusing);
    EXPECT_EQ(&Files(), &HostFiles());
    ASSERT_EQ(Files().Create("C:\\a.txt", handle), FsResult::ok);
    EXPECT_EQ(Files().Close(handle), FsResult::ok);
}

}  // namespace
}  // namespace platform
