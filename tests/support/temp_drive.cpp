/*
 * Creates a uniquely named host directory, presents it as a DOS drive through the platform's drive
 * map, and deletes it with the object. Relative paths may use either slash; the file operations
 * turn them into host paths through Host.
 */
#include "tests/support/temp_drive.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testing_support {
namespace {

std::string WithSlashes(std::string_view relative) {
    std::string path(relative);
    std::replace(path.begin(), path.end(), '\\', '/');
    // Leading slashes go, so "\BOB\Mail" becomes "BOB/Mail" and Host can join it to the root with
    // a single slash.
    while (!path.empty() && path.front() == '/')
        path.erase(0, 1);
    return path;
}

}  // namespace

TempDrive::TempDrive(char letter) : letter_(letter) {
    // mkdtemp replaces the X's in place, so pattern holds the real directory name afterwards.
    std::string pattern = (fs::temp_directory_path() / "primport-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    drives_.push_back({letter_, root_, platform::DriveType::fixed});
    InstallMap();
}

TempDrive::~TempDrive() {
    // File system errors are swallowed here because an exception leaving a destructor would end
    // the program.
    std::error_code ignored;
    // Tests may leave read-only directories behind; make them removable.
    // Never through a symbolic link, which may lead out of the drive.
    for (auto it = fs::recursive_directory_iterator(root_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_symlink(ignored))
            continue;
        // The iterator yields a directory before entering it, so the added permissions are in
        // place when increment descends.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(root_, ignored);
    platform::ReloadDriveMap();
}

std::string TempDrive::Dos(std::string_view relative) const {
    std::string path(1, letter_);
    path += ":\\";
    std::string rest(relative);
    std::replace(rest.begin(), rest.end(), '/', '\\');
    while (!rest.empty() && rest.front() == '\\')
        rest.erase(0, 1);
    return path + rest;
}

std::string TempDrive::Host(std::string_view relative) const {
    std::string rest = WithSlashes(relative);
    return rest.empty() ? root_ : root_ + "/" + rest;
}

void TempDrive::Write(std::string_view relative, std::string_view bytes) const {
    fs::path path = Host(relative);
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open is caught here too, since the stream keeps its failed state through the write.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string TempDrive::Read(std::string_view relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    std::ostringstream content;
    // A file that cannot be opened reads as an empty string; Exists tells a missing file from an
    // empty one.
    content << in.rdbuf();
    return content.str();
}

bool TempDrive::Exists(std::string_view relative) const {
    std::error_code ignored;
    // The link itself is examined, so a dangling symbolic link counts as existing.
    return fs::exists(fs::symlink_status(Host(relative), ignored));
}

void TempDrive::MakeDirectory(std::string_view relative) const {
    fs::create_directories(Host(relative));
}

std::vector<std::string> TempDrive::List(std::string_view relative) const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(Host(relative), ignored)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; sorting by bytes puts "Z" before "a".
    std::sort(names.begin(), names.end());
    return names;
}

void TempDrive::AddDrive(char letter, std::string_view hostRoot, platform::DriveType type) {
    // Earlier drives stay mapped because the whole list is installed again. The destructor deletes
    // only root_, so hostRoot remains the caller's to remove.
    drives_.push_back({letter, std::string(hostRoot), type});
    InstallMap();
}

void TempDrive::InstallMap() const {
    platform::InstallDriveMap(platform::DriveMap::FromDrives(drives_, "C:\\WINDOWS\\"));
}

std::map<std::string, std::string> FilesBelow(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // Keys are relative with forward slashes, such as "BOB/prefs.js", so trees under different
        // roots can be compared. Empty directories leave no entry.
        files[entry.path().lexically_relative(root).generic_string()] = bytes.str();
    }
    return files;
}

}  // namespace testing_support
