// What the failure tests of whole unattended imports check afterwards, on the
// host side: the digest of a directory tree (so Eudora's files can be proved
// untouched), the temporary files a run may leave behind, the program's
// message texts, and a scoped environment variable (TMPDIR).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// One message whose attachment, C:\EUDORA\attach\big.bin, is meant to be a
// large sparse file: encoding it takes long enough for a signal, a kill or
// another run to land in the middle of the import.
inline constexpr const char* kBigAttachmentMailbox =
    "From ???@??? Mon Jan 05 09:03:00 1998\r\n"
    "Mime-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"XYZ\"\r\n"
    "Subject: big\r\n"
    "\r\n"
    "Attachment Converted: C:\\EUDORA\\attach\\big.bin\r\n";

// Relative path (with '/') to a 64-bit FNV-1a digest of the file's bytes, for
// every plain file below a host directory; empty when it does not exist.
using TreeDigest = std::map<std::string, uint64_t>;
TreeDigest DigestTree(const std::string& hostDirectory);

// Copies a host directory tree into another (which may exist).
void CopyTree(const std::string& from, const std::string& to);

// ASCII letters compared without regard to case, as DOS paths are.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// True for the names of the import's temporary files: a table-of-contents
// copy (any name ending in ".mbz", in any letter case), a preferences copy
// ("prefs.js" and one more letter or digit), a target being written
// (".primport-...") or the attachment list ("primport-attachments-...").
bool IsTemporaryFileName(std::string_view name);

// Relative paths of the temporary files below a host directory, sorted.
std::vector<std::string> TemporaryFilesBelow(const std::string& hostDirectory);

// Relative paths of every entry below a host directory, sorted.
std::vector<std::string> EntriesBelow(const std::string& hostDirectory);

// Writes a host file, creating its directories.
void WriteHostFile(const std::string& hostPath, std::string_view bytes);

// The whole content of a host file; nothing when it cannot be read.
std::optional<std::string> ReadHostFile(const std::string& hostPath);

// True when text is the string-table text id, its "%1" filled in with any
// argument. The program's texts must be loaded.
bool IsMessage(std::string_view text, uint16_t id);
// True when one of texts is message id.
bool ShowedMessage(const std::vector<std::string>& texts, uint16_t id);

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const std::string& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    const char* name_;
    std::optional<std::string> previous_;
};

}  // namespace testing_support
