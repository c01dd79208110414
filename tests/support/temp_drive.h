// A scratch DOS drive for tests: a fresh host directory mapped as drive C (or
// another letter), with helpers to lay out and read back files by their path
// below the drive root. The directory and everything in it go at the end,
// and the drive map is read from the environment again.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive_map.h"

namespace testing_support {

class TempDrive {
  public:
    explicit TempDrive(char letter = 'C');
    ~TempDrive();
    TempDrive(const TempDrive&) = delete;
    TempDrive& operator=(const TempDrive&) = delete;

    // The host directory behind the drive.
    const std::string& root() const { return root_; }
    char letter() const { return letter_; }
    // The DOS path of a path below the drive root ("EUDORA\IN.MBX" or
    // "EUDORA/IN.MBX" -> "C:\EUDORA\IN.MBX"); "" gives "C:\".
    std::string Dos(std::string_view relative) const;
    // The host path of a path below the drive root.
    std::string Host(std::string_view relative) const;

    // Writes a file, creating its directories.
    void Write(std::string_view relative, std::string_view bytes) const;
    // The bytes of a file; empty when it cannot be read.
    std::string Read(std::string_view relative) const;
    bool Exists(std::string_view relative) const;
    void MakeDirectory(std::string_view relative) const;
    // Names in a directory, sorted.
    std::vector<std::string> List(std::string_view relative) const;

    // Maps one more drive, for tests that need two (the map is rebuilt with
    // the drives added so far). The Windows directory stays C:\WINDOWS\.
    void AddDrive(char letter, std::string_view hostRoot,
                  platform::DriveType type = platform::DriveType::fixed);

  private:
    void InstallMap() const;

    char letter_;
    std::string root_;
    std::vector<platform::Drive> drives_;
};

// Every plain file below a host directory, by its path there ('/' between
// names), with its bytes.
std::map<std::string, std::string> FilesBelow(const std::string& root);

}  // namespace testing_support
