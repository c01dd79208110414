// Which host directory stands behind each DOS drive letter, and the Windows
// directory. Built from the environment:
//
//   PRIMPORT_DRIVES   "C=/srv/oldpc/c;E=/media/cd,cdrom" (types: fixed, the
//                     default, removable, network, cdrom)
//   otherwise         the dosdevices/x: links of the Wine prefix ($WINEPREFIX,
//                     else ~/.wine), each a fixed drive
//   Z:                always the host root "/" unless the map names Z itself;
//                     never a fixed drive
//   PRIMPORT_WINDIR   the Windows directory, a DOS or host path; C:\WINDOWS
//                     by default
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace platform {

struct Drive {
    char letter = 0;       // 'A' to 'Z'
    std::string hostRoot;  // absolute host directory, without a trailing '/' (except "/")
    DriveType type = DriveType::fixed;
};

class DriveMap {
  public:
    // The map the environment describes (see above). Malformed entries of
    // PRIMPORT_DRIVES are passed over.
    static DriveMap FromEnvironment();
    // A map of exactly these drives (Z: is added as the host root unless given).
    static DriveMap FromDrives(std::vector<Drive> drives, std::string windowsDirectory);

    // The drive of a letter in either case, or nullptr.
    const Drive* Find(char letter) const;
    // The drive whose host root is the longest prefix of an absolute host
    // path, or nullptr (which cannot happen while Z: is "/").
    const Drive* FindByHostPath(std::string_view hostPath) const;
    const std::vector<Drive>& drives() const { return drives_; }
    // The Windows directory as a DOS path with a trailing backslash.
    const std::string& windowsDirectory() const { return windowsDirectory_; }

  private:
    std::vector<Drive> drives_;
    std::string windowsDirectory_;
};

// Whether a drive's directory is the host's root by what it is, not how it
// is spelt: "/", "/.", "//" and a link to "/" all are (same device and
// inode). False when the directory cannot be examined.
bool IsHostRoot(const Drive& drive);

// The map in use, read from the environment on first use.
const DriveMap& CurrentDriveMap();
// Reads the environment again (tests change it), or installs a given map.
void ReloadDriveMap();
void InstallDriveMap(DriveMap map);

// The host path of a DOS path by the map in use; the DOS path itself when it
// maps nowhere.
std::string HostPathOf(const std::string& dosPath);
// For display on one line: "C:\X (/srv/c/X)", or the one path when both are
// the same.
std::string DosAndHostPath(const std::string& dosPath);

}  // namespace platform
