/*
 * Tests the core file helpers through DOS-style paths: status queries, creating, reading,
 * updating, renaming, and making directories with their mailbox files. FileUtilsTest runs every
 * case twice, on an in-memory file system and on a temporary host directory, so both must give the
 * same results. Its helpers prepare and inspect files without going through the core functions
 * under test. FileUtilsFaultTest puts a fault layer over the in-memory file system, makes chosen
 * calls fail through it, and then looks at the files underneath to see what was really changed.
 */
#include "core/file_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/resources.h"
#include "core/temporary_target.h"
#include "platform/resource_store.h"
#include "resources/program_resources.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/temp_drive.h"

namespace {

using testing_support::FaultFileSystem;
using testing_support::FsOperation;
using testing_support::MemoryFileSystem;
using testing_support::ScopedFileSystem;
using testing_support::TempDrive;

// The same tests run on drive C of the in-memory file system and on a real
// temporary directory mapped as drive C.
enum class Backend { memory, host };

// Names each case in the test list instead of its bytes.
void PrintTo(Backend backend, std::ostream* out) {
    *out << (backend == Backend::memory ? "memory" : "host");
}

// Supplies the last part of the test name, as in Backends/FileUtilsTest.RenameAndDelete/Memory.
// GoogleTest accepts only letters, digits and underscores here, and the names must differ.
std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::memory ? "Memory" : "Host";
}

// Exactly one of memory and drive is set for a test, and the helpers and some tests use those
// pointers to tell which backend is running.
class FileUtilsTest : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        // The resources must be in place before the program texts are loaded. A failed ASSERT in
        // SetUp keeps the test body from running.
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
        if (GetParam() == Backend::memory) {
            memory = std::make_unique<MemoryFileSystem>();
            installed = std::make_unique<ScopedFileSystem>(*memory);
        } else {
            drive = std::make_unique<TempDrive>();
        }
    }

    // Takes a path relative to the root of drive C: "P\X" becomes "C:\P\X", and an empty string
    // becomes the root itself.
    static std::string Dos(std::string_view relative) { return "C:\\" + std::string(relative); }

    // Callers pass paths such as EUDORA\IN.MBX without making EUDORA first, so both backends have
    // to create the parent directories. A failed ASSERT returns only from this helper; the test is
    // marked failed but goes on.
    void Write(std::string_view relative, std::string_view bytes) {
        if (memory) {
            ASSERT_TRUE(memory->AddFile(Dos(relative), bytes));
        } else {
            drive->Write(relative, bytes);
        }
    }
    void MakeDir(std::string_view relative) {
        if (memory) {
            ASSERT_TRUE(memory->AddDirectory(Dos(relative)));
        } else {
            drive->MakeDirectory(relative);
        }
    }
    // The bytes of a file; nothing for a directory or a missing entry.
    std::optional<std::string> Read(std::string_view relative) const {
        if (memory)
            return memory->Contents(Dos(relative));
        // Checked first so that a directory or a missing entry gives nullopt, while an empty file
        // gives an empty string. Tests rely on that difference.
        if (!std::filesystem::is_regular_file(drive->Host(relative)))
            return std::nullopt;
        return drive->Read(relative);
    }
    std::vector<std::string> List(std::string_view relative) const {
        std::vector<std::string> names =
            memory ? memory->List(Dos(relative)) : drive->List(relative);
        // A host directory is listed in no fixed order, so the names are sorted to let tests
        // compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::unique_ptr<MemoryFileSystem> memory;
    // Declared after memory so that it is destroyed first, while the file system it was built on
    // still exists.
    std::unique_ptr<ScopedFileSystem> installed;
    std::unique_ptr<TempDrive> drive;
};

INSTANTIATE_TEST_SUITE_P(Backends, FileUtilsTest, ::testing::Values(Backend::memory, Backend::host),
                         BackendName);

