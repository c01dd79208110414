/*
 * Keeps whole drives in memory as trees of nodes and answers the file system calls from them, with
 * DOS-style paths and names that ignore ASCII case. A path call parses its text into a drive and
 * components, then walks the tree from that drive's root. Opening a file records a handle that
 * shares the file's bytes and carries its id, so reads and writes go on through the handle without
 * the path, even after a rename or delete. Locks also live in the handles and are compared by file
 * id. Listings are snapshots taken when they are opened.
 */
#include "tests/support/memory_file_system.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_wildcard.h"

namespace testing_support {

using platform::DriveType;
using platform::FileHandle;
using platform::FsResult;

// One name in a tree. A file that Link has given a second name has two nodes with the same id and
// the same bytes, so comparing ids, not node addresses, tells whether two names are one file.
struct MemoryFileSystem::Node {
    std::string name;  // as spelled when created
    bool isDirectory = false;
    uint8_t attributes = 0;  // extra bits from SetAttributes
    // Taken from nextNodeId_, which only counts up, so the id of a deleted file is not given to a
    // new one. Identities and locks rest on this.
    uint64_t id = 0;
    // Shared with open handles and linked names; null for a directory and set for every file,
    // which is why file code dereferences it unchecked.
    std::shared_ptr<std::string> data;                      // a file's bytes
    // The map's order makes List and OpenListing give entries sorted by upper-cased name. No entry
    // may stay null, since walks dereference each child.
    std::map<std::string, std::unique_ptr<Node>> children;  // upper-cased name to entry
};

namespace {

using Node = MemoryFileSystem::Node;

// Changes a to z alone and leaves other bytes as they are, whatever the locale.
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Makes the key for children: "Read.me" and "READ.ME" both give "READ.ME" and so name one entry.
// Names that differ in the case of a non-ASCII letter stay distinct.
std::string KeyOf(std::string_view name) {
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(), Upper);
    return key;
}

bool IsInvalidComponent(std::string_view component) {
    // The length 3 is given because the set contains a NUL: built from the bare literal, the view
    // would end before it and a NUL in a name would pass.
    return component.find_first_of(std::string_view("/:\0", 3)) != std::string_view::npos;
}

// Adds what the node implies to the bits set by SetAttributes: the directory bit, and the hidden
// bit for a name that starts with a dot.
uint8_t AttributesOf(const Node& node) {
    uint8_t attributes = node.attributes;
    if (node.isDirectory)
        attributes |= platform::kAttrDirectory;
    // A drive's root has an empty name, and front() must not be called on that.
    if (!node.name.empty() && node.name.front() == '.')
        attributes |= platform::kAttrHidden;
    return attributes;
}

// As find-first: hidden, system and directory entries need their bit in the
// mask; other files always qualify.
bool AllowedByMask(uint8_t attributes, uint8_t mask) {
    constexpr uint8_t kNeedsBit =
        platform::kAttrHidden | platform::kAttrSystem | platform::kAttrDirectory;
    // Keeps the bits that need permission and were not given it; one left over refuses the entry.
    // A directory named ".x" has the hidden and directory bits, so a mask with the directory bit
    // alone leaves hidden over and refuses it. A read-only file passes even with mask 0.
    return (attributes & kNeedsBit & ~mask) == 0;
}

bool IsReadOnly(const Node& node) {
    return (node.attributes & platform::kAttrReadOnly) != 0;
}

// Sums file sizes recursively over names; a directory adds nothing of its own.
size_t BytesBelow(const Node& node) {
    size_t total = node.data ? node.data->size() : 0;
    for (const auto& [key, child] : node.children)
        total += BytesBelow(*child);
    return total;
}

}  // namespace

// Starts with an empty fixed drive C; other drives exist only after SetDriveType.
MemoryFileSystem::MemoryFileSystem() {
    SetDriveType('C', DriveType::fixed);
}

// Defined here, where Node is complete, because destroying the unique_ptr to each root needs the
// full type.
MemoryFileSystem::~MemoryFileSystem() = default;

