#include "core/temporary_file.h"

#include <algorithm>
#include <charconv>

#include "core/path_utils.h"
#include "platform/system.h"

namespace core {
namespace {

constexpr size_t kRandomLetters = 10;
// Each try fails only on a name that exists already; so many in a row mean
// something else is wrong.
constexpr int kAttempts = 100;

bool IsLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

OwnedFile CreateTemporaryFile(std::string_view directory, std::string_view stem,
                              std::string_view extension, std::string& path) {
    const std::string prefix =
        std::string(stem) + "-" + std::to_string(platform::CurrentProcessId()) + "-";
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        path = directory;
        AppendPathComponent(path, prefix + platform::RandomName(kRandomLetters));
        path += extension;
        OwnedFile file;
        const platform::FsResult created = platform::Files().CreateNew(path, file.Reset());
        if (created == platform::FsResult::ok)
            return file;
        if (created != platform::FsResult::alreadyExists)
            break;
    }
    return OwnedFile();
}

bool WriterOfTemporaryFile(std::string_view name, std::string_view stem, std::string_view extension,
                           unsigned long& processId) {
    if (name.size() < stem.size() + extension.size() || !name.starts_with(stem) ||
        !name.ends_with(extension)) {
        return false;
    }
    std::string_view middle =
        name.substr(stem.size(), name.size() - stem.size() - extension.size());
    if (!middle.starts_with('-'))
        return false;
    middle.remove_prefix(1);
    const char* end = middle.data() + middle.size();
    const auto [next, error] = std::from_chars(middle.data(), end, processId);
    if (error != std::errc() || next == middle.data() || next == end || *next != '-')
        return false;
    const std::string_view letters(next + 1, static_cast<size_t>(end - next - 1));
    return letters.size() == kRandomLetters &&
           std::all_of(letters.begin(), letters.end(), IsLetterOrDigit);
}

void RemoveStaleTemporaryFiles(std::string_view directory, std::string_view stem,
                               std::string_view extension) {
    std::string folder(directory);
    AddTrailingBackslash(folder);
    if (folder.empty())
        folder = ".\\";
    platform::FileSystem& files = platform::Files();
    platform::ListingHandle listing = platform::kNoListing;
    const std::string pattern = std::string(stem) + "-*" + std::string(extension);
    if (files.OpenListing(folder, pattern, platform::kListNormalEntries | platform::kAttrHidden,
                          listing) != platform::FsResult::ok) {
        return;
    }
    platform::DirEntry entry;
    while (files.NextEntry(listing, entry) == platform::FsResult::ok) {
        unsigned long writer = 0;
        if (WriterOfTemporaryFile(entry.name, stem, extension, writer) &&
            !platform::IsProcessRunning(writer)) {
            (void)files.Delete(folder + entry.name);
        }
    }
    files.CloseListing(listing);
}

}  // namespace core
