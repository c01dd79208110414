#include "quillpost/profile_catalogue.h"

#include <cstdint>
#include <string>

#include "core/file_utils.h"
#include "core/owned_file.h"
#include "core/path_utils.h"
#include "core/resources.h"
#include "core/text_ids.h"
#include "platform/dos_path.h"
#include "platform/drive_map.h"
#include "platform/ini_file.h"
#include "platform/memory.h"

namespace quillpost {
namespace {

// A result this close to the buffer size may have been cut.
constexpr uint32_t kTruncationMargin = 16;
// No read grows past this, so a huge or binary catalogue cannot make the
// retries go on for ever or take unbounded memory.
constexpr uint32_t kMaxReadBuffer = 1024 * 1024;

constexpr uint32_t kKeyListFirstSize = 272;
constexpr uint32_t kKeyListGrowth = 256;
constexpr uint32_t kValueFirstSize = 256;
constexpr uint32_t kValueGrowth = 240;
constexpr uint32_t kCurrentUserSize = 256;

struct CatalogueNames {
    std::string file = core::LoadText(core::TextId::kProfileCatalogueFile);
    std::string users = core::LoadText(core::TextId::kUsersSection);
    std::string additionalInfo = core::LoadText(core::TextId::kUsersAdditionalInfoSection);
    std::string currentUser = core::LoadText(core::TextId::kCurrentUserKey);
};

// A value lies on one line, and the INI reader holds no line longer than its
// limit: a buffer beyond that which still reads as cut holds a line too long
// to be read whole, and every larger buffer would too.
bool CanOnlyStayCut(const char* key, uint32_t size) {
    return key != nullptr && size > platform::kIniLineLimit + kTruncationMargin;
}

// Reads one entry (key nullptr: the section's key list) with a buffer that
// grows until the result cannot have been cut. On success block holds the
// result and count its length; false for an empty result, a failed
// allocation, or a result still cut at kMaxReadBuffer (for a value: at the
// reader's line limit).
bool ReadGrowing(const CatalogueNames& names, const char* key, uint32_t firstSize, uint32_t growth,
                 platform::ByteBlock& block, uint32_t& count) {
    for (uint32_t size = firstSize; size <= kMaxReadBuffer; size += growth) {
        block.Reset();
        block = platform::AllocateBlock(size);
        if (!block)
            return false;
        count = platform::GetPrivateProfileString(names.users.c_str(), key, "", block.data(), size,
                                                  names.file);
        if (count == 0)
            return false;
        if (count < size - kTruncationMargin)
            return true;
        if (CanOnlyStayCut(key, size))
            return false;
    }
    return false;
}

bool IsTrimmedSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view TrimSpace(std::string_view text) {
    while (!text.empty() && IsTrimmedSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsTrimmedSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Hands each NUL-terminated name of a key list to the sink, trimmed.
void ReportNames(const char* list, uint32_t count, core::ProfileSink& sink) {
    const std::string_view all(list, count);
    size_t pos = 0;
    while (pos < all.size()) {
        const size_t end = all.find('\0', pos);
        const size_t stop = end == std::string_view::npos ? all.size() : end;
        if (stop == pos)
            break;
        sink.OnProfile(TrimSpace(all.substr(pos, stop - pos)), false);
        pos = stop + 1;
    }
}

void ReportCurrentUser(const CatalogueNames& names, core::ProfileSink& sink) {
    char buffer[kCurrentUserSize];
    const uint32_t count =
        platform::GetPrivateProfileString(names.additionalInfo.c_str(), names.currentUser.c_str(),
                                          "", buffer, kCurrentUserSize, names.file);
    if (count == 0)
        return;
    sink.OnProfile(std::string_view(buffer, count), true);
}

bool HasMappedDrive() {
    for (const platform::Drive& drive : platform::CurrentDriveMap().drives()) {
        if (drive.letter != 'Z')
            return true;
    }
    return false;
}

}  // namespace

CatalogueCheck CheckCatalogue() {
    CatalogueCheck check;
    check.file = platform::CurrentDriveMap().windowsDirectory() +
                 core::LoadText(core::TextId::kProfileCatalogueFile);
    bool exists = true;
    core::OwnedFile opened;
    if (!HasMappedDrive())
        check.problem = CatalogueProblem::noMappedDrive;
    else if (core::FileExistence(check.file, exists) == platform::FsResult::ok && !exists)
        check.problem = CatalogueProblem::noFile;
    else if (core::FileOpenRead(check.file, opened.Reset()) != platform::FsResult::ok)
        check.problem = CatalogueProblem::unreadable;
    return check;
}

void EnumerateProfiles(core::ProfileSink& sink) {
    const CatalogueNames names;
    platform::ByteBlock list;
    uint32_t count = 0;
    if (ReadGrowing(names, nullptr, kKeyListFirstSize, kKeyListGrowth, list, count)) {
        ReportNames(list.data(), count, sink);
    }
    list.Reset();
    ReportCurrentUser(names, sink);
}

bool GetProfileDirectory(std::string_view name, std::string& directory) {
    directory.clear();
    const CatalogueNames names;
    const std::string key(name);
    platform::ByteBlock value;
    uint32_t count = 0;
    if (!ReadGrowing(names, key.c_str(), kValueFirstSize, kValueGrowth, value, count))
        return false;
    directory = platform::AcceptPath(std::string_view(value.data(), count));
    core::AddTrailingBackslash(directory);
    return true;
}

}  // namespace quillpost