// One path and the answers expected for it. The size is 0 for directories and missing entries.
struct QueryCase {
    const char* path;
    bool exists;
    bool isFile;
    bool isDirectory;
    uint64_t size;
};

// The rows fix how paths are read: "C:" means the root, letter case does not matter, and a
// trailing backslash is ignored, even after a file name. An empty path, an unmapped drive and "1:"
// count as entries that do not exist, not as errors of another kind.
TEST_P(FileUtilsTest, QueriesOfFilesDirectoriesAndDrives) {
    Write("EUDORA\\IN.MBX", "12345");
    const QueryCase cases[] = {
        {"C:\\", true, false, true, 0},
        {"C:", true, false, true, 0},
        {"c:\\", true, false, true, 0},
        {"", false, false, false, 0},
        {"D:", false, false, false, 0},
        {"D:\\", false, false, false, 0},
        {"1:", false, false, false, 0},
        {"C:\\EUDORA", true, false, true, 0},
        {"C:\\EUDORA\\", true, false, true, 0},
        {"C:\\EUDORA\\IN.MBX", true, true, false, 5},
        {"C:\\EUDORA\\IN.MBX\\", true, true, false, 5},
        {"C:\\eudora\\in.mbx", true, true, false, 5},
        {"C:\\EUDORA\\OUT.MBX", false, false, false, 0},
        {"C:\\NOWHERE\\IN.MBX", false, false, false, 0},
    };
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(std::string("path \"") + c.path + "\"");
        platform::EntryStatus status;
        // A missing parent directory, as in C:\NOWHERE\IN.MBX, must give the same notFound as a
        // missing file.
        EXPECT_EQ(core::FileStatus(c.path, status),
                  c.exists ? platform::FsResult::ok : platform::FsResult::notFound);
        EXPECT_EQ(core::KnownToExist(c.path), c.exists);
        EXPECT_EQ(core::KnownToBeFile(c.path), c.isFile);
        EXPECT_EQ(core::KnownToBePlainFile(c.path), c.isFile);
        EXPECT_EQ(core::KnownToBeDirectory(c.path), c.isDirectory);
        EXPECT_EQ(core::FileSizeOrZero(c.path), c.size);
    }
}

TEST_P(FileUtilsTest, FileWithoutVersionResourceHasVersionZero) {
    Write("LUMIVARD.EXE", "MZ but nothing more");
    // Zero stands both for a file without version data and for a file that is not there, so
    // callers cannot tell the two apart by it.
    EXPECT_EQ(core::GetProductVersion(Dos("LUMIVARD.EXE")), 0u);
    EXPECT_EQ(core::GetProductVersion(Dos("MISSING.EXE")), 0u);
}

TEST_P(FileUtilsTest, CreateMakesTheDirectoryPartAndEmptiesAnExistingFile) {
    platform::FileHandle handle = platform::kNoFile;
    ASSERT_EQ(core::FileCreate(Dos("NEW\\DEEP\\OUT.TXT"), handle), platform::FsResult::ok);
    EXPECT_EQ(core::FileWriteBlock(handle, "abc", 3), platform::FsResult::ok);
    core::FileClose(handle);
    EXPECT_EQ(Read("NEW\\DEEP\\OUT.TXT"), "abc");
    EXPECT_EQ(List("NEW"), std::vector<std::string>{"DEEP"});

    // The file now holds "abc". Creating it again succeeds and cuts it to nothing, unlike
    // FileCreateNew.
    ASSERT_EQ(core::FileCreate(Dos("NEW\\DEEP\\OUT.TXT"), handle), platform::FsResult::ok);
    core::FileClose(handle);
    // An empty string, not nullopt: the file must still exist with no bytes in it.
    EXPECT_EQ(Read("NEW\\DEEP\\OUT.TXT"), "");

    EXPECT_EQ(core::CreateEmptyFile(Dos("OTHER\\EMPTY")), platform::FsResult::ok);
    EXPECT_EQ(Read("OTHER\\EMPTY"), "");
}