// Adds a drive, changes its type or, with none, removes it along with its whole tree. Giving a new
// type to a drive that exists keeps its files.
void MemoryFileSystem::SetDriveType(char letter, DriveType type) {
    const char drive = Upper(letter);
    if (type == DriveType::none) {
        drives_.erase(drive);
        driveTypes_.erase(drive);
        return;
    }
    driveTypes_[drive] = type;
    if (drives_.count(drive) != 0)
        return;
    auto root = std::make_unique<Node>();
    root->isDirectory = true;
    root->id = nextNodeId_++;
    drives_[drive] = std::move(root);
}

// Splits a path into an upper-cased drive letter and components, resolving "." and ".." by text
// alone: "c:\a\.\b\..\d" gives drive C with a and d. Repeated and trailing backslashes vanish, and
// "C:a" means the same as "C:\a", as there is no current directory. Callers must use path only
// when the result is ok, since a failure can leave it half filled.
FsResult MemoryFileSystem::Parse(std::string_view text, Path& path) {
    const bool hasDrive =
        text.size() >= 2 && text[1] == ':' &&
        ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
    if (!hasDrive)
        return FsResult::invalidName;
    path.drive = Upper(text[0]);
    path.components.clear();
    std::string_view rest = text.substr(2);
    while (!rest.empty()) {
        const size_t slash = rest.find('\\');
        const std::string_view component = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (component.empty() || component == ".")
            continue;
        if (component == "..") {
            // At the root ".." has nothing to remove and is ignored, so "C:\..\a" is "C:\a".
            if (!path.components.empty())
                path.components.pop_back();
            continue;
        }
        if (IsInvalidComponent(component))
            return FsResult::invalidName;
        path.components.emplace_back(component);
    }
    return FsResult::ok;
}

// Returns null for an unknown drive, a missing component or a file used as a directory. A path
// without components gives the drive's root.
MemoryFileSystem::Node* MemoryFileSystem::Find(const Path& path) const {
    const auto drive = drives_.find(path.drive);
    if (drive == drives_.end())
        return nullptr;
    Node* node = drive->second.get();
    for (const std::string& component : path.components) {
        if (!node->isDirectory)
            return nullptr;
        const auto child = node->children.find(KeyOf(component));
        if (child == node->children.end())
            return nullptr;
        node = child->second.get();
    }
    return node;
}

// Finds the directory that holds or would hold the last component, which itself need not exist.
// Null for a root, which has no parent, and when the parent is missing or is a file; a caller that
// must tell these apart looks at components.
MemoryFileSystem::Node* MemoryFileSystem::FindParent(const Path& path) const {
    if (path.components.empty())
        return nullptr;
    Path parent = path;
    parent.components.pop_back();
    Node* node = Find(parent);
    return node != nullptr && node->isDirectory ? node : nullptr;
}

// Walks the path, creating each directory that is missing. A file in the way can only be met among
// entries that were already there, since a new directory is empty, so a failed call has added
// nothing.
MemoryFileSystem::Node* MemoryFileSystem::MakeDirectories(const Path& path) {
    const auto drive = drives_.find(path.drive);
    if (drive == drives_.end())
        return nullptr;
    Node* node = drive->second.get();
    for (const std::string& component : path.components) {
        auto& child = node->children[KeyOf(component)];
        if (!child) {
            child = std::make_unique<Node>();
            child->name = component;
            child->isDirectory = true;
            child->id = nextNodeId_++;
        }
        if (!child->isDirectory)
            return nullptr;
        node = child.get();
    }
    return node;
}

// Sets up a file together with any missing parent directories, without regard to read-only
// attributes or capacity. Fails when the path is invalid, names a root or an existing directory,
// or runs through a file.
bool MemoryFileSystem::AddFile(std::string_view text, std::string_view bytes) {
    Path path;
    if (Parse(text, path) != FsResult::ok || path.components.empty())
        return false;
    Path parentPath = path;
    parentPath.components.pop_back();
    Node* parent = MakeDirectories(parentPath);
    if (parent == nullptr)
        return false;
    auto& child = parent->children[KeyOf(path.components.back())];
    if (child && child->isDirectory)
        return false;
    if (!child) {
        child = std::make_unique<Node>();
        child->name = path.components.back();
        child->id = nextNodeId_++;
    }
    // Installs a new buffer rather than changing the old one: a file that existed keeps its id and
    // spelling, but handles already open on it go on seeing the earlier bytes.
    child->data = std::make_shared<std::string>(bytes);
    return true;
}

