// Path strings in the Windows style: drive letter, backslashes, one
// extension. Each operation changes its string in place unless it returns one.
#pragma once

#include <string>
#include <string_view>

namespace core {

// Appends "\" unless the string is empty or already ends with one.
void AddTrailingBackslash(std::string& path);
// AddTrailingBackslash, then the name.
void AppendPathComponent(std::string& path, std::string_view name);
// Drops one trailing backslash, then keeps everything up to and including
// the last backslash; a string without one gets one appended
// (C:\A\PREFS.JS -> C:\A\, C:\A\ -> C:\, NAME -> NAME\).
void DirectoryOf(std::string& path);
// The text after the last backslash (all of it without one); with
// dropExtension cut at its last dot.
std::string FileNameOf(std::string_view path, bool dropExtension);
// Appends "." and the extension (a leading dot of the extension dropped);
// an empty extension changes nothing; no second dot after a trailing one.
void AppendExtension(std::string& path, std::string_view extension);
// Keeps the string up to and including its last dot (all of it without
// one), then AppendExtension (IN.MBX + toc -> IN.toc, IN + .toc -> IN.toc).
void ReplaceExtension(std::string& path, std::string_view extension);
// Every backslash becomes a dash.
void BackslashesToDashes(std::string& path);
// Any run of backslashes becomes one.
void CollapseDoubleBackslashes(std::string& path);

}  // namespace core