TEST_P(FileUtilsTest, CreateNewNeverEmptiesAnExistingFile) {
    // Starts as 0 because the call itself has to store kNoFile when it fails. Callers may then
    // pass the handle to FileClose without checking the result.
    platform::FileHandle failed = 0;
    Write("KEEP.TXT", "precious");
    EXPECT_EQ(core::FileCreateNew(Dos("KEEP.TXT"), failed), platform::FsResult::alreadyExists);
    EXPECT_EQ(failed, platform::kNoFile);
    EXPECT_EQ(Read("KEEP.TXT"), "precious");

    platform::FileHandle handle = platform::kNoFile;
    // SUB does not exist yet, so FileCreateNew makes the directory part just as FileCreate does.
    ASSERT_EQ(core::FileCreateNew(Dos("SUB\\FRESH.TXT"), handle), platform::FsResult::ok);
    core::FileClose(handle);
    EXPECT_EQ(Read("SUB\\FRESH.TXT"), "");
}

TEST_P(FileUtilsTest, CreateFailsWhereNoFileCanBe) {
    platform::FileHandle failed = 0;
    MakeDir("DIR");
    Write("FILE", "x");
    EXPECT_EQ(core::FileCreate(Dos("DIR"), failed), platform::FsResult::isDirectory);
    EXPECT_EQ(failed, platform::kNoFile);
    // A file stands where a directory is needed. Only failure is required here, not one particular
    // result code.
    EXPECT_NE(core::FileCreate(Dos("FILE\\INSIDE.TXT"), failed), platform::FsResult::ok);
    EXPECT_EQ(failed, platform::kNoFile);
    EXPECT_EQ(core::FileCreate("D:\\OUT.TXT", failed), platform::FsResult::notFound);
    EXPECT_EQ(failed, platform::kNoFile);
    EXPECT_NE(core::CreateEmptyFile(Dos("DIR")), platform::FsResult::ok);
}

TEST_P(FileUtilsTest, OpenReadSeekAndReadBlocks) {
    platform::FileHandle failed = 0;
    Write("DATA.BIN", "0123456789");
    EXPECT_EQ(core::FileOpenRead(Dos("MISSING.BIN"), failed), platform::FsResult::notFound);
    EXPECT_EQ(failed, platform::kNoFile);
    platform::FileHandle handle = platform::kNoFile;
    ASSERT_EQ(core::FileOpenRead(Dos("DATA.BIN"), handle), platform::FsResult::ok);
    char buffer[16];
    // The count goes both ways: on entry the number of bytes wanted, on return the number read. It
    // has to be set again before each read.
    uint32_t count = 4;
    ASSERT_EQ(core::FileReadBlock(handle, buffer, count), platform::FsResult::ok);
    // The read adds no terminator, so the string is built from the returned count.
    EXPECT_EQ(std::string(buffer, count), "0123");
    EXPECT_FALSE(core::FileAtEnd(handle));
    ASSERT_EQ(core::FileSeek(handle, 8), platform::FsResult::ok);
    count = sizeof buffer;
    // Asks for 16 bytes at offset 8 of a 10-byte file. A short read of 2 bytes is still ok;
    // endOfFile comes only from the next read, which finds nothing at all.
    ASSERT_EQ(core::FileReadBlock(handle, buffer, count), platform::FsResult::ok);
    EXPECT_EQ(std::string(buffer, count), "89");
    EXPECT_TRUE(core::FileAtEnd(handle));
    count = sizeof buffer;
    EXPECT_EQ(core::FileReadBlock(handle, buffer, count), platform::FsResult::endOfFile);
    EXPECT_EQ(count, 0u);
    // A handle opened for reading refuses writes.
    EXPECT_NE(core::FileWriteBlock(handle, "x", 1), platform::FsResult::ok);
    core::FileClose(handle);

    count = sizeof buffer;
    // The handle was closed above. The call must report badHandle and set the count to 0, so that
    // a caller who looks only at the count finds no data.
    EXPECT_EQ(core::FileReadBlock(handle, buffer, count), platform::FsResult::badHandle);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(core::FileAtEnd(platform::kNoFile));
    // Closing kNoFile must be accepted and do nothing, since that is what a failed open leaves in
    // the handle.
    core::FileClose(platform::kNoFile);
}

