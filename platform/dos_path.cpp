// DOS paths to host paths and back.
//
//   parsing    drive, relative forms, "." and "..", invalid names
//   matching   one component against a host directory's entries
//   public     ResolveDosPath, HostToDosPath, AcceptPath, CurrentDosDirectory
#include "platform/dos_path.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <vector>

#include "platform/code_page.h"

namespace platform {
namespace {

// How the last component of a path is looked up.
enum class LastLookup {
    full,       // against the entries there, as every other component
    deferred,   // left as written, for a call that will tell
    forCreate,  // for a name about to be made
};

// ---- parsing ----

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool HasDrive(std::string_view path) {
    return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':';
}

bool IsInvalidComponent(std::string_view component) {
    return component.find_first_of(std::string_view("/:\0", 3)) != std::string_view::npos;
}

// The text of rest up to the first separator, taken off rest with it.
std::string_view TakeComponent(std::string_view& rest, char separator) {
    const size_t end = std::min(rest.find(separator), rest.size());
    const std::string_view component = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    return component;
}

// Empty components and "." are dropped; ".." takes back the one before it
// (never more than there are).
void PushComponent(std::vector<std::string_view>& components, std::string_view component) {
    if (component.empty() || component == ".")
        return;
    if (component == "..") {
        if (!components.empty())
            components.pop_back();
        return;
    }
    components.push_back(component);
}

// The components below the drive root.
FsResult SplitComponents(std::string_view rest, std::vector<std::string_view>& components) {
    while (!rest.empty()) {
        const std::string_view component = TakeComponent(rest, '\\');
        if (IsInvalidComponent(component))
            return FsResult::invalidName;
        PushComponent(components, component);
    }
    return FsResult::ok;
}

std::string JoinHost(const std::string& directory, std::string_view name) {
    std::string path = directory;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// ---- matching ----

// How well an entry's name matches a component the exact name missed;
// lower is better.
enum class MatchLevel { asciiCase, otherEncoding, otherEncodingAsciiCase, none };

char FoldCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    }
    return true;
}

bool IsAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// A name in its UTF-8 readings: as it is when it is UTF-8, and as the text
// of code page 1252 and of 932.
struct Readings {
    std::optional<std::string> asUtf8;
    std::optional<std::string> from1252;
    std::optional<std::string> from932;
};

Readings ReadingsOf(std::string_view name) {
    Readings readings;
    if (IsValidUtf8(name))
        readings.asUtf8 = std::string(name);
    readings.from1252 = ToUtf8(name, CodePage::windows1252);
    readings.from932 = ToUtf8(name, CodePage::shiftJis932);
    return readings;
}

using TextEquality = bool (*)(std::string_view, std::string_view);

bool EqualsExactly(std::string_view a, std::string_view b) {
    return a == b;
}

// A code-page text on one side and the same text in UTF-8 on the other.
bool SameTextAcrossEncodings(const Readings& a, const Readings& b, TextEquality equal) {
    const auto codePageMatchesUtf8 = [&](const Readings& codePage, const Readings& utf8) {
        if (!utf8.asUtf8)
            return false;
        return (codePage.from1252 && equal(*codePage.from1252, *utf8.asUtf8)) ||
               (codePage.from932 && equal(*codePage.from932, *utf8.asUtf8));
    };
    return codePageMatchesUtf8(a, b) || codePageMatchesUtf8(b, a);
}

// What is known of the component being looked for, worked out once.
struct Wanted {
    std::string_view name;
    bool ascii;         // pure ASCII: no other encoding can differ from it
    Readings readings;  // filled only when not ascii
};

MatchLevel LevelOf(const Wanted& wanted, std::string_view entryName) {
    if (EqualsIgnoringAsciiCase(wanted.name, entryName))
        return MatchLevel::asciiCase;
    if (wanted.ascii || IsAscii(entryName))
        return MatchLevel::none;
    const Readings entry = ReadingsOf(entryName);
    if (SameTextAcrossEncodings(wanted.readings, entry, EqualsExactly)) {
        return MatchLevel::otherEncoding;
    }
    if (SameTextAcrossEncodings(wanted.readings, entry, EqualsIgnoringAsciiCase)) {
        return MatchLevel::otherEncodingAsciiCase;
    }
    return MatchLevel::none;
}

// The best match so far: the lowest level, the first in byte order among
// equals.
struct BestMatch {
    MatchLevel level = MatchLevel::none;
    std::string name;

