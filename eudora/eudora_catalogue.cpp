#include "eudora/eudora_catalogue.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/char_tables.h"
#include "core/directory_enumerator.h"
#include "core/file_utils.h"
#include "core/path_utils.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/code_page.h"
#include "platform/system.h"

namespace eudora {

// A mailbox or folder of one directory, as the directory lists it.
struct ListedEntry {
    std::string ownName;
    std::string file;  // the file or directory name the entry was listed under
    std::string path;
};

// What one directory's scan carries into the line handler: where the
// "descmap.pce" lies, the name prefix of its mailboxes, and the mailboxes
// and folders it lists, in file order. They are named once the whole file
// is read, and the folders visited after that.
struct EudoraCatalogue::ScanState {
    core::MailboxSink& sink;
    std::string directory;
    std::string prefix;
    std::vector<ListedEntry> pendingMailboxes;
    std::vector<ListedEntry> pendingFolders;
};

namespace {

// The components of a DOS path as Windows resolves it: empty ones and "."
// passed over, ".." taking one back but never above the drive.
std::vector<std::string> NormalComponents(std::string_view path) {
    std::vector<std::string> components;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            if (components.size() > 1)
                components.pop_back();
        } else if (!part.empty() && part != ".") {
            components.emplace_back(part);
        }
        start = end + 1;
    }
    return components;
}

constexpr uint32_t kDescmapBufferSize = 1024;
constexpr size_t kPatternExtensionLength = 4;  // ".mbx", ".fol"

enum class EntryKind { mailbox, folder, decidedOnDisk, nothing };

// Blank, tab, CR and LF.
bool IsLineSpace(char c) {
    return core::CharTables::IsWhiteSpace(c);
}

// What trails a file field: blank, tab, LF, VT, FF and CR.
bool IsTrailingFieldSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view TrimLine(std::string_view line) {
    while (!line.empty() && IsLineSpace(line.front())) {
        line.remove_prefix(1);
    }
    while (!line.empty() && IsLineSpace(line.back())) {
        line.remove_suffix(1);
    }
    return line;
}

void SkipLineSpace(std::string_view text, size_t& pos) {
    while (pos < text.size() && IsLineSpace(text[pos])) {
        ++pos;
    }
}

// The file field (second field) and the type letter (0 for none) of a
// "descmap.pce" line; false for a line to ignore.
bool ParseDescmapLine(std::string_view line, std::string_view& file, char& typeLetter) {
    line = TrimLine(line);
    const size_t firstComma = line.find(',');
    if (firstComma == std::string_view::npos) {
        return false;
    }
    size_t pos = firstComma + 1;
    SkipLineSpace(line, pos);
    const size_t secondComma = line.find(',', pos);
    typeLetter = 0;
    if (secondComma == std::string_view::npos) {
        size_t end = pos;
        while (end < line.size() && !IsLineSpace(line[end])) {
            ++end;
        }
        file = line.substr(pos, end - pos);
    } else {
        file = line.substr(pos, secondComma - pos);
        size_t typePos = secondComma + 1;
        SkipLineSpace(line, typePos);
        if (typePos < line.size()) {
            typeLetter = line[typePos];
        }
    }
    while (!file.empty() && IsTrailingFieldSpace(file.back())) {
        file.remove_suffix(1);
    }
    return !file.empty();
}

EntryKind KindOfTypeLetter(char typeLetter) {
    switch (core::CharTables::UpperCase(typeLetter)) {
        case 'M':
        case 'S':
            return EntryKind::mailbox;
        case 'F':
            return EntryKind::folder;
        default:
            return EntryKind::decidedOnDisk;
    }
}

// An entry whose status cannot be taken counts as a mailbox: the import
// then says what fails.
EntryKind KindOnDisk(const std::string& path) {
    platform::EntryStatus status;
    const platform::FsResult found = core::FileStatus(path, status);
    if (core::IsAbsent(found))
        return EntryKind::nothing;
    if (found != platform::FsResult::ok || status.isRegular)
        return EntryKind::mailbox;
    return status.isDirectory ? EntryKind::folder : EntryKind::nothing;
}

// A "descmap.pce" file field cut before its first dot, unless the dot
// leads (A.B.MBX -> A, README -> README, .X -> .X).
std::string DescmapOwnName(std::string_view file) {
    const size_t dot = file.find('.');
    if (dot == std::string_view::npos || dot == 0) {
        return std::string(file);
    }
    return std::string(file.substr(0, dot));
}

