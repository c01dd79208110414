// Reading INI files with the results of the Windows private-profile service.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/file_system.h"

namespace platform {

// GetPrivateProfileString, as the program relies on it:
//
// - section and key names compare ignoring ASCII case; blanks around names
//   and values are trimmed; one pair of enclosing quotes (double or single)
//   is removed from a value; lines starting with ';' are comments; the first
//   of duplicate keys wins.
// - With a key: copies the value (or the default when the key or file is
//   missing) into buffer, NUL-terminated, and returns its length. A value
//   that does not fit is cut to size - 1 characters and size - 1 is returned.
// - With key == nullptr: copies the section's key names, each NUL-terminated,
//   in file order, followed by one more NUL; returns the count without that
//   final NUL. A list that does not fit is cut and ends with two NULs, and
//   size - 2 is returned.
// - With section == nullptr: the same for the names of all sections.
// - A file name without a directory is looked up in the Windows directory.
//   The file is read through Files() in fixed pieces; a missing or unreadable
//   file gives the default. A size of 0 returns 0.
//
// Lines without "=" (other than section headers and comments) are not keys,
// and the keys of every section of the given name count as one section. A
// line that does not fit kIniLineLimit bytes with its line break is cut
// there: its value counts as longer than any buffer (what was held is copied
// and size - 1 returned), and a "[" or "=" beyond the limit is not seen. A
// read error ends the file where it happened.
uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                 char* buffer, uint32_t size, std::string_view fileName);

// The same, telling in read why the file could not be opened or read as
// far as the query went (ok when it could): the result is then the default,
// or what was read before the failure.
uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                 char* buffer, uint32_t size, std::string_view fileName,
                                 FsResult& read);

// The longest line the reader holds; the rest of a longer line is cut.
inline constexpr uint32_t kIniLineLimit = 4096;

}  // namespace platform