bool MemoryFileSystem::AddDirectory(std::string_view text) {
    Path path;
    return Parse(text, path) == FsResult::ok && MakeDirectories(path) != nullptr;
}

// Replaces the extra bits as a whole, so bits left out are cleared. Handles already open for
// writing stay writable, because the read-only bit is checked at opening.
bool MemoryFileSystem::SetAttributes(std::string_view text, uint8_t attributes) {
    Path path;
    Node* node = Parse(text, path) == FsResult::ok ? Find(path) : nullptr;
    if (node == nullptr)
        return false;
    node->attributes = attributes;
    return true;
}

// Returns a copy of the bytes; nullopt for a missing entry, a directory or an invalid path, which
// sets these apart from an empty file.
std::optional<std::string> MemoryFileSystem::Contents(std::string_view text) const {
    Path path;
    const Node* node = Parse(text, path) == FsResult::ok ? Find(path) : nullptr;
    if (node == nullptr || node->isDirectory)
        return std::nullopt;
    return *node->data;
}

bool MemoryFileSystem::Exists(std::string_view text) const {
    Path path;
    return Parse(text, path) == FsResult::ok && Find(path) != nullptr;
}

std::vector<std::string> MemoryFileSystem::List(std::string_view text) const {
    std::vector<std::string> names;
    Path path;
    const Node* node = Parse(text, path) == FsResult::ok ? Find(path) : nullptr;
    if (node == nullptr || !node->isDirectory)
        return names;
    for (const auto& [key, child] : node->children)
        names.push_back(child->name);
    return names;
}

// Starts at position 0 and copies the shared pointer to the bytes, which keeps them alive after
// the name is deleted or replaced.
FileHandle MemoryFileSystem::AddHandle(const Node& node, bool writable) {
    const FileHandle handle = nextHandle_++;
    handles_[handle] = OpenFile{node.data, 0, writable, node.id};
    return handle;
}

size_t MemoryFileSystem::StoredBytes() const {
    size_t total = 0;
    for (const auto& [letter, root] : drives_)
        total += BytesBelow(*root);
    return total;
}

// Parses and finds in one step, keeping an invalid name apart from a valid one that is missing.
// node is meaningful only when the result is ok.
FsResult MemoryFileSystem::Lookup(std::string_view text, Path& path, Node*& node) const {
    if (const FsResult parsed = Parse(text, path); parsed != FsResult::ok)
        return parsed;
    node = Find(path);
    return node == nullptr ? FsResult::notFound : FsResult::ok;
}

FsResult MemoryFileSystem::OpenFileAt(std::string_view text, bool writable, bool truncate,
                                      FileHandle& handle) {
    // Set before any check, so a failed open hands out no stale handle.
    handle = platform::kNoFile;
    Path path;
    Node* node = nullptr;
    if (const FsResult found = Lookup(text, path, node); found != FsResult::ok)
        return found;
    if (node->isDirectory)
        return FsResult::isDirectory;
    if (writable && IsReadOnly(*node))
        return FsResult::accessDenied;
    // Empties the shared buffer in place, after the checks have passed, so other open handles and
    // linked names see the file empty too.
    if (truncate)
        node->data->clear();
    handle = AddHandle(*node, writable);
    return FsResult::ok;
}

// Serves Create and CreateNew. Unlike AddFile it makes no parent directories: a missing one gives
// notFound.
FsResult MemoryFileSystem::CreateFile(std::string_view text, bool mustBeNew, FileHandle& handle) {
    handle = platform::kNoFile;
    Path path;
    if (const FsResult parsed = Parse(text, path); parsed != FsResult::ok)
        return parsed;
    Node* parent = FindParent(path);
    if (parent == nullptr)
        return path.components.empty() ? FsResult::isDirectory : FsResult::notFound;
    // The lookup inserts a null entry for a new name. The else branch below must fill it before
    // returning, or later walks would dereference null.
    auto& child = parent->children[KeyOf(path.components.back())];
    if (child) {
        // Tested first, so CreateNew reports alreadyExists for a directory or a read-only file as
        // well.
        if (mustBeNew)
            return FsResult::alreadyExists;
        if (child->isDirectory)
            return FsResult::isDirectory;
        if (IsReadOnly(*child))
            return FsResult::accessDenied;
        // An existing file keeps its node, id, spelling and buffer and only loses its contents.
        child->data->clear();
    } else {
        child = std::make_unique<Node>();
        child->name = path.components.back();
        child->id = nextNodeId_++;
        child->data = std::make_shared<std::string>();
    }
    handle = AddHandle(*child, true);
    return FsResult::ok;
}

