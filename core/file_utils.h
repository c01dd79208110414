// File handles and the file-system queries and changes the engines use.
// What can fail for more than one cause returns the platform's FsResult
// (which must be looked at), so that the engine that decides sees the cause.
// Paths are DOS paths; everything goes through the platform's current
// FileSystem.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace core {

using platform::FileHandle;
using platform::kNoFile;

// The opens set handle, or kNoFile with the cause of the failure returned.
// An existing file for reading.
platform::FsResult FileOpenRead(std::string_view path, FileHandle& handle);
// An existing file for reading and writing, at its start; truncate empties it.
platform::FsResult FileOpenUpdate(std::string_view path, bool truncate, FileHandle& handle);
// Makes sure the directory part exists (MakeDirectory without the folder-
// mailbox rule), then creates the file or empties an existing one.
platform::FsResult FileCreate(std::string_view path, FileHandle& handle);
// Like FileCreate, but fails when the file already exists, so that a file of
// that name is never emptied.
platform::FsResult FileCreateNew(std::string_view path, FileHandle& handle);
// Closes the handle unless it is kNoFile.
void FileClose(FileHandle handle);
platform::FsResult FileSeek(FileHandle handle, uint64_t position);
platform::FsResult FileSeekToEnd(FileHandle handle);
// Reads up to count bytes; on success count is the number read. A read error
// fails with its cause, a read of zero bytes with endOfFile; count is then 0.
platform::FsResult FileReadBlock(FileHandle handle, char* buffer, uint32_t& count);
// Writes count bytes; fails on any error, a full disk (diskFull) included.
platform::FsResult FileWriteBlock(FileHandle handle, const char* buffer, uint32_t count);
// True at the end of the file; false also for an invalid handle.
bool FileAtEnd(FileHandle handle);
// Forces written data to the disk.
platform::FsResult FileSync(FileHandle handle);
// Cuts an open file back to length bytes.
platform::FsResult FileTruncate(FileHandle handle, uint64_t length);
// Gives an open file the permissions (and, for root, the owner) of an
// existing file that it is about to replace.
platform::FsResult FileMatchPermissions(FileHandle handle, std::string_view existing);
// Gives an open file the permissions of a plain create (0666 less the umask),
// kept from whoever cannot read one of its sources.
platform::FsResult FileUsePlainPermissions(FileHandle handle,
                                           const std::vector<std::string>& sources);
// Gives an open file the access and modification times of source.
platform::FsResult FileCopyTimes(FileHandle handle, std::string_view source);

// The status of a file, directory or drive root, one trailing backslash
// ignored; C: and C:\ give the drive, as a directory. notFound only for an
// entry (or drive) that is not there, an empty path included; any other
// failure keeps its cause, so that an entry that cannot be examined is never
// taken for a free name. readOnly is not told: FileAccessStatus tells it.
[[nodiscard]] platform::FsResult FileStatus(std::string_view path, platform::EntryStatus& status);
// FileStatus with readOnly told, for a caller that must know whether the
// entry may be written (or, for a directory, entries made in it).
[[nodiscard]] platform::FsResult FileAccessStatus(std::string_view path,
                                                  platform::EntryStatus& status);
// FileStatus for a caller that only asks whether the entry is there: ok
// with exists set either way, or the cause when that cannot be told.
[[nodiscard]] platform::FsResult FileExistence(std::string_view path, bool& exists);
// FileStatus folded into a bool: false both when the entry is not there and
// when its status cannot be taken. For choosing what to read or show only;
// where a wrong "absent" could overwrite or lose data, ask FileStatus.
bool KnownToExist(std::string_view path);
// An entry that is not a directory.
bool KnownToBeFile(std::string_view path);
// A plain file (not a directory, device, pipe or socket).
bool KnownToBePlainFile(std::string_view path);
// A directory or drive root.
bool KnownToBeDirectory(std::string_view path);
// Size of the entry; 0 when there is none and when it cannot be told: for
// progress estimates.
uint64_t FileSizeOrZero(std::string_view path);
// A status result that says the entry is not there: notFound, or a name that
// no entry on the host can have (invalidName).
bool IsAbsent(platform::FsResult found);
// The opposite folding, for lists of what to import: true also when the
// status cannot be taken, so that the import tries the entry and says what
// fails; false only when it is absent or plainly something else.
bool MayExist(std::string_view path);
bool MayBePlainFile(std::string_view path);
bool MayBeDirectory(std::string_view path);
// True when both paths name the same existing entry (through links and other
// spellings), so that a writer can refuse to overwrite what it reads.
bool IsSameFile(std::string_view first, std::string_view second);
// True when path, with every symbolic link on it followed, is directory or
// lies below it (neither needs to exist yet); false also when either cannot
// be resolved.
bool IsWithin(std::string_view directory, std::string_view path);
// Product version of a program file (major << 16 | minor); 0 when none.
uint32_t GetProductVersion(std::string_view path);
// Deletes a file; failures are ignored.
void FileDelete(std::string_view path);
platform::FsResult FileRename(std::string_view oldPath, std::string_view newPath);
// Gives an existing file a second name, which must not exist yet;
// notSupported where the file system has no hard links.
platform::FsResult FileLink(std::string_view existing, std::string_view newName);
// FileCreate, then FileClose.
platform::FsResult CreateEmptyFile(std::string_view path);
// Creates the directory and its missing parents; succeeds at once when the
// directory exists, and gives notDirectory where a file holds its name or a
// parent's. With folderMailbox, every directory created whose name ends
// in ".sbd" (TextId::kSbdExtension, so the resources must be installed) gets
// an empty file beside it named without that extension (WORK.sbd -> WORK)
// when none exists; a failure to create that file is ignored, and a file
// whose status cannot be taken is left alone.
platform::FsResult MakeDirectory(std::string_view path, bool folderMailbox);
// Whether a file or directory could be made at path, for a dry run that
// makes nothing: the nearest of its parents that exists must be a directory
// this process may make entries in. ok, accessDenied when it may not,
// notDirectory when a file stands where a parent would go, or why a parent
// cannot be examined.
platform::FsResult CheckCanCreate(std::string_view path);

}  // namespace core