    void Consider(MatchLevel candidate, std::string_view candidateName) {
        if (candidate > level || (candidate == level && candidateName >= name))
            return;
        level = candidate;
        name = candidateName;
    }
    std::optional<std::string> Found() const {
        if (level == MatchLevel::none)
            return std::nullopt;
        return name;
    }
};

// Calls visit with the name of every entry of directory but "." and "..";
// false when it cannot be listed.
template <typename Visit>
bool ListDirectory(const std::string& directory, Visit&& visit) {
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr)
        return false;
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            visit(name);
    }
    closedir(listing);
    return true;
}

// In a listing kept for the run: the names equal but for ASCII case are
// found at once, the other encodings only looked at when a name is not
// ASCII.
std::optional<std::string> MatchInListing(const CachedListing& listing, const Wanted& wanted) {
    BestMatch best;
    const auto [first, last] = listing.byFoldedName.equal_range(FoldedName(wanted.name));
    for (auto it = first; it != last; ++it)
        best.Consider(MatchLevel::asciiCase, it->second);
    if (best.level == MatchLevel::none && !wanted.ascii) {
        for (const std::string& name : listing.nonAscii)
            best.Consider(LevelOf(wanted, name), name);
    }
    return best.Found();
}

// The entry of directory that best matches component, the first in byte
// order among equals; nothing when none matches or it cannot be listed.
// Without a cache only the best so far is kept, never the whole directory;
// with one, the directory is listed into it once.
std::optional<std::string> FindCloseMatch(const std::string& directory, std::string_view component,
                                          ListingCache* cache) {
    Wanted wanted{component, IsAscii(component), {}};
    if (!wanted.ascii)
        wanted.readings = ReadingsOf(component);
    if (cache == nullptr) {
        BestMatch best;
        if (!ListDirectory(directory, [&](std::string_view name) {
                best.Consider(LevelOf(wanted, name), name);
            }))
            return std::nullopt;
        return best.Found();
    }
    CachedListing* listing = cache->Find(directory);
    if (listing == nullptr) {
        CachedListing fresh;
        if (!ListDirectory(directory, [&](std::string_view name) { fresh.Add(name); }))
            return std::nullopt;
        listing = &cache->Store(directory, std::move(fresh));
    }
    return MatchInListing(*listing, wanted);
}

// How a component that names nothing yet is created: in UTF-8, a name that
// is not UTF-8 read as Windows-1252, as Wine names what it creates.
std::string NewEntryName(std::string_view component) {
    return TextAsUtf8(component, CodePage::windows1252);
}

// The entry of a listing the run keeps that is component as written, or
// the one that matches it best; nothing when none does.
std::optional<std::string> MatchListed(const CachedListing& listing, std::string_view component) {
    const auto [first, last] = listing.byFoldedName.equal_range(FoldedName(component));
    for (auto it = first; it != last; ++it) {
        if (it->second == component)
            return std::string(component);
    }
    Wanted wanted{component, IsAscii(component), {}};
    if (!wanted.ascii)
        wanted.readings = ReadingsOf(component);
    return MatchInListing(listing, wanted);
}

// The host name of component inside directory. found is false when nothing
// matches, and the component is spelt as a new entry is. A directory the
// run has listed answers from its listing, without a look at the entry.
std::string MatchComponent(const std::string& directory, std::string_view component, bool& found,
                           ListingCache* cache) {
    const std::string joined = JoinHost(directory, component);
    found = true;
    if (cache != nullptr && cache->IsKnownDirectory(joined))
        return std::string(component);
    if (const CachedListing* listing = cache != nullptr ? cache->Find(directory) : nullptr) {
        if (std::optional<std::string> match = MatchListed(*listing, component))
            return *match;
        found = false;
        return NewEntryName(component);
    }
    struct stat status;
    if (lstat(joined.c_str(), &status) == 0) {
        if (cache != nullptr && S_ISDIR(status.st_mode))
            cache->NoteDirectory(joined);
        return std::string(component);
    }
    if (errno == ENOENT) {
        if (std::optional<std::string> match = FindCloseMatch(directory, component, cache))
            return *match;
    }
    found = false;
    return NewEntryName(component);
}

std::string CurrentHostDirectory() {
    std::array<char, PATH_MAX> buffer;
    if (getcwd(buffer.data(), buffer.size()) == nullptr || buffer[0] != '/')
        return "/";
    return buffer.data();
}

// "/a//b/./c/../d" -> "/a/b/d"; ".." at the root stays at the root.
std::string NormalizedHostPath(std::string_view path) {
    std::vector<std::string_view> components;
    while (!path.empty())
        PushComponent(components, TakeComponent(path, '/'));
    std::string normalized;
    for (std::string_view component : components) {
        normalized += '/';
        normalized += component;
    }
    return normalized.empty() ? "/" : normalized;
}