TEST_P(FileUtilsTest, OpenUpdateOverwritesTruncatesOrAppends) {
    platform::FileHandle failed = 0;
    Write("LOG.TXT", "abcdef");
    platform::FileHandle handle = platform::kNoFile;
    // With false the contents stay and writing starts at offset 0: "XY" replaces "ab", the seek
    // goes to offset 6, and "!" is appended, giving "XYcdef!".
    ASSERT_EQ(core::FileOpenUpdate(Dos("LOG.TXT"), false, handle), platform::FsResult::ok);
    EXPECT_EQ(core::FileWriteBlock(handle, "XY", 2), platform::FsResult::ok);
    EXPECT_EQ(core::FileSeekToEnd(handle), platform::FsResult::ok);
    EXPECT_EQ(core::FileWriteBlock(handle, "!", 1), platform::FsResult::ok);
    EXPECT_EQ(core::FileSync(handle), platform::FsResult::ok);
    core::FileClose(handle);
    EXPECT_EQ(Read("LOG.TXT"), "XYcdef!");

    // With true the file is emptied on opening, even if nothing is written afterwards.
    ASSERT_EQ(core::FileOpenUpdate(Dos("LOG.TXT"), true, handle), platform::FsResult::ok);
    core::FileClose(handle);
    EXPECT_EQ(Read("LOG.TXT"), "");
    // Opening for update never creates a file; a missing one is an error.
    EXPECT_EQ(core::FileOpenUpdate(Dos("MISSING.TXT"), false, failed),
              platform::FsResult::notFound);
    EXPECT_EQ(failed, platform::kNoFile);
}

TEST_P(FileUtilsTest, RenameAndDelete) {
    Write("A.TXT", "a");
    Write("B.TXT", "b");
    // The target exists already and is replaced without a warning, so the old "b" is lost. Callers
    // that must keep it have to check beforehand.
    EXPECT_EQ(core::FileRename(Dos("A.TXT"), Dos("B.TXT")), platform::FsResult::ok);
    EXPECT_EQ(Read("B.TXT"), "a");
    EXPECT_FALSE(core::KnownToExist(Dos("A.TXT")));
    EXPECT_EQ(core::FileRename(Dos("A.TXT"), Dos("C.TXT")), platform::FsResult::notFound);

    core::FileDelete(Dos("B.TXT"));
    EXPECT_FALSE(core::KnownToExist(Dos("B.TXT")));
    // Deleting a file that is already gone must pass quietly.
    core::FileDelete(Dos("B.TXT"));
}

TEST_P(FileUtilsTest, FolderMailboxFilesGoBesideEverySbdDirectory) {
    // With the flag set, each directory ending in ".sbd" gets an empty file beside it, named
    // without those four characters. Here that is EUDORA next to EUDORA.sbd, while P and MAIL get
    // none. The trailing backslash makes no difference.
    ASSERT_EQ(core::MakeDirectory(Dos("P\\MAIL\\EUDORA.sbd\\"), true), platform::FsResult::ok);
    EXPECT_EQ(List("P"), std::vector<std::string>{"MAIL"});
    EXPECT_EQ(List("P\\MAIL"), (std::vector<std::string>{"EUDORA", "EUDORA.sbd"}));
    EXPECT_EQ(Read("P\\MAIL\\EUDORA"), "");

    // Covers levels in the middle of a path as well as the last one, and an ending in capitals:
    // WORK goes beside WORK.sbd and OLD beside OLD.SBD.
    ASSERT_EQ(core::MakeDirectory(Dos("P\\MAIL\\EUDORA.sbd\\WORK.sbd\\OLD.SBD"), true),
              platform::FsResult::ok);
    EXPECT_EQ(List("P\\MAIL\\EUDORA.sbd"), (std::vector<std::string>{"WORK", "WORK.sbd"}));
    EXPECT_EQ(List("P\\MAIL\\EUDORA.sbd\\WORK.sbd"), (std::vector<std::string>{"OLD", "OLD.SBD"}));
}

