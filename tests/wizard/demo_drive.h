// The demo drive of the repository, with a suite installation the disk
// search accepts (the version fixture as its program, version 4.2); and a
// count of the run's temporary files on it.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/temp_drive.h"

namespace wizard_testing {

inline void LayOutDemoDrive(const testing_support::TempDrive& drive) {
    namespace fs = std::filesystem;
    const fs::path source = fs::path(PRIMPORT_SOURCE_DIR);
    fs::copy(source / "demo" / "drive-c", drive.root(), fs::copy_options::recursive);
    fs::create_directories(drive.Host("Quillpost/Program"));
    fs::copy_file(source / "tests" / "data" / "version" / "pe32-version.dll",
                  drive.Host("Quillpost/Program/lumivard.exe"));
    for (const char* library : {"core16.dll", "mail16.dll", "net32.dll", "lvldap.dll"})
        drive.Write(std::string("Quillpost/Program/") + library, "");
}

// The run's hidden temporary files below root.
inline size_t TemporaryFilesBelow(const std::string& root) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        count += entry.path().filename().string().starts_with(".primport-") ? 1 : 0;
    return count;
}

}  // namespace wizard_testing
