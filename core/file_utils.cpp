/*
 * Wraps the platform's file system in calls that report failures in a uniform way, and builds the
 * path queries and the making of directories on top of them. The Known and May tests start from
 * the same status query and differ in what they make of a failure: Known takes it as no, May as
 * yes unless the entry is absent. Creating a file first makes its missing directories, and making
 * directories can in turn create mailbox files, so the two call each other.
 */
#include "core/file_utils.h"

#include <string>

#include "core/char_tables.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/version_info.h"

namespace core {
namespace {

using platform::Files;
using platform::FsResult;

// Takes off one backslash at most: "C:\" becomes "C:", and a lone backslash becomes an empty path,
// which callers must handle.
std::string_view WithoutTrailingBackslash(std::string_view path) {
    if (!path.empty() && path.back() == '\\')
        path.remove_suffix(1);
    return path;
}

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDriveOnly(std::string_view path) {
    return path.size() == 2 && path[1] == ':';
}

// The letter test keeps the index within 0 to 25: 'c' is raised to 'C' and gives 2.
bool DriveExists(char letter) {
    if (!IsDriveLetter(letter))
        return false;
    const int index = CharTables::UpperCase(letter) - 'A';
    return Files().GetDriveType(index) != platform::DriveType::none;
}

// Makes the directory part of a file path (everything before its last
// backslash); the file operation that follows reports what still fails.
void MakeDirectoryPartOf(std::string_view path) {
    // "C:\A\B.TXT" asks for "C:\A"; a bare file name has no directory part to make.
    const size_t slash = path.rfind('\\');
    if (slash == std::string_view::npos)
        return;
    (void)MakeDirectory(path.substr(0, slash), false);
}

// The ".sbd" extension (TextId::kSbdExtension), from the loaded texts or,
// before they are loaded, from the string table itself.
std::string FolderExtension() {
    const ProgramTexts& texts = Texts();
    if (texts.loaded && !texts.sbdExtension.empty())
        return texts.sbdExtension;
    return LoadText(TextId::kSbdExtension);
}

// An empty tail matches nothing, so when the extension's text cannot be had, no mailbox file is
// made.
bool EndsWithIgnoringCase(std::string_view text, std::string_view tail) {
    return !tail.empty() && text.size() > tail.size() &&
           CharTables::EqualsIgnoringCase(text.substr(text.size() - tail.size()), tail);
}

// Postrider shows a folder directory "X.sbd" only with a mailbox file "X"
// beside it. Only directories whose name ends in ".sbd" get one: cutting four
// characters off any other name would leave stray empty files in the tree.
// A failure to create the file is ignored.
void MakeFolderMailboxFile(std::string_view directory) {
    const std::string extension = FolderExtension();
    if (!EndsWithIgnoringCase(directory, extension))
        return;
    // "C:\MAIL\WORK.sbd" gives "C:\MAIL\WORK".
    const std::string_view mailbox = directory.substr(0, directory.size() - extension.size());
    // A directory called just ".sbd" leaves no file name once the extension is cut off, only the
    // path before it.
    if (mailbox.empty() || mailbox.back() == '\\' || mailbox.back() == ':')
        return;
    // Only a plain notFound may lead to the create, because CreateEmptyFile empties a file that is
    // already there. Any other failure could hide a mailbox with mail in it.
    platform::EntryStatus status;
    if (FileStatus(mailbox, status) == FsResult::notFound)
        (void)CreateEmptyFile(mailbox);
}

// The host may leave the handle set on a failure; the callers test it.
FsResult Opened(FsResult result, FileHandle& handle) {
    if (result != FsResult::ok)
        handle = kNoFile;
    return result;
}

}  // namespace

FsResult FileOpenRead(std::string_view path, FileHandle& handle) {
    return Opened(Files().OpenRead(path, handle), handle);
}

FsResult FileOpenUpdate(std::string_view path, bool truncate, FileHandle& handle) {
    return Opened(Files().OpenUpdate(path, truncate, handle), handle);
}

FsResult FileCreate(std::string_view path, FileHandle& handle) {
    MakeDirectoryPartOf(path);
    return Opened(Files().Create(path, handle), handle);
}

FsResult FileCreateNew(std::string_view path, FileHandle& handle) {
    MakeDirectoryPartOf(path);
    return Opened(Files().CreateNew(path, handle), handle);
}

void FileClose(FileHandle handle) {
    if (handle == kNoFile)
        return;
    (void)Files().Close(handle);
}

FsResult FileSeek(FileHandle handle, uint64_t position) {
    return Files().Seek(handle, position);
}

FsResult FileSeekToEnd(FileHandle handle) {
    return Files().SeekToEnd(handle);
}

// count is the buffer's size on entry and the number of bytes read on return. A request for zero
// bytes gives endOfFile without asking the host. If the host claims more bytes than were asked
// for, say 600 of 512, the result is ioError, so a caller never walks past its buffer.
FsResult FileReadBlock(FileHandle handle, char* buffer, uint32_t& count) {
    size_t transferred = 0;
    FsResult read =
        count > 0 ? Files().Read(handle, buffer, count, transferred) : FsResult::endOfFile;
    if (read == FsResult::ok && (transferred == 0 || transferred > count))
        read = transferred == 0 ? FsResult::endOfFile : FsResult::ioError;
    count = read == FsResult::ok ? static_cast<uint32_t>(transferred) : 0;
    return read;
}

FsResult FileWriteBlock(FileHandle handle, const char* buffer, uint32_t count) {
    return Files().Write(handle, buffer, count);
}

// A failure of the query also reads as false, so false does not promise that more bytes can be
// read.
bool FileAtEnd(FileHandle handle) {
    if (handle == kNoFile)
        return false;
    bool atEnd = false;
    return Files().AtEnd(handle, atEnd) == FsResult::ok && atEnd;
}

FsResult FileSync(FileHandle handle) {
    return Files().Sync(handle);
}

FsResult FileTruncate(FileHandle handle, uint64_t length) {
    return Files().Truncate(handle, length);
}

FsResult FileMatchPermissions(FileHandle handle, std::string_view existing) {
    return Files().MatchPermissions(handle, existing);
}

FsResult FileCopyTimes(FileHandle handle, std::string_view source) {
    return Files().CopyTimes(handle, source);
}

FsResult FileUsePlainPermissions(FileHandle handle, const std::vector<std::string>& sources) {
    return Files().UsePlainPermissions(handle, sources);
}

namespace {

// A drive (C: or C:\) is told from the drive map, as a directory.
FsResult StatusOf(std::string_view path, platform::EntryStatus& status,
                  FsResult (platform::FileSystem::*examine)(std::string_view,
                                                            platform::EntryStatus&)) {
    // Cleared first, so that a failure or a drive leaves nothing behind from the caller's earlier
    // use of status.
    status = {};
    // "C:\" and "C:" become the same spelling here, which lets one test recognise both as a drive.
    const std::string_view entry = WithoutTrailingBackslash(path);
    if (entry.empty())
        return FsResult::notFound;
    // The member pointer is the only difference between FileStatus and FileAccessStatus; the
    // handling of drives and empty paths is shared.
    if (!IsDriveOnly(entry))
        return (Files().*examine)(entry, status);
    if (!DriveExists(entry[0]))
        return FsResult::notFound;
    // Nothing else is filled in for a drive: the other fields keep the values they were cleared
    // to.
    status.isDirectory = true;
    return FsResult::ok;
}

}  // namespace

FsResult FileStatus(std::string_view path, platform::EntryStatus& status) {
    return StatusOf(path, status, &platform::FileSystem::Examine);
}

FsResult FileAccessStatus(std::string_view path, platform::EntryStatus& status) {
    return StatusOf(path, status, &platform::FileSystem::Status);
}

// exists is false after a failure too, so look at the result first. Only notFound is turned into
// ok; invalidName comes back as a failure, although IsAbsent counts it as absent.
FsResult FileExistence(std::string_view path, bool& exists) {
    platform::EntryStatus status;
    const FsResult found = FileStatus(path, status);
    exists = found == FsResult::ok;
    return found == FsResult::notFound ? FsResult::ok : found;
}

bool KnownToExist(std::string_view path) {
    platform::EntryStatus status;
    return FileStatus(path, status) == FsResult::ok;
}

bool KnownToBeFile(std::string_view path) {
    platform::EntryStatus status;
    return FileStatus(path, status) == FsResult::ok && !status.isDirectory;
}

bool KnownToBePlainFile(std::string_view path) {
    platform::EntryStatus status;
    return FileStatus(path, status) == FsResult::ok && status.isRegular;
}

bool KnownToBeDirectory(std::string_view path) {
    platform::EntryStatus status;
    return FileStatus(path, status) == FsResult::ok && status.isDirectory;
}

uint64_t FileSizeOrZero(std::string_view path) {
    platform::EntryStatus status;
    return FileStatus(path, status) == FsResult::ok ? status.size : 0;
}

bool IsAbsent(FsResult found) {
    return found == FsResult::notFound || found == FsResult::invalidName;
}

bool MayExist(std::string_view path) {
    platform::EntryStatus status;
    return !IsAbsent(FileStatus(path, status));
}

// An entry that gives accessDenied yields true, one that gives notFound yields false, and a
// directory whose status was read yields false.
bool MayBePlainFile(std::string_view path) {
    platform::EntryStatus status;
    const FsResult found = FileStatus(path, status);
    return found == FsResult::ok ? status.isRegular : !IsAbsent(found);
}

bool MayBeDirectory(std::string_view path) {
    platform::EntryStatus status;
    const FsResult found = FileStatus(path, status);
    return found == FsResult::ok ? status.isDirectory : !IsAbsent(found);
}

// The identities are compared only when both could be read. False can therefore also mean that one
// path is missing or could not be identified, not just that the files differ.
bool IsSameFile(std::string_view first, std::string_view second) {
    platform::EntryIdentity a;
    platform::EntryIdentity b;
    return platform::Files().Identify(first, a) == platform::FsResult::ok &&
           platform::Files().Identify(second, b) == platform::FsResult::ok && a == b;
}

bool IsWithin(std::string_view directory, std::string_view path) {
    bool inside = false;
    return Files().Contains(directory, path, inside) == FsResult::ok && inside;
}

uint32_t GetProductVersion(std::string_view path) {
    return platform::ReadProductVersion(path);
}

void FileDelete(std::string_view path) {
    (void)Files().Delete(path);
}

FsResult FileRename(std::string_view oldPath, std::string_view newPath) {
    return Files().Rename(oldPath, newPath);
}

FsResult FileLink(std::string_view existing, std::string_view newName) {
    return Files().Link(existing, newName);
}

// After a failed create the handle is kNoFile, which FileClose passes over, so both outcomes can
// share one path.
FsResult CreateEmptyFile(std::string_view path) {
    FileHandle handle = kNoFile;
    const FsResult created = FileCreate(path, handle);
    FileClose(handle);
    return created;
}

// Parents first, so that each directory of the path is made (and, in
// folder-mailbox mode, given its mailbox file) from the top down.
FsResult MakeDirectory(std::string_view path, bool folderMailbox) {
    // An entry that exists ends the recursion, and a directory that was there before gets no
    // mailbox file. Every failure goes on to the attempt below, whose own result then tells the
    // cause.
    platform::EntryStatus status;
    if (FileStatus(path, status) == FsResult::ok)
        return status.isDirectory ? FsResult::ok : FsResult::notDirectory;
    const std::string_view directory = WithoutTrailingBackslash(path);
    // Reached for an empty path or a lone backslash, as when the parent of "\A" is asked for;
    // there is nothing to make.
    if (directory.empty())
        return FsResult::ok;
    // "C:\A\B" first asks for "C:\A", and that for "C:" if "C:\A" is not there. The first parent
    // that fails stops the whole chain with its cause.
    const size_t slash = directory.rfind('\\');
    if (slash != std::string_view::npos) {
        const FsResult parent = MakeDirectory(directory.substr(0, slash), folderMailbox);
        if (parent != FsResult::ok)
            return parent;
    }
    // The mailbox file lies beside the new directory, in the parent, so this has to wait until the
    // parents have been made.
    if (folderMailbox)
        MakeFolderMailboxFile(directory);
    // Another run into the same profile may have made it a moment ago.
    const FsResult made = Files().MakeDirectory(directory);
    if (made != FsResult::alreadyExists)
        return made;
    // The name may be held by a file instead of a directory, so it is examined again before this
    // counts as success.
    return KnownToBeDirectory(directory) ? FsResult::ok : FsResult::notDirectory;
}

// Climbs from the path towards the root until a parent exists, and lets that one decide. For
// "C:\A\B\C.TXT" with only "C:\A" present, "C:\A\B" is absent and "C:\A" gives the answer. The
// path's own entry is not examined.
FsResult CheckCanCreate(std::string_view path) {
    std::string_view entry = WithoutTrailingBackslash(path);
    for (;;) {
        const size_t slash = entry.rfind('\\');
        // No parent is left to examine, as with a bare file name, so nothing speaks against the
        // create.
        if (slash == std::string_view::npos)
            return FsResult::ok;
        // A drive root keeps its backslash.
        const std::string_view parent = entry.substr(0, slash);
        const std::string_view spelt = parent.ends_with(':') ? entry.substr(0, slash + 1) : parent;
        platform::EntryStatus status;
        const FsResult found = FileAccessStatus(spelt, status);
        if (found == FsResult::ok) {
            if (!status.isDirectory)
                return FsResult::notDirectory;
            return status.readOnly ? FsResult::accessDenied : FsResult::ok;
        }
        // Climbing on is right only past an absent parent. A drive must stop here: "C:" holds no
        // backslash, so one more round would report ok for a drive that does not exist.
        if (!IsAbsent(found) || parent.ends_with(':'))
            return found;
        entry = parent;
    }
}

}  // namespace core