TEST_P(FileUtilsTest, ExistingMailboxFileKeepsItsMessages) {
    Write("M\\INBOX", "From a\r\n");
    // The mailbox file INBOX is there before its directory. It must be left alone, because
    // creating it again would empty it and lose the mail.
    ASSERT_EQ(core::MakeDirectory(Dos("M\\INBOX.sbd"), true), platform::FsResult::ok);
    EXPECT_EQ(Read("M\\INBOX"), "From a\r\n");
}

// Cutting four characters off a name that does not end in ".sbd" would
// leave stray files (PROFILES\JOH beside PROFILES\JOHNDOE).
TEST_P(FileUtilsTest, OnlySbdDirectoriesGetAMailboxFile) {
    ASSERT_EQ(core::MakeDirectory(Dos("PROFILES\\JOHNDOE\\MAIL\\IN.sbd"), true),
              platform::FsResult::ok);
    // A blind cut would leave PROF in the root as well, from PROFILES.
    EXPECT_EQ(List(""), std::vector<std::string>{"PROFILES"});
    EXPECT_EQ(List("PROFILES"), std::vector<std::string>{"JOHNDOE"});
    EXPECT_EQ(List("PROFILES\\JOHNDOE"), std::vector<std::string>{"MAIL"});
    EXPECT_EQ(List("PROFILES\\JOHNDOE\\MAIL"), (std::vector<std::string>{"IN", "IN.sbd"}));
}

TEST_P(FileUtilsTest, WithoutTheFlagOnlyDirectoriesAreMade) {
    ASSERT_EQ(core::MakeDirectory(Dos("Q\\A.sbd\\B.sbd\\"), false), platform::FsResult::ok);
    EXPECT_EQ(List("Q"), std::vector<std::string>{"A.sbd"});
    EXPECT_EQ(List("Q\\A.sbd"), std::vector<std::string>{"B.sbd"});
    // A directory that already exists counts as success, and so do the root and an empty path,
    // where there is nothing to make.
    EXPECT_EQ(core::MakeDirectory(Dos("Q\\A.sbd"), false), platform::FsResult::ok);
    EXPECT_EQ(core::MakeDirectory("C:\\", true), platform::FsResult::ok);
    EXPECT_EQ(core::MakeDirectory("", true), platform::FsResult::ok);
}

TEST_P(FileUtilsTest, MakeDirectoryFailsBelowAFileOrOnAMissingDrive) {
    Write("P\\MAIL", "a file");
    EXPECT_NE(core::MakeDirectory(Dos("P\\MAIL\\F.sbd"), true), platform::FsResult::ok);
    // The file in the way must survive the failed call unchanged.
    EXPECT_EQ(Read("P\\MAIL"), "a file");
    EXPECT_NE(core::MakeDirectory("D:\\X\\Y", false), platform::FsResult::ok);
}