FsResult MemoryFileSystem::OpenRead(std::string_view path, FileHandle& handle) {
    return OpenFileAt(path, false, false, handle);
}

FsResult MemoryFileSystem::OpenUpdate(std::string_view path, bool truncate, FileHandle& handle) {
    return OpenFileAt(path, true, truncate, handle);
}

FsResult MemoryFileSystem::Create(std::string_view path, FileHandle& handle) {
    return CreateFile(path, false, handle);
}

FsResult MemoryFileSystem::CreateNew(std::string_view path, FileHandle& handle) {
    return CreateFile(path, true, handle);
}

// Reads from the handle's position and moves it on by what was copied. At or past the end it
// returns endOfFile with nothing transferred, so a file's last bytes still come with ok and the
// next read reports the end.
FsResult MemoryFileSystem::Read(FileHandle handle, void* buffer, size_t count,
                                size_t& transferred) {
    transferred = 0;
    const auto open = handles_.find(handle);
    if (open == handles_.end())
        return FsResult::badHandle;
    OpenFile& file = open->second;
    if (file.position >= file.data->size())
        return FsResult::endOfFile;
    size_t available = file.data->size() - static_cast<size_t>(file.position);
    // A limit of 0 means none. With 10 bytes left, a limit of 4 and a count of 6, the read gives 4
    // and still returns ok, so a caller has to loop to get the rest.
    if (readChunkLimit_ != 0)
        available = std::min(available, readChunkLimit_);
    transferred = std::min(count, available);
    std::memcpy(buffer, file.data->data() + file.position, transferred);
    file.position += transferred;
    return FsResult::ok;
}

// Writes all of count or nothing: a refused write leaves both the bytes and the position alone.
FsResult MemoryFileSystem::Write(FileHandle handle, const void* buffer, size_t count) {
    const auto open = handles_.find(handle);
    if (open == handles_.end())
        return FsResult::badHandle;
    OpenFile& file = open->second;
    if (!file.writable)
        return FsResult::accessDenied;
    const size_t end = static_cast<size_t>(file.position) + count;
    // Only growth counts against the capacity. Writing 10 bytes at position 5 of an 8-byte file
    // ends at 15 and grows it by 7; with 90 bytes stored and a capacity of 100 that fits, as 97 is
    // not above 100. Overwriting existing bytes needs no room.
    const size_t growth = end > file.data->size() ? end - file.data->size() : 0;
    if (capacity_ && StoredBytes() + growth > *capacity_)
        return FsResult::diskFull;
    // Must come before the copy, which needs the room. After a seek past the end, resize also
    // fills the gap with zero bytes.
    if (growth > 0)
        file.data->resize(end);
    std::memcpy(file.data->data() + file.position, buffer, count);
    file.position = end;
    return FsResult::ok;
}

// Accepts a position past the end without growing the file; a later read there reports endOfFile,
// and a write extends the file.
FsResult MemoryFileSystem::Seek(FileHandle handle, uint64_t position) {
    const auto open = handles_.find(handle);
    if (open == handles_.end())
        return FsResult::badHandle;
    open->second.position = position;
    return FsResult::ok;
}

FsResult MemoryFileSystem::SeekToEnd(FileHandle handle) {
    const auto open = handles_.find(handle);
    if (open == handles_.end())
        return FsResult::badHandle;
    open->second.position = open->second.data->size();
    return FsResult::ok;
}

FsResult MemoryFileSystem::AtEnd(FileHandle handle, bool& atEnd) {
    const auto open = handles_.find(handle);
    if (open == handles_.end())
        return FsResult::badHandle;
    atEnd = open->second.position >= open->second.data->size();
    return FsResult::ok;
}

