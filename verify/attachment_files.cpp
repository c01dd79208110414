/*
 * Finds the file an attachment or embedded image stands for and compares base64 text with a file's
 * bytes without loading the file whole. Base64Decoder turns text into bytes and feeds them to
 * FileMatcher, which reads the file block by block and keeps count of what matched. Success of the
 * calls to Add shows only that the file begins with the decoded bytes; Complete and AtFileEnd must
 * be asked afterwards to know that both ended together.
 */
#include "verify/attachment_files.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/char_tables.h"
#include "core/file_utils.h"
#include "core/path_utils.h"
#include "eudora/eudora_settings.h"
#include "platform/drive_map.h"

namespace verify {
namespace {

constexpr std::string_view kEmbeddedFolder = "Embedded";
// Both the size of FileMatcher's buffer and the amount Refill asks for, so the two must stay the
// same.
constexpr uint32_t kMatchBlock = 64 * 1024;

std::string AttachmentFolderOf(std::string_view eudoraDir) {
    std::string iniPath;
    if (!eudora::FindEudoraIni(eudoraDir, iniPath))
        iniPath.clear();
    return eudora::AttachmentFolderOf(eudoraDir, iniPath);
}

// The value of each byte as a base64 digit, -1 for bytes outside the alphabet.
constexpr std::array<int8_t, 256> kBase64Values = [] {
    std::array<int8_t, 256> values{};
    // Needed because 0 is itself a digit, the value of "A".
    values.fill(-1);
    constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < kAlphabet.size(); ++i)
        values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    return values;
}();

int Base64Value(char c) {
    // Without the cast a byte from 0x80 up could be a negative index where char is signed.
    return kBase64Values[static_cast<unsigned char>(c)];
}

}  // namespace

AttachmentFiles::AttachmentFiles(std::string_view eudoraDir)
    : eudoraDir_(eudoraDir), attachmentFolder_(AttachmentFolderOf(eudoraDir)) {
    // With the backslash in place, Locate and LocateEmbedded can append a bare name.
    core::AddTrailingBackslash(attachmentFolder_);
    embeddedFolder_ = eudoraDir_;
    core::AppendPathComponent(embeddedFolder_, kEmbeddedFolder);
    core::AddTrailingBackslash(embeddedFolder_);
}

std::optional<std::string> AttachmentFiles::Locate(std::string_view path,
                                                   std::string_view target) const {
    if (Takes(path, target))
        return std::string(path);
    const std::string name = core::FileNameOf(path, false);
    if (name.empty())
        return std::nullopt;
    // The fallback passes through the same checks as the path itself, so the target is refused
    // here too.
    const std::string candidate = attachmentFolder_ + name;
    if (Takes(candidate, target))
        return candidate;
    return std::nullopt;
}

std::optional<std::string> AttachmentFiles::LocateEmbedded(std::string_view name) const {
    // A name with a separator, a drive colon or only dots could lead out of the Embedded folder.
    if (name.empty() || name.find_first_of("\\/:") != std::string_view::npos || name == "." ||
        name == "..")
        return std::nullopt;
    const std::string path = embeddedFolder_ + std::string(name);
    if (!core::KnownToBePlainFile(path))
        return std::nullopt;
    return path;
}

bool AttachmentFiles::Takes(std::string_view path, std::string_view target) const {
    if (!core::KnownToBePlainFile(path) || !WithinReach(path) || core::IsSameFile(path, target))
        return false;
    // Opened only to learn whether it can be read; the content is not looked at.
    core::OwnedFile file;
    return core::FileOpenRead(path, file.Reset()) == platform::FsResult::ok;
}

// Attachment lines come from received mail: only Eudora's own files and those
// of the old machine's drives count, never the host's own.
bool AttachmentFiles::WithinReach(std::string_view path) const {
    if (core::IsWithin(eudoraDir_, path) || core::IsWithin(attachmentFolder_, path))
        return true;
    // Beyond the two folders only a full drive path such as "D:\mail\a.txt" qualifies.
    if (path.size() < 3 || path[1] != ':' || path[2] != '\\')
        return false;
    const char letter = core::CharTables::UpperCase(path[0]);
    const platform::Drive* drive = platform::CurrentDriveMap().Find(letter);
    if (drive == nullptr || drive->hostRoot == "/")
        return false;
    // Compares the directories themselves, for a drive whose root is written differently but leads
    // to the host's root.
    return !core::IsSameFile(std::string(1, letter) + ":\\", "/");
}

