#include "mailbox/attachment_converter.h"

#include "core/char_tables.h"
#include "core/file_utils.h"
#include "core/owned_file.h"
#include "core/path_utils.h"
#include "core/resources.h"
#include "core/text_file_writer.h"
#include "core/text_ids.h"
#include "mailbox/mailbox_import.h"
#include "platform/drive_map.h"

namespace mailbox {
namespace {

// Attachment files of one message held open from their line to their
// encoding.
constexpr size_t kHeldFiles = 16;

using core::CharTables;

constexpr int kDriveLetters = 26;
constexpr std::string_view kBoundaryDashes = "--";
constexpr std::string_view kMimeNotice = "This is a multi-part message in MIME format.";
constexpr std::string_view kMultipart = "multipart";
constexpr std::string_view kBoundaryParameter = "boundary";

// The shortest lines worth a look: "Mime-Version:" and "Content-Type:" have 13 characters each,
// and "1.0" or "a/b" adds 3.
constexpr size_t kShortestAnalysedLine = 16;
constexpr size_t kLongestType = 79;
constexpr size_t kLongestBoundary = 255;
constexpr size_t kShortestPath = 2;
constexpr size_t kLongestPath = 1023;
constexpr size_t kMacintoshSuffixLength = 22;  // "(TTTT/CCCC) (0001E7A4)"

bool IsHexDigit(char c) {
    return CharTables::IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// "(" 4 bytes "/" 4 bytes ")" a byte "(" 8 hexadecimal digits, not all
// zero, ")": the type, creator and id Eudora for the Macintosh appends.
bool IsMacintoshSuffix(std::string_view text) {
    if (text.size() != kMacintoshSuffixLength)
        return false;
    if (text[0] != '(' || text[5] != '/' || text[10] != ')' || text[12] != '(' || text[21] != ')') {
        return false;
    }
    bool allZero = true;
    // The id's digits stand at 13 to 20, between the brackets at 12 and 21.
    for (size_t i = 13; i < 21; ++i) {
        if (!IsHexDigit(text[i]))
            return false;
        if (text[i] != '0')
            allZero = false;
    }
    return !allZero;
}

// Gives line.size() when only white space is left, so callers compare with the size before they
// index.
size_t SkipWhiteSpace(std::string_view line, size_t pos) {
    while (pos < line.size() && CharTables::IsWhiteSpace(line[pos]))
        ++pos;
    return pos;
}

// The first match in slot order wins. Empty slots are passed over, since an empty marker would be
// a prefix of every line.
const std::string* MarkerOf(std::string_view line, const std::string* markers, size_t markerCount) {
    for (size_t i = 0; i < markerCount; ++i) {
        if (!markers[i].empty() && CharTables::StartsWithIgnoringCase(line, markers[i])) {
            return &markers[i];
        }
    }
    return nullptr;
}

}  // namespace

// On success path is a view into line, not a copy, and IsAttachmentLine relies on that to work out
// its offset. On failure path is left untouched.
bool FindAttachmentPath(std::string_view line, const std::string* markers, size_t markerCount,
                        std::string_view& path) {
    const std::string* marker = MarkerOf(line, markers, markerCount);
    if (marker == nullptr || line.size() <= marker->size() + 1)
        return false;
    size_t start = marker->size();
    size_t end = line.size();
    while (start < end && core::IsBlankOrTab(line[start]))
        ++start;
    while (end > start && core::IsBlankOrTab(line[end - 1]))
        --end;
    if (end - start < kShortestPath)
        return false;
    if (line[end - 1] == ')') {
        // With 22 characters or fewer there is no room for a path before a suffix; the test also
        // keeps the subtraction below from going under start.
        if (end - start <= kMacintoshSuffixLength)
            return false;
        if (IsMacintoshSuffix(line.substr(end - kMacintoshSuffixLength, kMacintoshSuffixLength))) {
            end -= kMacintoshSuffixLength;
            while (end > start && core::IsBlankOrTab(line[end - 1]))
                --end;
        }
    }
    // Quotes come off only after the suffix: in "C:\a.txt" (TEXT/ttxt) (0001E7A4) the closing
    // quote is the last character only once the suffix and the blank before it are gone. The
    // closing quote must be the same character as the opening one.
    if (end > start && core::IsQuote(line[start])) {
        if (end - start < 2 || line[end - 1] != line[start])
            return false;
        ++start;
        --end;
    }
    // The length is tested again because the suffix and the quotes may have taken most of the
    // text: a quoted single letter passes the first test with 3 characters and fails here with 1.
    if (end - start < kShortestPath || end - start > kLongestPath)
        return false;
    path = line.substr(start, end - start);
    return true;
}

AttachmentConverter::AttachmentConverter(core::TextFileWriter& output) : output_(output) {}

void AttachmentConverter::SetAttachmentFolder(std::string_view folder) {
    attachmentFolder_ = folder;
    core::AddTrailingBackslash(attachmentFolder_);
}

// StartMessage alone keeps the boundary and the queue, so a new mailbox has to clear them here.
void AttachmentConverter::StartMailbox() {
    StartMessage();
    boundary_.clear();
    EmptyQueue();
}

void AttachmentConverter::StartMessage() {
    mimeVersionSeen_ = false;
    contentTypeSeen_ = false;
    mimeMode_ = MimeMode::none;
}

HeaderLine AttachmentConverter::AnalyseHeaderLine(std::string_view line) {
    if (line.size() < kShortestAnalysedLine || (mimeVersionSeen_ && contentTypeSeen_)) {
        return HeaderLine::other;
    }
    if (CharTables::StartsWithIgnoringCase(line, kMimeVersionHeader)) {
        const size_t pos = SkipWhiteSpace(line, kMimeVersionHeader.size());
        // The version must start with a digit from 1 to 9. Any other line leaves mimeVersionSeen_
        // unset, so a later one can still count.
        if (pos == line.size() || line[pos] < '1' || line[pos] > '9')
            return HeaderLine::other;
        mimeVersionSeen_ = true;
        return HeaderLine::mimeVersion;
    }
    if (contentTypeSeen_ || !CharTables::StartsWithIgnoringCase(line, kContentTypeHeader)) {
        return HeaderLine::other;
    }
    return AnalyseContentType(line);
}

HeaderLine AttachmentConverter::AnalyseContentType(std::string_view line) {
    const size_t start = SkipWhiteSpace(line, kContentTypeHeader.size());
    if (start == line.size())
        return HeaderLine::other;
    size_t typeEnd = line.find(';', start);
    if (typeEnd == std::string_view::npos)
        typeEnd = line.size();
    const std::string_view type = line.substr(start, typeEnd - start);
    // A type without a "/" or longer than 79 characters is passed over before any state changes,
    // so a later Content-Type line can still be taken.
    if (type.empty() || type.find('/') == std::string_view::npos || type.size() > kLongestType) {
        return HeaderLine::other;
    }
    contentTypeSeen_ = true;
    // An accepted type drops the boundary of an earlier message, so boundary_ stays empty unless
    // this line brings a usable one.
    boundary_.clear();
    if (!CharTables::StartsWithIgnoringCase(type, kMultipart))
        return HeaderLine::contentType;
    return ReadBoundaryParameter(line, typeEnd);
}

// The parameters after the type, from pos (at a ";" or the end): the first
// "boundary" one gives the boundary; other parameters, a quoted value
// included, are stepped over.
HeaderLine AttachmentConverter::ReadBoundaryParameter(std::string_view line, size_t pos) {
    while (pos < line.size()) {
        // Steps over the ";". As pos is below the size, pos + 1 is at most the size, which substr
        // still accepts.
        pos = SkipWhiteSpace(line, pos + 1);
        if (CharTables::StartsWithIgnoringCase(line.substr(pos), kBoundaryParameter)) {
            pos = SkipWhiteSpace(line, pos + kBoundaryParameter.size());
            if (pos == line.size() || line[pos] != '=')
                return HeaderLine::contentType;
            pos = SkipWhiteSpace(line, pos + 1);
            if (pos == line.size())
                return HeaderLine::contentType;
            size_t start = pos;
            size_t end = pos;
            if (core::IsQuote(line[pos])) {
                start = pos + 1;
                end = line.find(line[pos], start);
                // Without a closing quote the value runs to the end of the line.
                if (end == std::string_view::npos)
                    end = line.size();
            } else {
                while (end < line.size() && !CharTables::IsWhiteSpace(line[end]))
                    ++end;
            }
            if (end == start || end - start > kLongestBoundary)
                return HeaderLine::contentType;
            boundary_.assign(line.substr(start, end - start));
            return HeaderLine::multipartBoundary;
        }
        while (pos < line.size() && line[pos] != ';' && line[pos] != '=')
            ++pos;
        // A parameter without a value ends at its ";", which the next round steps over.
        if (pos == line.size() || line[pos] == ';')
            continue;
        pos = SkipWhiteSpace(line, pos + 1);
        // A quoted value is jumped as a whole, so that a ";" inside it, as in type="a;b", does not
        // start a new parameter.
        if (pos < line.size() && line[pos] == '"') {
            const size_t close = line.find('"', pos + 1);
            pos = close == std::string_view::npos ? line.size() : close + 1;
        }
        while (pos < line.size() && line[pos] != ';')
            ++pos;
    }
    return HeaderLine::contentType;
}

// Uses boundary_ as it stands, so it must be set before. The empty line at the end separates the
// part's header from its text. The chain stops at the first write that fails.
bool AttachmentConverter::WriteMimePreamble() {
    const core::ProgramTexts& texts = core::Texts();
    return WriteLine(kMimeNotice) && output_.WriteBytes(kBoundaryDashes) && WriteLine(boundary_) &&
           WriteLine(texts.textPlainType) && WriteLine(texts.sevenBitEncoding) && WriteLine({});
}

bool AttachmentConverter::IsAttachmentLine(std::string_view line) {
    std::string_view path;
    if (!FindAttachmentPath(line, core::Texts().attachmentMarkers, core::kAttachmentMarkerSlots,
                            path)) {
        return false;
    }
    // Kept as offsets, not as a view, so nothing here points into the caller's line after the
    // return.
    pathStart_ = static_cast<size_t>(path.data() - line.data());
    pathLength_ = path.size();
    return true;
}

bool AttachmentConverter::ReplaceAttachmentLine(std::string_view line) {
    const std::string_view path = line.substr(pathStart_, pathLength_);
    std::string unreadable;
    core::OwnedFile file;
    platform::EntryStatus status;
    std::string found = LocateAttachmentFile(path, file, status, unreadable);
    if (found.empty()) {
        ++filesNotFound_;
        if (passedOver_ != nullptr && !unreadable.empty())
            passedOver_->push_back({core::TextId::kUnableToOpenFile, std::move(unreadable)});
        return output_.WriteBytes(core::Texts().attachmentNotFound) && output_.WriteBytes(path);
    }
    if (sink_ != nullptr)
        sink_->OnAttachmentFile(found);
    attachmentQueue_.push_back(std::move(found));
    if (heldFiles_.size() + 1 == attachmentQueue_.size() && heldFiles_.size() < kHeldFiles)
        heldFiles_.push_back({std::move(file), status});
    return output_.WriteBytes(core::Texts().originalAttachment) && output_.WriteBytes(path);
}

// When the line's path names no file to attach (the mailbox came from
// another machine), the file's name is looked for in the attachment folder.
// With none found, unreadable names the first one there that would not open.
std::string AttachmentConverter::LocateAttachmentFile(std::string_view path, core::OwnedFile& file,
                                                      platform::EntryStatus& status,
                                                      std::string& unreadable) {
    const Availability own = AvailabilityOf(path, file, status);
    if (own == Availability::attachable)
        return std::string(path);
    if (own == Availability::unreadable)
        unreadable = path;
    if (attachmentFolder_.empty())
        return {};
    const std::string name = core::FileNameOf(path, false);
    if (name.empty())
        return {};
    std::string candidate = attachmentFolder_ + name;
    // The line's own path has just failed; asking again would only list its
    // directory once more.
    if (candidate == path)
        return {};
    const Availability inFolder = AvailabilityOf(candidate, file, status);
    if (inFolder == Availability::attachable)
        return candidate;
    if (inFolder == Availability::unreadable && unreadable.empty())
        unreadable = candidate;
    return {};
}

// Only a plain file within reach that opens now is attached, and file is
// then open on it, status what it opened: a directory, a drive root or a
// device would give no bytes, or bytes without end, and so would the
// growing output, which is told by what the open found, whatever name or
// link led there. What is out of reach, or not there, counts as absent;
// what is there but does not open (it cannot be examined, it is no plain
// file), as unreadable. Nothing out of reach is opened.
AttachmentConverter::Availability AttachmentConverter::AvailabilityOf(
    std::string_view path, core::OwnedFile& file, platform::EntryStatus& status) {
    if (!IsWithinReach(path))
        return Availability::absent;
    const platform::FsResult opened = platform::Files().OpenReadStatus(path, file.Reset(), status);
    if (opened == platform::FsResult::ok && !IsOutput(status.identity))
        return Availability::attachable;
    file.Close();
    if (opened == platform::FsResult::ok || opened == platform::FsResult::notFound)
        return Availability::absent;
    return Availability::unreadable;
}

// The output is identified once, at the first file that is looked at.
bool AttachmentConverter::IsOutput(const platform::EntryIdentity& identity) {
    if (!outputIdentified_) {
        outputIdentified_ = true;
        outputKnown_ =
            !outputPath_.empty() &&
            platform::Files().Identify(outputPath_, outputIdentity_) == platform::FsResult::ok;
    }
    return outputKnown_ && identity == outputIdentity_;
}

// Attachment lines come from received mail and may name any file of the
// host: only Eudora's own files and those of the old machine's drives count.
bool AttachmentConverter::IsWithinReach(std::string_view path) const {
    if (!eudoraDirectory_.empty() && core::IsWithin(eudoraDirectory_, path))
        return true;
    if (!attachmentFolder_.empty() && core::IsWithin(attachmentFolder_, path))
        return true;
    const platform::DriveMap& drives = platform::CurrentDriveMap();
    for (int index = 0; index < kDriveLetters; ++index) {
        const char letter = static_cast<char>('A' + index);
        const platform::Drive* mapped = drives.Find(letter);
        if (mapped != nullptr && platform::IsHostRoot(*mapped))
            continue;
        if (platform::Files().GetDriveType(index) == platform::DriveType::none)
            continue;
        if (core::IsWithin(std::string(1, letter) + ":\\", path))
            return true;
    }
    return false;
}

// With files queued nothing is written: handover tells the caller to fetch them from the first one
// on, and the closing line is still to come. Otherwise the multipart is closed here, for boundary
// abc with "--abc--". The queue is not emptied, so without EmptyQueue the next message would hand
// over the same files again.
bool AttachmentConverter::EndMessage(bool& handover) {
    mimeMode_ = MimeMode::none;
    handover = !attachmentQueue_.empty();
    if (handover) {
        attachmentIndex_ = 0;
        return true;
    }
    return output_.WriteBytes(kBoundaryDashes) && output_.WriteBytes(boundary_) &&
           WriteLine(kBoundaryDashes);
}

void AttachmentConverter::EmptyQueue() {
    attachmentQueue_.clear();
    heldFiles_.clear();
    attachmentIndex_ = 0;
}

bool AttachmentConverter::NextQueuedFile(std::string& path, core::OwnedFile& file,
                                         platform::EntryStatus& status) {
    file.Close();
    if (attachmentIndex_ >= attachmentQueue_.size())
        return false;
    if (attachmentIndex_ < heldFiles_.size()) {
        file = std::move(heldFiles_[attachmentIndex_].file);
        status = heldFiles_[attachmentIndex_].status;
    }
    path = attachmentQueue_[attachmentIndex_++];
    return true;
}

bool AttachmentConverter::WriteLine(std::string_view text) {
    return output_.WriteBytes(text) && output_.WriteBytes(core::kCrLf);
}

}  // namespace mailbox