// The host path of a path with a drive letter; its last component looked
// up as lookup says.
FsResult ResolveWithDrive(const DriveMap& map, std::string_view dosPath, std::string& hostPath,
                          ListingCache* cache, LastLookup lookup, DeferredComponent* deferred) {
    const Drive* drive = map.Find(dosPath[0]);
    if (drive == nullptr)
        return FsResult::notFound;
    std::vector<std::string_view> components;
    if (FsResult split = SplitComponents(dosPath.substr(2), components); split != FsResult::ok) {
        return split;
    }
    std::string path = drive->hostRoot;
    bool resolving = true;  // false once a component is missing: nothing below it exists
    for (size_t i = 0; i < components.size(); ++i) {
        const std::string_view component = components[i];
        if (!resolving) {
            path = JoinHost(path, NewEntryName(component));
            continue;
        }
        if (i + 1 < components.size() || lookup == LastLookup::full) {
            path = JoinHost(path, MatchComponent(path, component, resolving, cache));
        } else if (lookup == LastLookup::forCreate) {
            bool found = false;
            path = JoinHost(path, MatchComponent(path, component, found, cache));
        } else {
            deferred->directory = path;
            deferred->name = component;
            path = JoinHost(path, component);
        }
    }
    hostPath = std::move(path);
    return FsResult::ok;
}

FsResult Resolve(const DriveMap& map, std::string_view dosPath, std::string& hostPath,
                 ListingCache* cache, LastLookup lookup, DeferredComponent* deferred) {
    if (dosPath.empty())
        return FsResult::invalidName;
    if (HasDrive(dosPath))
        return ResolveWithDrive(map, dosPath, hostPath, cache, lookup, deferred);
    const std::string current = CurrentDosDirectory(map);
    if (!HasDrive(current))
        return FsResult::notFound;
    const std::string absolute = dosPath[0] == '\\' ? current.substr(0, 2) + std::string(dosPath)
                                                    : current + std::string(dosPath);
    return ResolveWithDrive(map, absolute, hostPath, cache, lookup, deferred);
}

}  // namespace

// ---- public ----

std::string WithHostPath(const DriveMap& map, const std::string& dosPath) {
    std::string hostPath;
    if (ResolveDosPath(map, dosPath, hostPath) != FsResult::ok || hostPath == dosPath)
        return dosPath;
    return dosPath + " (" + hostPath + ")";
}

FsResult ResolveDosPath(const DriveMap& map, std::string_view dosPath, std::string& hostPath,
                        ListingCache* cache) {
    return Resolve(map, dosPath, hostPath, cache, LastLookup::full, nullptr);
}

FsResult ResolveDosPathDeferred(const DriveMap& map, std::string_view dosPath,
                                std::string& hostPath, DeferredComponent& deferred,
                                ListingCache* cache) {
    deferred = {};
    return Resolve(map, dosPath, hostPath, cache, LastLookup::deferred, &deferred);
}

std::string ResolveDeferred(const DeferredComponent& deferred, ListingCache* cache) {
    std::optional<std::string> match = FindCloseMatch(deferred.directory, deferred.name, cache);
    return JoinHost(deferred.directory, match ? *match : NewEntryName(deferred.name));
}

FsResult ResolveDosPathForCreate(const DriveMap& map, std::string_view dosPath,
                                 std::string& hostPath, ListingCache* cache) {
    return Resolve(map, dosPath, hostPath, cache, LastLookup::forCreate, nullptr);
}

std::string HostToDosPath(const DriveMap& map, std::string_view hostPath) {
    const std::string absolute = hostPath.starts_with('/')
                                     ? std::string(hostPath)
                                     : CurrentHostDirectory() + "/" + std::string(hostPath);
    const std::string normalized = NormalizedHostPath(absolute);
    const Drive* drive = map.FindByHostPath(normalized);
    if (drive == nullptr)
        return {};
    std::string dosPath{drive->letter, ':', '\\'};
    std::string_view rest = std::string_view(normalized).substr(drive->hostRoot.size());
    if (rest.starts_with('/'))
        rest.remove_prefix(1);
    for (char c : rest)
        dosPath += c == '/' ? '\\' : c;
    return dosPath;
}

std::string AcceptPath(std::string_view input) {
    if (!input.starts_with('/'))
        return std::string(input);
    std::string dosPath = HostToDosPath(CurrentDriveMap(), input);
    return dosPath.empty() ? std::string(input) : dosPath;
}

std::string CurrentDosDirectory(const DriveMap& map) {
    std::string directory = HostToDosPath(map, CurrentHostDirectory());
    if (!directory.empty() && directory.back() != '\\')
        directory += '\\';
    return directory;
}

}  // namespace platform