FileMatcher::FileMatcher() : block_(kMatchBlock) {}

platform::FsResult FileMatcher::Open(std::string_view path) {
    // Resets the whole state, so one matcher can serve several files in turn.
    pos_ = 0;
    fill_ = 0;
    ended_ = false;
    matched_ = 0;
    failure_ = core::FileOpenRead(path, file_.Reset());
    return failure_;
}

bool FileMatcher::Refill() {
    if (ended_ || failure_ != platform::FsResult::ok)
        return false;
    uint32_t count = kMatchBlock;
    const platform::FsResult read = core::FileReadBlock(file_.get(), block_.data(), count);
    // Emptied before the outcome is examined, so after the end or a failure Feed finds no stale
    // bytes and comes back here to be refused.
    pos_ = 0;
    fill_ = 0;
    if (read == platform::FsResult::endOfFile) {
        ended_ = true;
        return false;
    }
    if (read != platform::FsResult::ok) {
        failure_ = read;
        return false;
    }
    fill_ = count;
    return true;
}

bool FileMatcher::Feed(std::string_view bytes) {
    while (!bytes.empty()) {
        if (pos_ == fill_ && !Refill())
            return false;
        const size_t count = std::min<size_t>(bytes.size(), fill_ - pos_);
        // A difference lies within count, so the loop below stops before either side runs out.
        // With "abcX" in the block and "abcd" fed, matched_ grows by 3.
        if (std::memcmp(block_.data() + pos_, bytes.data(), count) != 0) {
            // The bytes before the first that differs still match.
            while (block_[pos_] == bytes.front()) {
                ++pos_;
                ++matched_;
                bytes.remove_prefix(1);
            }
            return false;
        }
        pos_ += static_cast<uint32_t>(count);
        matched_ += count;
        bytes.remove_prefix(count);
    }
    return true;
}

bool FileMatcher::AtFileEnd() {
    // A used-up block does not prove the end, so another read is tried. That read may itself fail,
    // hence the second look at failure_.
    return failure_ == platform::FsResult::ok && pos_ == fill_ && !Refill() &&
           failure_ == platform::FsResult::ok;
}

// Decoded bytes go to the file's matcher a line's worth at a time.
bool Base64Decoder::Add(std::string_view text, FileMatcher& into) {
    // A multiple of three: 192 bytes are 64 groups, or 256 characters of text.
    char decoded[192];
    size_t count = 0;
    for (const char c : text) {
        if (count + 3 > sizeof decoded) {
            if (!into.Feed(std::string_view(decoded, count)))
                return false;
            count = 0;
        }
        if (c == '=' && (ended_ || count_ >= 2)) {
            // "xy==" holds one byte, "xyz=" two.
            if (!ended_ && count_ == 2)
                decoded[count++] = static_cast<char>(bits_ >> 4);
            if (!ended_ && count_ == 3) {
                // Three digits hold 18 bits, the top 16 of them data: "QWI=" gives "A" from the
                // shift by 10 and "b" from the shift by 2.
                decoded[count++] = static_cast<char>(bits_ >> 10);
                decoded[count++] = static_cast<char>(bits_ >> 2);
            }
            // Lets the second "=" of "xy==" through, while any other character is refused from now
            // on.
            ended_ = true;
            count_ = 0;
            bits_ = 0;
            continue;
        }
        const int value = Base64Value(c);
        // An "=" after fewer than two digits of a group also ends here, as it has no digit value.
        if (value < 0 || ended_) {
            // No base64: the bytes before it still count as matched.
            (void)into.Feed(std::string_view(decoded, count));
            return false;
        }
        // bits_ and count_ outlive the call, so a group of four may be split between two lines.
        bits_ = (bits_ << 6) | static_cast<uint32_t>(value);
        if (++count_ < 4)
            continue;
        decoded[count++] = static_cast<char>(bits_ >> 16);
        decoded[count++] = static_cast<char>(bits_ >> 8);
        decoded[count++] = static_cast<char>(bits_);
        count_ = 0;
        bits_ = 0;
    }
    return into.Feed(std::string_view(decoded, count));
}

}  // namespace verify