// The dry run's check meets what making the entry would: on the host, where
// it passes the directory is then made, and where it fails making it fails.
TEST_P(FileUtilsTest, CreationCheckSaysWhatMakingWouldMeet) {
    Write("P\\MAIL", "a file");
    MakeDir("RO");
    // Root on the host is not bound by permission bits, so there the write to RO cannot be
    // forbidden and the check is expected to pass.
    const bool canForbid = memory != nullptr || geteuid() != 0;
    if (memory) {
        ASSERT_TRUE(
            memory->SetAttributes(Dos("RO"), platform::kAttrDirectory | platform::kAttrReadOnly));
    } else if (canForbid) {
        std::filesystem::permissions(drive->Host("RO"), std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_exec);
    }
    struct Case {
        std::string path;
        platform::FsResult expected;
    };
    // Most of these paths lack several levels, so the answer depends on the nearest entry that
    // exists. P\NEW\DEEP\F.sbd is judged by P, P\MAIL\F.sbd\X meets the file MAIL, and RO\NEW\X
    // meets the read-only RO.
    const Case cases[] = {
        {Dos("P\\NEW\\DEEP\\F.sbd"), platform::FsResult::ok},
        {Dos("P\\X"), platform::FsResult::ok},
        {Dos("TOP\\"), platform::FsResult::ok},
        {Dos("P\\MAIL\\F.sbd\\X"), platform::FsResult::notDirectory},
        {Dos("RO\\NEW\\X"), canForbid ? platform::FsResult::accessDenied : platform::FsResult::ok},
        {"D:\\X\\Y", platform::FsResult::notFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The check has to run before MakeDirectory below, which changes what is on the disk.
        EXPECT_EQ(core::CheckCanCreate(c.path), c.expected);
        // The stand-in file system does not keep directories read-only.
        if (drive) {
            EXPECT_EQ(core::MakeDirectory(c.path, false) == platform::FsResult::ok,
                      c.expected == platform::FsResult::ok);
        }
    }
    // RO is a real directory on the host, so its owner gets full rights back before the fixture's
    // drive is destroyed.
    if (drive)
        std::filesystem::permissions(drive->Host("RO"), std::filesystem::perms::owner_all);
}

// Calls from core pass through faults to files. Tests set failures on faults but inspect files
// directly, so their own checks neither fail nor add to the call counts.
class FileUtilsFaultTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::InstallResources(&resources::ProgramResources());
        ASSERT_TRUE(core::LoadProgramTexts());
    }

    MemoryFileSystem files;
    // The three members build on each other in this order: faults wraps files, and installed makes
    // faults the current file system. They are destroyed in reverse, so none outlives what it
    // refers to.
    FaultFileSystem faults{files};
    ScopedFileSystem installed{faults};
};

TEST_F(FileUtilsFaultTest, RefusedDirectoryFailsMakeDirectory) {
    // Directories are made one level at a time from the top, so call 1 makes A and call 2, for B,
    // is refused.
    faults.FailCall(FsOperation::makeDirectory, 2, platform::FsResult::accessDenied);
    EXPECT_EQ(core::MakeDirectory("C:\\A\\B\\C", false), platform::FsResult::accessDenied);
    EXPECT_TRUE(files.Exists("C:\\A"));
    EXPECT_FALSE(files.Exists("C:\\A\\B"));
    // Two calls and no third: after the refusal C is not tried, and A is not removed again.
    EXPECT_EQ(faults.Calls(FsOperation::makeDirectory), 2u);
}

TEST_F(FileUtilsFaultTest, MailboxFileThatCannotBeCreatedIsPassedOver) {
    // Only the mailbox file goes through create, so the directory itself is still made. A full
    // disk here costs the mailbox file but does not fail MakeDirectory.
    faults.FailCall(FsOperation::create, 1, platform::FsResult::diskFull);
    EXPECT_EQ(core::MakeDirectory("C:\\M\\F.sbd", true), platform::FsResult::ok);
    EXPECT_TRUE(files.Exists("C:\\M\\F.sbd"));
    EXPECT_FALSE(files.Exists("C:\\M\\F"));
}