// There is nothing to flush, so only the handle is checked.
FsResult MemoryFileSystem::Sync(FileHandle handle) {
    return handles_.count(handle) != 0 ? FsResult::ok : FsResult::badHandle;
}

FsResult MemoryFileSystem::SyncFileSystem(FileHandle handle) {
    return Sync(handle);
}

// Only shortens: a length at or above the size changes nothing and still returns ok. The handle's
// position stays, even if it now lies past the end.
FsResult MemoryFileSystem::Truncate(FileHandle handle, uint64_t length) {
    const auto open = handles_.find(handle);
    if (open == handles_.end() || !open->second.writable)
        return open == handles_.end() ? FsResult::badHandle : FsResult::accessDenied;
    if (length < open->second.data->size())
        open->second.data->resize(length);
    return FsResult::ok;
}

// Permissions are not kept: every file is the user's own.
FsResult MemoryFileSystem::MatchPermissions(FileHandle handle, std::string_view existing) {
    if (handles_.count(handle) == 0)
        return FsResult::badHandle;
    Path path;
    Node* node = nullptr;
    return Lookup(existing, path, node);
}

// Nor are times: only the handle and the source are checked.
FsResult MemoryFileSystem::CopyTimes(FileHandle handle, std::string_view source) {
    return MatchPermissions(handle, source);
}

FsResult MemoryFileSystem::UsePlainPermissions(FileHandle handle,
                                               const std::vector<std::string>& /*sources*/) {
    return handles_.count(handle) != 0 ? FsResult::ok : FsResult::badHandle;
}

// Erasing the handle also drops its lock, and frees the bytes if no name or other handle shares
// them.
FsResult MemoryFileSystem::Close(FileHandle handle) {
    return handles_.erase(handle) != 0 ? FsResult::ok : FsResult::badHandle;
}

// Looks for a lock on the file through any handle but except. Going by node id, it finds a lock
// taken through another of the file's names, or before a rename.
bool MemoryFileSystem::IsLocked(uint64_t nodeId, FileHandle except) const {
    for (const auto& [handle, open] : handles_) {
        if (handle != except && open.nodeId == nodeId && open.locked)
            return true;
    }
    return false;
}

FsResult MemoryFileSystem::Lock(FileHandle handle) {
    const auto open = handles_.find(handle);
    if (open == handles_.end())
        return FsResult::badHandle;
    // The handle itself is excepted, so locking twice through one handle succeeds, while a second
    // handle on the same file gets locked.
    if (IsLocked(open->second.nodeId, handle))
        return FsResult::locked;
    open->second.locked = true;
    return FsResult::ok;
}

FsResult MemoryFileSystem::DeleteUnlocked(std::string_view text) {
    Path path;
    Node* node = nullptr;
    if (const FsResult found = Lookup(text, path, node); found != FsResult::ok)
        return found;
    // Passes kNoFile so that no open handle is excepted: a lock held by the caller itself also
    // blocks the delete.
    if (!node->isDirectory && IsLocked(node->id, platform::kNoFile))
        return FsResult::locked;
    return Delete(text);
}

// Removes the name whether or not the file is locked; DeleteUnlocked is the call that asks. Open
// handles can still read and write the bytes.
FsResult MemoryFileSystem::Delete(std::string_view text) {
    Path path;
    Node* node = nullptr;
    if (const FsResult found = Lookup(text, path, node); found != FsResult::ok)
        return found;
    if (node->isDirectory)
        return FsResult::isDirectory;
    if (IsReadOnly(*node))
        return FsResult::accessDenied;
    // The parent cannot be null here: the entry was found, and a root has been refused above as a
    // directory.
    FindParent(path)->children.erase(KeyOf(path.components.back()));
    return FsResult::ok;
}

