// Reading INI files with the results of the Windows private-profile service.
#pragma once

#include <cstdint>
#include <string_view>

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
uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                 char* buffer, uint32_t size, std::string_view fileName);

}  // namespace platform
