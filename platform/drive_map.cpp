// The drive map from the environment: PRIMPORT_DRIVES, else the Wine prefix's
// dosdevices links; then Z: and the Windows directory.
#include "platform/drive_map.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/code_page.h"
#include "platform/dos_path.h"
#include "platform/system.h"

namespace platform {
namespace {

// Builds a table of drive letters and host roots, answers lookups in it by letter or by longest
// host prefix, and holds the one table the process uses. FromEnvironment collects drives from the
// variable or the Wine links, passes them through FromDrives, which sets the order and form the
// lookups rely on, and works out the Windows directory last, since a host path given for it is
// translated through the finished map. CurrentDriveMap fills a shared slot on first use, and
// ReloadDriveMap and InstallDriveMap overwrite that slot. The path helpers at the end resolve
// against whatever it holds at the time.
constexpr char kDefaultWindowsDirectory[] = "C:\\WINDOWS\\";

// "/srv//c/" -> "/srv/c"; the root stays "/".
std::string NormalizedHostRoot(std::string_view hostDirectory) {
    std::string root;
    for (char c : hostDirectory) {
        if (c == '/' && !root.empty() && root.back() == '/')
            continue;
        root += c;
    }
    // The loop above has already collapsed runs of slashes, so at most one is left to drop here;
    // the size test keeps "/" from becoming empty.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root;
}

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char UpperLetter(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::optional<DriveType> ParseDriveType(std::string_view name) {
    if (name == "fixed")
        return DriveType::fixed;
    if (name == "removable")
        return DriveType::removable;
    if (name == "network")
        return DriveType::network;
    if (name == "cdrom")
        return DriveType::cdrom;
    return std::nullopt;
}

// One "L=HOSTDIR[,TYPE]" entry. The type follows the last comma, so a
// directory holding a comma is written with its type ("/a,b,fixed").
std::optional<Drive> ParseDriveEntry(std::string_view entry) {
    // The shortest entry that passes is "C=/"; the size test comes first because the tests after
    // it index the entry.
    if (entry.size() < 3 || !IsDriveLetter(entry[0]) || entry[1] != '=')
        return std::nullopt;
    std::string_view directory = entry.substr(2);
    DriveType type = DriveType::fixed;
    // Whatever follows the last comma must be a type name in lower case, so "C=/a,b" is refused as
    // a whole rather than read as a directory "/a,b".
    const size_t comma = directory.rfind(',');
    if (comma != std::string_view::npos) {
        const std::optional<DriveType> parsed = ParseDriveType(directory.substr(comma + 1));
        if (!parsed)
            return std::nullopt;
        type = *parsed;
        directory = directory.substr(0, comma);
    }
    // Tested after the type is cut off, so that "C=,cdrom", which leaves no directory, is refused
    // too.
    if (directory.empty() || directory[0] != '/')
        return std::nullopt;
    return Drive{UpperLetter(entry[0]), NormalizedHostRoot(directory), type};
}

void ReportBadEntry(std::string_view entry) {
    std::string line = "postrider-import: PRIMPORT_DRIVES entry \"";
    line += entry;
    line += "\" is not LETTER=/HOST/DIR[,fixed|removable|network|cdrom] and is passed over\n";
    WriteStandardError(line);
}

std::vector<Drive> DrivesFromVariable(std::string_view value) {
    std::vector<Drive> drives;
    while (!value.empty()) {
        // Without a further ';' find gives npos, which min turns into the end of the text.
        const size_t end = std::min(value.find(';'), value.size());
        const std::string_view entry = value.substr(0, end);
        // Skips the entry and its ';', but never more than is left: "C=/a;D=/b" loses 5
        // characters, then the remaining 4, which ends the loop.
        value.remove_prefix(std::min(end + 1, value.size()));
        if (entry.empty())
            continue;
        if (std::optional<Drive> drive = ParseDriveEntry(entry)) {
            drives.push_back(*drive);
        } else {
            ReportBadEntry(entry);
        }
    }
    return drives;
}

std::optional<std::string> WinePrefix() {
    // An empty WINEPREFIX counts as unset and falls through to HOME.
    if (std::optional<std::string> prefix = GetEnvironment("WINEPREFIX")) {
        if (!prefix->empty())
            return prefix;
    }
    std::optional<std::string> home = GetEnvironment("HOME");
    if (!home || home->empty())
        return std::nullopt;
    return *home + "/.wine";
}

// The drives of a Wine prefix: each dosdevices/x: link that leads to an
// existing directory.
std::vector<Drive> DrivesFromWinePrefix() {
    std::vector<Drive> drives;
    const std::optional<std::string> prefix = WinePrefix();
    if (!prefix)
        return drives;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const std::string link = *prefix + "/dosdevices/" + letter + ":";
        char target[PATH_MAX];
        // Stores the resolved path rather than the link, so host paths are later compared with the
        // real location; a letter whose link is missing or dangling is skipped.
        if (realpath(link.c_str(), target) == nullptr)
            continue;
        drives.push_back({UpperLetter(letter), NormalizedHostRoot(target), DriveType::fixed});
    }
    return drives;
}

// The backslash is required: "C:" and "C:/WINDOWS" do not pass, and WindowsDirectoryFrom then
// reports them and uses the default.
bool IsDosAbsolute(std::string_view path) {
    return path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && path[2] == '\\';
}

// PRIMPORT_WINDIR as a DOS path with a trailing backslash; a host path is
// turned into the DOS path of its drive.
std::string WindowsDirectoryFrom(const DriveMap& map, const std::optional<std::string>& value) {
    if (!value || value->empty())
        return kDefaultWindowsDirectory;
    std::string directory;
    if ((*value)[0] == '/') {
        directory = HostToDosPath(map, *value);
    } else if (IsDosAbsolute(*value)) {
        directory = *value;
    } else {
        WriteStandardError("postrider-import: PRIMPORT_WINDIR \"" + *value +
                           "\" is neither a DOS path (C:\\WINDOWS) nor a host path (/...);"
                           " C:\\WINDOWS is used\n");
        return kDefaultWindowsDirectory;
    }
    // Callers append a bare file name directly to this directory, as GetPrivateProfileString does,
    // so the separator has to be there.
    if (directory.back() != '\\')
        directory += '\\';
    return directory;
}

std::optional<DriveMap>& InstalledMap() {
    static std::optional<DriveMap> map;
    return map;
}

}  // namespace

DriveMap DriveMap::FromEnvironment() {
    const std::optional<std::string> variable = GetEnvironment("PRIMPORT_DRIVES");
    // A variable that is set but holds only bad entries yields an empty list, not the Wine drives;
    // the map then has Z: alone.
    std::vector<Drive> drives =
        variable && !variable->empty() ? DrivesFromVariable(*variable) : DrivesFromWinePrefix();
    DriveMap map = FromDrives(std::move(drives), kDefaultWindowsDirectory);
    map.windowsDirectory_ = WindowsDirectoryFrom(map, GetEnvironment("PRIMPORT_WINDIR"));
    return map;
}

// Drives end up sorted by letter, the first entry of a letter winning; Z:
// is the host root unless given, and is never fixed.
DriveMap DriveMap::FromDrives(std::vector<Drive> drives, std::string windowsDirectory) {
    DriveMap map;
    for (Drive& drive : drives) {
        // An empty root would count as a prefix of every absolute path in FindByHostPath.
        if (!IsDriveLetter(drive.letter) || drive.hostRoot.empty())
            continue;
        // Must precede the duplicate test and the storing: Find folds only its argument and
        // compares it with the stored letter as it is.
        drive.letter = UpperLetter(drive.letter);
        if (map.Find(drive.letter) != nullptr)
            continue;
        drive.hostRoot = NormalizedHostRoot(drive.hostRoot);
        map.drives_.push_back(std::move(drive));
    }
    if (map.Find('Z') == nullptr)
        map.drives_.push_back({'Z', "/", DriveType::network});
    for (Drive& drive : map.drives_) {
        // Only fixed is changed; a Z: given as removable or cdrom keeps its type.
        if (drive.letter == 'Z' && drive.type == DriveType::fixed)
            drive.type = DriveType::network;
    }
    // FindByHostPath relies on this order to settle ties between equal roots.
    std::stable_sort(map.drives_.begin(), map.drives_.end(),
                     [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
    if (!windowsDirectory.empty() && windowsDirectory.back() != '\\')
        windowsDirectory += '\\';
    map.windowsDirectory_ = std::move(windowsDirectory);
    return map;
}

// The pointer leads into the map's own vector and is good only while that map is neither changed
// nor destroyed.
const Drive* DriveMap::Find(char letter) const {
    const char upper = UpperLetter(letter);
    for (const Drive& drive : drives_) {
        if (drive.letter == upper)
            return &drive;
    }
    return nullptr;
}

// A root is a prefix only at a component boundary: /srv/c holds /srv/c/x,
// not /srv/cd. Of equally long roots the lowest letter wins.
const Drive* DriveMap::FindByHostPath(std::string_view hostPath) const {
    const Drive* best = nullptr;
    for (const Drive& drive : drives_) {
        const std::string& root = drive.hostRoot;
        if (!hostPath.starts_with(root))
            continue;
        // For root "/srv/c" and path "/srv/cd" the character at index 6 is 'd', so the root does
        // not hold the path. The index is in range because a path that starts with the root and
        // differs in length is longer. "/" needs its own case, as the character after it already
        // belongs to a name.
        const bool atBoundary =
            root == "/" || hostPath.size() == root.size() || hostPath[root.size()] == '/';
        if (!atBoundary)
            continue;
        // Strictly longer, so the first of equal roots stays. For "/srv/c/x", C: at "/srv/c" (6)
        // beats Z: at "/" (1).
        if (best == nullptr || root.size() > best->hostRoot.size())
            best = &drive;
    }
    return best;
}

bool IsHostRoot(const Drive& drive) {
    // The plain spelling is answered without asking the host, so it holds even if stat fails.
    if (drive.hostRoot == "/")
        return true;
    struct stat root;
    struct stat directory;
    return stat("/", &root) == 0 && stat(drive.hostRoot.c_str(), &directory) == 0 &&
           root.st_dev == directory.st_dev && root.st_ino == directory.st_ino;
}

// The reference names the shared slot, so after a reload or install it shows the new map, while
// Drive pointers taken from the old one are no longer valid.
const DriveMap& CurrentDriveMap() {
    std::optional<DriveMap>& map = InstalledMap();
    if (!map)
        map = DriveMap::FromEnvironment();
    return *map;
}

void ReloadDriveMap() {
    InstalledMap() = DriveMap::FromEnvironment();
}

// Installed before the first CurrentDriveMap call, the map fills the slot and the environment is
// not read for it.
void InstallDriveMap(DriveMap map) {
    InstalledMap() = std::move(map);
}

std::string HostPathOf(const std::string& dosPath) {
    std::string hostPath;
    // Every result but ok gives the input back, so the caller sees a failure only as an unchanged
    // path, which is what DosAndHostPath tests for.
    if (ResolveDosPath(CurrentDriveMap(), dosPath, hostPath) != FsResult::ok)
        return dosPath;
    return hostPath;
}

std::string DosAndHostPath(const std::string& dosPath) {
    const std::string hostPath = HostPathOf(dosPath);
    if (hostPath == dosPath)
        return ForDisplayOnOneLine(dosPath);
    return ForDisplayOnOneLine(dosPath) + " (" + ForDisplayOnOneLine(hostPath) + ")";
}

}  // namespace platform