// A listed name without its four-character extension (A.B.MBX -> A.B).
std::string PatternOwnName(std::string_view fileName) {
    const size_t dot = fileName.rfind('.');
    const bool hasPatternExtension =
        dot != std::string_view::npos && dot + kPatternExtensionLength == fileName.size();
    if (!hasPatternExtension) {
        return std::string(fileName);
    }
    return std::string(fileName.substr(0, dot));
}

// A.B.MBX -> A.B, README -> README, .X -> .X; only the last component counts.
std::string WithoutLastExtension(std::string_view file) {
    const size_t componentStart = file.rfind('\\') + 1;  // npos + 1 is 0
    const size_t dot = file.rfind('.');
    if (dot == std::string_view::npos || dot <= componentStart) {
        return std::string(file);
    }
    return std::string(file.substr(0, dot));
}

std::string CaseFolded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        c = core::CharTables::UpperCase(c);
    }
    return folded;
}

// The names of one directory's entries, in step with them. An own name that
// no other entry shares (ignoring case, as paths resolve) is kept; entries
// that share one take their file name without its last extension instead,
// and " (2)", " (3)", ... after it while that is still taken. Only the
// listing decides, so every run gives the same names.
std::vector<std::string> DistinctNames(const std::vector<ListedEntry>& entries) {
    std::unordered_map<std::string, size_t> ownNameCounts;
    for (const ListedEntry& entry : entries) {
        ++ownNameCounts[CaseFolded(entry.ownName)];
    }
    std::unordered_set<std::string> taken;
    for (const auto& [folded, count] : ownNameCounts) {
        if (count == 1)
            taken.insert(folded);
    }
    // The number to try next for each base: a file listed many times is
    // numbered in one pass, not by counting up from 2 each time.
    std::unordered_map<std::string, size_t> nextSuffix;
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const ListedEntry& entry : entries) {
        if (ownNameCounts[CaseFolded(entry.ownName)] == 1) {
            names.push_back(entry.ownName);
            continue;
        }
        const std::string base = WithoutLastExtension(entry.file);
        size_t& suffix = nextSuffix.try_emplace(CaseFolded(base), 2).first->second;
        std::string name = base;
        while (!taken.insert(CaseFolded(name)).second) {
            name = base + " (" + std::to_string(suffix++) + ")";
        }
        names.push_back(std::move(name));
    }
    return names;
}

std::string JoinPath(std::string_view directory, std::string_view name) {
    std::string path(directory);
    core::AppendPathComponent(path, name);
    return path;
}

std::string ParentDirectory(std::string_view path) {
    std::string parent(path);
    core::DirectoryOf(parent);
    return parent;
}

// WORK\PROJECTS\ -> WORK\, WORK\ -> "".
std::string ParentFolderName(std::string_view folderName) {
    folderName.remove_suffix(1);
    const size_t slash = folderName.rfind('\\');
    if (slash == std::string_view::npos) {
        return std::string();
    }
    return std::string(folderName.substr(0, slash + 1));
}

// Name order as Windows lists its own disks, whatever order the host's
// directory holds: the names' bytes compared after ASCII upper-casing, then
// the bytes themselves.
bool ListedBefore(const ListedEntry& a, const ListedEntry& b) {
    const auto upper = [](char c) {
        return static_cast<unsigned char>(core::CharTables::UpperCase(c));
    };
    const bool less =
        std::lexicographical_compare(a.file.begin(), a.file.end(), b.file.begin(), b.file.end(),
                                     [&](char x, char y) { return upper(x) < upper(y); });
    if (less || !core::CharTables::EqualsIgnoringCase(a.file, b.file))
        return less;
    return a.file < b.file;
}

}  // namespace

void EudoraCatalogue::ClearCatalogue() {
    mailboxList.Clear();
    nicknameFileList.Clear();
    searchFailures.clear();
    repeatedFolders.clear();
}

void EudoraCatalogue::NoteSearchFailure(uint16_t message, std::string_view path,
                                        platform::FsResult cause) {
    searchFailures.push_back({message, std::string(path), cause});
}

// Each directory on the way to an entry is looked up once for the scan,
// not again for every entry below it.
void EudoraCatalogue::ScanMailboxes(core::MailboxSink& sink) {
    const platform::ListingCacheScope listings;
    ScanMailboxes(sink, rootDir, "");
}

void EudoraCatalogue::ScanMailboxes(core::MailboxSink& sink, std::string_view directory,
                                    std::string_view prefix) {
    if (depth == 0)
        scanned.clear();
    if (directory.empty() || !EnterDirectory(directory)) {
        return;
    }
    ++depth;
    ScanDirectory(sink, std::string(directory), std::string(prefix));
    --depth;
}