// Moves a file, not a directory, to a new name on any drive, replacing a file already there. The
// node itself moves, so id, attributes and open handles carry over. Each check comes before the
// first change, so a failed rename leaves the tree as it was.
FsResult MemoryFileSystem::Rename(std::string_view from, std::string_view to) {
    Path source;
    Path target;
    if (const FsResult parsed = Parse(from, source); parsed != FsResult::ok)
        return parsed;
    if (const FsResult parsed = Parse(to, target); parsed != FsResult::ok)
        return parsed;
    Node* node = Find(source);
    if (node == nullptr)
        return FsResult::notFound;
    if (node->isDirectory)
        return FsResult::isDirectory;
    Node* targetParent = FindParent(target);
    if (targetParent == nullptr)
        return FsResult::notFound;
    const std::string targetKey = KeyOf(target.components.back());
    const auto existing = targetParent->children.find(targetKey);
    // A rename that changes only case, as "a.txt" to "A.TXT", finds the moving node itself here,
    // which is no conflict.
    if (existing != targetParent->children.end() && existing->second.get() != node) {
        if (existing->second->isDirectory)
            return FsResult::isDirectory;
    }
    Node* sourceParent = FindParent(source);
    std::unique_ptr<Node> moved =
        std::move(sourceParent->children[KeyOf(source.components.back())]);
    // The old key must go before the new one is filled: in a rename that changes only case both
    // are the same key, and erasing afterwards would delete the file.
    sourceParent->children.erase(KeyOf(source.components.back()));
    moved->name = target.components.back();
    targetParent->children[targetKey] = std::move(moved);
    return FsResult::ok;
}

// Both names share the file's bytes and identity.
FsResult MemoryFileSystem::Link(std::string_view existing, std::string_view newName) {
    Path source;
    Path target;
    Node* node = nullptr;
    if (const FsResult found = Lookup(existing, source, node); found != FsResult::ok)
        return found;
    if (node->isDirectory)
        return FsResult::isDirectory;
    if (const FsResult parsed = Parse(newName, target); parsed != FsResult::ok)
        return parsed;
    if (Find(target) != nullptr)
        return FsResult::alreadyExists;
    Node* parent = FindParent(target);
    if (parent == nullptr)
        return FsResult::notFound;
    auto& child = parent->children[KeyOf(target.components.back())];
    child = std::make_unique<Node>();
    child->name = target.components.back();
    // Copied, not shared: a later SetAttributes changes only the name it is given.
    child->attributes = node->attributes;
    // With the same id, both names report one identity and a lock through either covers both.
    child->id = node->id;
    child->data = node->data;
    return FsResult::ok;
}

FsResult MemoryFileSystem::Status(std::string_view text, platform::EntryStatus& status) {
    status = {};
    Path path;
    Node* node = nullptr;
    if (const FsResult found = Lookup(text, path, node); found != FsResult::ok)
        return found;
    status.isDirectory = node->isDirectory;
    status.isRegular = !node->isDirectory;
    status.readOnly = IsReadOnly(*node);
    status.size = node->isDirectory ? 0 : node->data->size();
    // The first number is the same for every entry, on whichever drive, so identities differ by
    // node id alone.
    status.identity = {1, node->id};
    return FsResult::ok;
}

FsResult MemoryFileSystem::Identify(std::string_view text, platform::EntryIdentity& identity) {
    Path path;
    Node* node = nullptr;
    if (const FsResult found = Lookup(text, path, node); found != FsResult::ok)
        return found;
    identity = {1, node->id};
    return FsResult::ok;
}

FsResult MemoryFileSystem::IdentifyOpen(FileHandle handle, platform::EntryIdentity& identity) {
    const auto open = handles_.find(handle);
    if (open == handles_.end())
        return FsResult::badHandle;
    identity = {1, open->second.nodeId};
    return FsResult::ok;
}

// A file's names share its bytes with its open handles.
FsResult MemoryFileSystem::StatusOpen(FileHandle handle, platform::EntryStatus& status) {
    status = {};
    const auto open = handles_.find(handle);
    if (open == handles_.end())
        return FsResult::badHandle;
    const uint64_t id = open->second.nodeId;
    // Each open handle of the file holds one share of the bytes, and so does each name. Taking the
    // handles from the use count leaves the names: two names and one handle give 3 - 1 = 2, and a
    // file deleted while open gives 1 - 1 = 0.
    const auto handlesOfFile =
        std::count_if(handles_.begin(), handles_.end(),
                      [id](const auto& other) { return other.second.nodeId == id; });
    // OpenFileAt and CreateFile refuse directories, so an open handle is always a file's.
    status.isRegular = true;
    status.identity = {1, open->second.nodeId};
    status.size = open->second.data->size();
    status.links = static_cast<uint64_t>(open->second.data.use_count() - handlesOfFile);
    return FsResult::ok;
}