// A file whose status cannot be taken may hold data: the folder's mailbox
// file is not made over it, and a finished target is not renamed over it
// (its permissions could not be kept).
TEST_F(FileUtilsFaultTest, NothingReplacesAFileWhoseStatusCannotBeTaken) {
    files.AddFile("C:\\M\\F", "mail");
    files.AddFile("C:\\M\\T", "old");
    faults.FailStatusOf("C:\\M\\F", platform::FsResult::ioError);
    faults.FailStatusOf("C:\\M\\T", platform::FsResult::accessDenied);
    // The status of F is unknown, not "missing", so no file is created in its place; the directory
    // is still made and the result is ok.
    EXPECT_EQ(core::MakeDirectory("C:\\M\\F.sbd", true), platform::FsResult::ok);
    EXPECT_EQ(files.Contents("C:\\M\\F"), "mail");

    core::TemporaryTarget target;
    ASSERT_TRUE(target.Open("C:\\M\\T", {}));
    ASSERT_EQ(core::FileWriteBlock(target.handle(), "new", 3), platform::FsResult::ok);
    // Commit has to learn about T before renaming over it. The status call is refused, so it gives
    // up and the old contents stay.
    EXPECT_FALSE(target.Commit());
    EXPECT_EQ(files.Contents("C:\\M\\T"), "old");
    // No temporary file is left in the list. The target is still in scope at this point, so the
    // failed Commit itself must have removed the file and closed its handle, not the destructor.
    EXPECT_EQ(files.List("C:\\M"), (std::vector<std::string>{"F", "F.sbd", "T"}));
    EXPECT_EQ(files.OpenHandleCount(), 0u);
}

TEST_F(FileUtilsFaultTest, FailedCallsGiveFailedResults) {
    files.AddFile("C:\\F.TXT", "data");
    platform::FileHandle handle = platform::kNoFile;
    // Opened before any fault is set, so that the handle is good and only the later calls fail.
    ASSERT_EQ(core::FileOpenRead("C:\\F.TXT", handle), platform::FsResult::ok);
    // The final true keeps a fault active after the first call. Seek needs it for the two seeks
    // below, and status for the whole run of queries up to ClearFaults; the other three fail once.
    faults.FailCall(FsOperation::seek, 1, platform::FsResult::ioError, true);
    faults.FailCall(FsOperation::atEnd, 1, platform::FsResult::ioError);
    faults.FailCall(FsOperation::sync, 1, platform::FsResult::ioError);
    faults.FailCall(FsOperation::rename, 1, platform::FsResult::accessDenied);
    faults.FailCall(FsOperation::status, 1, platform::FsResult::ioError, true);
    EXPECT_EQ(core::FileSeek(handle, 1), platform::FsResult::ioError);
    EXPECT_EQ(core::FileSeekToEnd(handle), platform::FsResult::ioError);
    // False is also the answer when the position cannot be determined, so it does not promise that
    // more data can be read.
    EXPECT_FALSE(core::FileAtEnd(handle));
    EXPECT_EQ(core::FileSync(handle), platform::FsResult::ioError);
    EXPECT_EQ(core::FileRename("C:\\F.TXT", "C:\\G.TXT"), platform::FsResult::accessDenied);
    platform::EntryStatus status;
    EXPECT_EQ(core::FileStatus("C:\\F.TXT", status), platform::FsResult::ioError);
    // The Known functions say yes only when the status was read, the May functions say no only
    // when it rules the entry out. With an ioError the first gives false and the second true for
    // the same path. Code about to overwrite something should ask the May form.
    EXPECT_FALSE(core::KnownToExist("C:\\F.TXT"));
    // An entry that cannot be examined may be anything; one that is not
    // there is nothing.
    EXPECT_TRUE(core::MayExist("C:\\F.TXT"));
    EXPECT_TRUE(core::MayBePlainFile("C:\\F.TXT"));
    EXPECT_TRUE(core::MayBeDirectory("C:\\F.TXT"));
    faults.ClearFaults();
    EXPECT_FALSE(core::MayExist("C:\\GONE.TXT"));
    EXPECT_FALSE(core::MayBePlainFile("C:\\GONE.TXT"));
    // With the faults gone the status can be read again. The refused rename left F.TXT in place as
    // a plain file, so it can no longer be taken for a directory.
    EXPECT_FALSE(core::MayBeDirectory("C:\\F.TXT"));
    core::FileClose(handle);
    EXPECT_EQ(files.OpenHandleCount(), 0u);
}

}  // namespace