// An entry whose path climbs out of the Eudora directory ("..\\..\\WINDOWS")
// counts as missing. The path is compared as written, ".." resolved: a
// mailbox that is a link to a file elsewhere is still Eudora's.
bool EudoraCatalogue::IsInsideRoot(std::string_view path) const {
    if (rootDir.empty())
        return true;
    const std::vector<std::string> root = NormalComponents(rootDir);
    const std::vector<std::string> entry = NormalComponents(path);
    return entry.size() >= root.size() &&
           std::equal(root.begin(), root.end(), entry.begin(),
                      [](const std::string& a, const std::string& b) {
                          return core::CharTables::EqualsIgnoringCase(a, b);
                      });
}

// Notes the directory as scanned. False, and nothing scanned, once an
// interrupt is requested, for a directory beyond the depth bound, one
// scanned before (named in repeatedFolders), or one that does not exist or
// cannot be examined (reported).
bool EudoraCatalogue::EnterDirectory(std::string_view directory) {
    if (platform::InterruptRequested() || depth > kMaxFolderDepth) {
        return false;
    }
    platform::EntryIdentity identity;
    const platform::FsResult identified = platform::Files().Identify(directory, identity);
    if (identified != platform::FsResult::ok) {
        if (!core::IsAbsent(identified))
            ReportFolderFailure(directory, identified);
        return false;
    }
    const auto [first, isNew] = scanned.try_emplace(identity, directory);
    if (!isNew) {
        repeatedFolders.emplace_back(directory, first->second);
        return false;
    }
    return true;
}

// The directory's "descmap.pce" decides what it holds; without one the
// patterns do. The folders the file lists are scanned after it is closed.
void EudoraCatalogue::ScanDirectory(core::MailboxSink& sink, const std::string& directory,
                                    const std::string& prefix) {
    const std::string descmapPath = JoinPath(directory, core::Texts().descmapName);
    platform::EntryStatus status;
    const platform::FsResult found = core::FileStatus(descmapPath, status);
    if (core::IsAbsent(found)) {
        ScanByPatterns(sink, directory, prefix);
        return;
    }
    // A descmap whose status cannot be taken may not be there at all: what
    // failed is the folder (one that may not be searched, say).
    if (found != platform::FsResult::ok) {
        ReportFolderFailure(directory, found);
        return;
    }
    ScanState state{sink, directory, prefix, {}, {}};
    // A file whose status was taken but that could not be read has no
    // cause to tell.
    if (!ReadDescmap(state, descmapPath))
        NoteSearchFailure(core::TextId::kCatalogueReadError, descmapPath, found);
    AddMailboxes(sink, prefix, state.pendingMailboxes);
    ScanFolders(sink, prefix, state.pendingFolders);
}

void EudoraCatalogue::AddMailboxes(core::MailboxSink& sink, const std::string& prefix,
                                   const std::vector<ListedEntry>& mailboxes) {
    const std::vector<std::string> names = DistinctNames(mailboxes);
    for (size_t i = 0; i < mailboxes.size(); ++i) {
        AddMailbox(sink, prefix + names[i], mailboxes[i].path);
    }
}

void EudoraCatalogue::ScanFolders(core::MailboxSink& sink, const std::string& prefix,
                                  const std::vector<ListedEntry>& folders) {
    const std::vector<std::string> names = DistinctNames(folders);
    for (size_t i = 0; i < folders.size(); ++i) {
        ScanMailboxes(sink, folders[i].path, prefix + names[i] + '\\');
    }
}

// Reads the file from a fresh reader state; false when it could not be
// opened or a read failed before its end (what was read stays listed).
bool EudoraCatalogue::ReadDescmap(ScanState& state, const std::string& descmapPath) {
    ScanState* const outer = std::exchange(scan, &state);
    bool complete = Open(descmapPath, kDescmapBufferSize);
    bool done = false;
    while (complete && !done) {
        complete = ReadStep(done);
    }
    Close();
    scan = outer;
    return complete;
}

bool EudoraCatalogue::OnLine(const char* line, uint32_t length, bool& done) {
    if (platform::InterruptRequested()) {
        done = true;
        return true;
    }
    std::string_view file;
    char typeLetter = 0;
    if (scan != nullptr && ParseDescmapLine(std::string_view(line, length), file, typeLetter)) {
        AddEntry(*scan, file, typeLetter);
    }
    return true;
}

