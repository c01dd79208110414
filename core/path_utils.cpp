/*
 * Edits path strings purely as text, without asking the file system whether anything exists.
 * AppendPathComponent builds on AddTrailingBackslash, and ReplaceExtension cuts the old extension
 * and leaves the dot rule to AppendExtension.
 */
#include "core/path_utils.h"

#include <algorithm>

namespace core {

// An empty path stays empty, so appending NAME to it gives the relative NAME and not \NAME.
void AddTrailingBackslash(std::string& path) {
    if (!path.empty() && path.back() != '\\')
        path += '\\';
}

void AppendPathComponent(std::string& path, std::string_view name) {
    AddTrailingBackslash(path);
    path += name;
}

void DirectoryOf(std::string& path) {
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    const size_t slash = path.rfind('\\');
    if (slash == std::string::npos) {
        path += '\\';
        return;
    }
    path.resize(slash + 1);
}

std::string FileNameOf(std::string_view path, bool dropExtension) {
    const size_t slash = path.rfind('\\');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Without a dot, rfind gives npos and substr keeps the whole name; A.B.TXT becomes A.B.
    if (dropExtension)
        name = name.substr(0, name.rfind('.'));
    return std::string(name);
}

void AppendExtension(std::string& path, std::string_view extension) {
    // The dot goes before the emptiness test, so an extension of "." alone also changes nothing.
    if (!extension.empty() && extension.front() == '.')
        extension.remove_prefix(1);
    if (extension.empty())
        return;
    if (path.empty() || path.back() != '.')
        path += '.';
    path += extension;
}

void ReplaceExtension(std::string& path, std::string_view extension) {
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos)
        path.resize(dot + 1);
    AppendExtension(path, extension);
}

// Windows-1252 has no double-byte characters, so no byte of a path can be
// the trail byte of one, and every backslash is a separator.
void BackslashesToDashes(std::string& path) {
    std::replace(path.begin(), path.end(), '\\', '-');
}

void CollapseDoubleBackslashes(std::string& path) {
    // unique compares each byte with the last one kept, so three backslashes in a row also shrink
    // to one.
    const auto doubled = [](char a, char b) { return a == '\\' && b == '\\'; };
    path.erase(std::unique(path.begin(), path.end(), doubled), path.end());
}

}  // namespace core
