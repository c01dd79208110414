// The files an import could attach, found for the proof by rules of its own:
// an attachment line's path when it names a plain file that opens, else the
// file of the same name in Eudora's attachment folder, either only within
// reach (the Eudora directory, its attachment folder, a drive other than the
// host's root) and never the target itself. And the check that bytes decoded
// from a MIME part are a file's bytes, streamed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/owned_file.h"
#include "platform/file_system.h"

namespace verify {

class AttachmentFiles {
  public:
    // The attachment folder is read from the Eudora directory's eudora.ini.
    explicit AttachmentFiles(std::string_view eudoraDir);

    // The file an attachment line's path stands for; nothing when the import
    // could not take one. target is never taken.
    std::optional<std::string> Locate(std::string_view path, std::string_view target) const;
    // The file of an embedded image, by its name, in the Embedded folder.
    std::optional<std::string> LocateEmbedded(std::string_view name) const;

  private:
    bool Takes(std::string_view path, std::string_view target) const;
    bool WithinReach(std::string_view path) const;

    std::string eudoraDir_;
    std::string attachmentFolder_;  // with a trailing backslash
    std::string embeddedFolder_;
};

// Bytes compared with a file's, as they come.
class FileMatcher {
  public:
    FileMatcher();
    platform::FsResult Open(std::string_view path);
    // False at the first byte that differs (or lies past the file's end).
    bool Feed(std::string_view bytes);
    // The file has no bytes left over; false also after a failed read.
    bool AtFileEnd();
    uint64_t matched() const { return matched_; }
    platform::FsResult failure() const { return failure_; }

  private:
    bool Refill();

    core::OwnedFile file_;
    std::vector<char> block_;
    uint32_t pos_ = 0;
    uint32_t fill_ = 0;
    bool ended_ = false;
    uint64_t matched_ = 0;
    platform::FsResult failure_ = platform::FsResult::ok;
};

// Base64 text, line after line, decoded into a FileMatcher. The text is the
// import's own, so it is read strictly: a character outside the alphabet, or
// anything but "=" after the padding, is a difference.
class Base64Decoder {
  public:
    // False when the decoded bytes stop matching or the text is no base64.
    bool Add(std::string_view text, FileMatcher& into);
    // Whether the text ended with a partial group that "=" did not pad.
    bool Complete() const { return count_ == 0; }

  private:
    uint32_t bits_ = 0;
    int count_ = 0;
    bool ended_ = false;
};

}  // namespace verify