// The file field is Windows-1252, as Eudora wrote it; the names made of it
// are UTF-8, the host's spelling, so the targets named after them are too.
void EudoraCatalogue::AddEntry(ScanState& state, std::string_view field, char typeLetter) {
    const std::string file = platform::TextAsUtf8(field, platform::CodePage::windows1252);
    const std::string path = JoinPath(state.directory, file);
    EntryKind kind = KindOfTypeLetter(typeLetter);
    if (kind == EntryKind::decidedOnDisk) {
        kind = KindOnDisk(path);
    }
    switch (kind) {
        case EntryKind::mailbox:
            if (IsListedMailbox(DescmapOwnName(file), path))
                state.pendingMailboxes.push_back({DescmapOwnName(file), file, path});
            return;
        case EntryKind::folder: {
            std::string folderDirectory = path;
            core::AddTrailingBackslash(folderDirectory);
            if (IsInsideRoot(folderDirectory) && core::MayBeDirectory(path))
                state.pendingFolders.push_back({DescmapOwnName(file), file, folderDirectory});
            return;
        }
        case EntryKind::decidedOnDisk:
        case EntryKind::nothing:
            return;
    }
}

void EudoraCatalogue::ScanByPatterns(core::MailboxSink& sink, const std::string& directory,
                                     const std::string& prefix) {
    std::string listed = directory;
    core::AddTrailingBackslash(listed);
    std::string fullPath;
    std::string name;
    std::vector<ListedEntry> mailboxes;
    core::DirectoryEnumerator mailboxListing(listed, core::Texts().mailboxPattern, false);
    while (mailboxListing.Next(fullPath, name)) {
        if (IsListedMailbox(PatternOwnName(name), fullPath))
            mailboxes.push_back({PatternOwnName(name), name, fullPath});
    }
    std::sort(mailboxes.begin(), mailboxes.end(), ListedBefore);
    AddMailboxes(sink, prefix, mailboxes);
    if (mailboxListing.failure() != platform::FsResult::ok) {
        ReportListingFailure(listed, mailboxListing.failure());
        return;
    }
    std::vector<ListedEntry> folders;
    core::DirectoryEnumerator folderListing(listed, core::Texts().folderPattern, true);
    while (folderListing.Next(fullPath, name)) {
        folders.push_back({PatternOwnName(name), name, fullPath});
    }
    std::sort(folders.begin(), folders.end(), ListedBefore);
    ScanFolders(sink, prefix, folders);
    if (folderListing.failure() != platform::FsResult::ok)
        ReportListingFailure(listed, folderListing.failure());
}

// A file field that ends with a backslash names no file on Windows, and a
// name made of it (its own, or the file name that tells it from a namesake)
// would read as a folder node.
bool EudoraCatalogue::IsListedMailbox(std::string_view ownName, const std::string& path) const {
    return !ownName.ends_with('\\') && !path.ends_with('\\') && core::MayExist(path) &&
           IsInsideRoot(path);
}

void EudoraCatalogue::ReportFolderFailure(std::string_view directory, platform::FsResult cause) {
    std::string folder(directory);
    core::AddTrailingBackslash(folder);
    NoteSearchFailure(core::TextId::kCatalogueReadError, folder, cause);
}

// A directory that is gone is passed over silently, like a missing one.
void EudoraCatalogue::ReportListingFailure(std::string_view directory, platform::FsResult failure) {
    if (!core::IsAbsent(failure))
        ReportFolderFailure(directory, failure);
}

void EudoraCatalogue::AddMailbox(core::MailboxSink& sink, const std::string& name,
                                 const std::string& path) {
    const size_t slash = name.rfind('\\');
    if (slash != std::string::npos) {
        EnsureFolderNode(sink, name.substr(0, slash + 1), ParentDirectory(path));
    }
    sink.OnMailbox(name);
    mailboxList.Add(name, path);
}

// Lists the folder node and every missing ancestor, parents first. Walks up
// in a loop: a name from "descmap.pce" may hold many backslashes.
void EudoraCatalogue::EnsureFolderNode(core::MailboxSink& sink, const std::string& name,
                                       const std::string& path) {
    std::vector<std::pair<std::string, std::string>> missing;
    std::string folderName = name;
    std::string folderPath = path;
    std::string ignored;
    while (!folderName.empty() && !mailboxList.FindByName(folderName, ignored)) {
        std::string parentName = ParentFolderName(folderName);
        std::string parentPath = ParentDirectory(folderPath);
        missing.emplace_back(std::move(folderName), std::move(folderPath));
        folderName = std::move(parentName);
        folderPath = std::move(parentPath);
    }
    for (auto node = missing.rbegin(); node != missing.rend(); ++node) {
        sink.OnMailbox(node->first);
        mailboxList.Add(node->first, node->second);
    }
}

}  // namespace eudora