// There are no links: a path lies in a directory when the directory's
// components, ignoring case, begin it.
FsResult MemoryFileSystem::Contains(std::string_view directory, std::string_view text,
                                    bool& inside) {
    inside = false;
    Path outer;
    Path path;
    if (const FsResult parsed = Parse(directory, outer); parsed != FsResult::ok)
        return parsed;
    if (const FsResult parsed = Parse(text, path); parsed != FsResult::ok)
        return parsed;
    // The length test must come first, because equal below reads as many components from path as
    // outer has.
    if (outer.drive != path.drive || outer.components.size() > path.components.size())
        return FsResult::ok;
    // Compares whole components, so "C:\ab" is not inside "C:\a", while "c:\A\b" is. A directory
    // counts as inside itself, and neither path has to exist.
    inside =
        std::equal(outer.components.begin(), outer.components.end(), path.components.begin(),
                   [](const std::string& a, const std::string& b) { return KeyOf(a) == KeyOf(b); });
    return FsResult::ok;
}

FsResult MemoryFileSystem::MakeDirectory(std::string_view text) {
    Path path;
    if (const FsResult parsed = Parse(text, path); parsed != FsResult::ok)
        return parsed;
    // Reports alreadyExists for a file of that name too, and for the root of an existing drive.
    if (Find(path) != nullptr)
        return FsResult::alreadyExists;
    Node* parent = FindParent(path);
    if (parent == nullptr)
        return FsResult::notFound;
    auto& child = parent->children[KeyOf(path.components.back())];
    child = std::make_unique<Node>();
    child->name = path.components.back();
    child->isDirectory = true;
    child->id = nextNodeId_++;
    return FsResult::ok;
}

// Copies the matching entries into a listing of its own, so creating or deleting files during the
// walk neither disturbs it nor shows up in it. No match still gives ok and a listing, whose first
// NextEntry returns noMoreEntries.
FsResult MemoryFileSystem::OpenListing(std::string_view directory, std::string_view pattern,
                                       uint8_t attributeMask, platform::ListingHandle& listing) {
    listing = platform::kNoListing;
    Path path;
    if (const FsResult parsed = Parse(directory, path); parsed != FsResult::ok)
        return parsed;
    const Node* node = Find(path);
    if (node == nullptr)
        return FsResult::notFound;
    // A file given as the directory is reported like a missing one.
    if (!node->isDirectory)
        return FsResult::notFound;
    Listing entries;
    for (const auto& [key, child] : node->children) {
        const uint8_t attributes = AttributesOf(*child);
        if (!platform::MatchesDosPattern(pattern, child->name) ||
            !AllowedByMask(attributes, attributeMask)) {
            continue;
        }
        entries.entries.push_back({child->name, attributes, child->data ? child->data->size() : 0});
    }
    listing = nextListing_++;
    listings_[listing] = std::move(entries);
    return FsResult::ok;
}

FsResult MemoryFileSystem::NextEntry(platform::ListingHandle listing, platform::DirEntry& entry) {
    const auto open = listings_.find(listing);
    if (open == listings_.end())
        return FsResult::badHandle;
    Listing& entries = open->second;
    // At the end entry is left untouched, and further calls keep returning noMoreEntries until the
    // listing is closed.
    if (entries.next >= entries.entries.size())
        return FsResult::noMoreEntries;
    entry = entries.entries[entries.next++];
    return FsResult::ok;
}

void MemoryFileSystem::CloseListing(platform::ListingHandle listing) {
    listings_.erase(listing);
}

DriveType MemoryFileSystem::GetDriveType(int driveIndex) {
    // Index 0 is A and 2 is C. The range is checked before the sum is narrowed to a char, which a
    // large index would not fit.
    if (driveIndex < 0 || driveIndex >= 26)
        return DriveType::none;
    const auto type = driveTypes_.find(static_cast<char>('A' + driveIndex));
    return type == driveTypes_.end() ? DriveType::none : type->second;
}

}  // namespace testing_support
