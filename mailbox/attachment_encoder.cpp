#include "mailbox/attachment_encoder.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "core/buffers.h"
#include "core/file_utils.h"
#include "core/path_utils.h"
#include "core/resources.h"
#include "core/text_file_writer.h"
#include "core/text_ids.h"
#include "mailbox/base64.h"
#include "mailbox/mime_parameter.h"
#include "mailbox/mime_type_map.h"

namespace mailbox {
namespace {

constexpr uint32_t kLineLength = 72;     // base64 characters per output line
constexpr uint32_t kLinesPerWrite = 16;  // output lines handed to the writer at once
}  // namespace

void AttachmentEncoder::BeginAttachment(std::string_view path, core::OwnedFile opened,
                                        core::TextFileWriter& writer, std::string_view partBoundary,
                                        const MimeTypeMap& typeMap) {
    Close();
    fullPath_ = path;
    opened_ = std::move(opened);
    fileName_ = core::FileNameOf(fullPath_, false);
    const size_t dot = fileName_.rfind('.');
    extension_ = dot == std::string::npos ? std::string() : fileName_.substr(dot + 1);
    output_ = &writer;
    boundary_ = partBoundary;
    types_ = &typeMap;
    lineLength_ = 0;
    tailWritten_ = false;
    state_ = State::toStart;
}

bool AttachmentEncoder::EncodeAttachmentStep(bool& done) {
    switch (state_) {
        case State::idle:
            done = true;
            return true;
        case State::toStart:
            if (!StartPart())
                return false;
            state_ = State::encoding;
            return true;
        case State::encoding:
            if (EncodeNextBuffer())
                return true;
            Close();
            state_ = State::idle;
            return Fail(core::TextId::kAttachmentDiskError, fullPath_);
        case State::toClose:
            FinishPart(done);
            return true;
    }
    return false;
}

uint64_t AttachmentEncoder::TakeBytesEncoded() {
    uint64_t taken = bytesEncoded_;
    bytesEncoded_ = 0;
    return taken;
}

void AttachmentEncoder::Abandon() {
    opened_.Close();
    Close();
    state_ = State::idle;
}

// Encodes the whole groups of three bytes in the buffer, some lines at a
// time; at the end of the file also the last one or two bytes and the final
// CR LF.
bool AttachmentEncoder::ProcessBuffer(bool& /*done*/) {
    assert(output_ != nullptr && "BeginAttachment comes first");
    constexpr uint32_t kFullLine = kLineLength + static_cast<uint32_t>(core::kCrLf.size());
    char lines[kLinesPerWrite * kFullLine];
    while (filled() - consumed() >= 3) {
        uint32_t used = 0;
        while (used + kFullLine <= sizeof lines && filled() - consumed() >= 3) {
            const uint32_t groups =
                std::min((kLineLength - lineLength_) / 4, (filled() - consumed()) / 3);
            EncodeBase64Groups(buffer() + consumed(), groups, lines + used);
            used += 4 * groups;
            ConsumeTo(consumed() + 3 * groups);
            bytesEncoded_ += 3 * groups;
            lineLength_ += 4 * groups;
            if (lineLength_ == kLineLength) {
                core::kCrLf.copy(lines + used, core::kCrLf.size());
                used += static_cast<uint32_t>(core::kCrLf.size());
                lineLength_ = 0;
            }
        }
        if (!output_->WriteBytes(lines, used))
            return false;
    }
    if (!endOfFile())
        return true;
    return WriteTail();
}

// Allocates the buffer once, opens the file and writes the part header.
bool AttachmentEncoder::StartPart() {
    if (!readBuffer_ && !core::AllocateBuffer(readBuffer_, core::kLargeBlockSize) &&
        !core::AllocateBuffer(readBuffer_, kBufferSize)) {
        state_ = State::idle;
        return Fail(core::TextId::kNoMemory, {});
    }
    std::string type;
    if (types_ == nullptr || !types_->LookupMimeType(extension_, type)) {
        type = core::Texts().octetStream;
    }
    core::OwnedFile file = std::move(opened_);
    const platform::FsResult opened =
        file.isOpen() ? platform::FsResult::ok : core::FileOpenRead(fullPath_, file.Reset());
    if (opened != platform::FsResult::ok) {
        state_ = State::idle;
        return Fail(core::TextId::kUnableToOpenFile, fullPath_, opened);
    }
    Attach(std::move(file), readBuffer_.data(), static_cast<uint32_t>(readBuffer_.size()));
    if (!WritePartHeader(type)) {
        Close();
        state_ = State::idle;
        return Fail(core::TextId::kDiskWriteError, {});
    }
    lineLength_ = 0;
    return true;
}

bool AttachmentEncoder::Fail(uint16_t text, std::string_view argument, platform::FsResult cause) {
    failure_ = core::Failure{text, std::string(argument), cause};
    return false;
}

bool AttachmentEncoder::WritePartHeader(std::string_view type) {
    const core::ProgramTexts& texts = core::Texts();
    const std::string_view name = BareFileName(fileName_);
    return output_->WriteBytes("--") && output_->WriteBytes(boundary_) &&
           output_->WriteBytes(core::kCrLf) && output_->WriteBytes(texts.contentTypePrefix) &&
           output_->WriteBytes(type) &&
           output_->WriteBytes(
               FileNameParameter(texts.nameParameter, name, encodeEightBitNames_)) &&
           output_->WriteBytes(";") && output_->WriteBytes(core::kCrLf) &&
           output_->WriteBytes(texts.base64Encoding) && output_->WriteBytes(core::kCrLf) &&
           output_->WriteBytes(
               FileNameParameter(texts.dispositionPrefix, name, encodeEightBitNames_)) &&
           output_->WriteBytes(core::kCrLf) && output_->WriteBytes(core::kCrLf);
}

// One read step; once the file's end has been written, the next call closes.
// The reader reports the end without processing when nothing is left in the
// buffer (an empty file), so the tail is written here in that case.
bool AttachmentEncoder::EncodeNextBuffer() {
    bool atEnd = false;
    if (!ReadStep(atEnd))
        return false;
    if (atEnd && !tailWritten_ && !WriteTail())
        return false;
    if (tailWritten_)
        state_ = State::toClose;
    return true;
}

// The last one or two bytes with their padding, then CR LF; with nothing
// left, just CR LF (an empty line after a full last line, or for an empty file).
bool AttachmentEncoder::WriteTail() {
    uint32_t left = filled() - consumed();
    if (left > 0) {
        char group[4];
        EncodeBase64Group(buffer() + consumed(), left, group);
        if (!output_->WriteBytes(group, 4))
            return false;
        ConsumeTo(filled());
        bytesEncoded_ += left;
    }
    if (!output_->WriteBytes(core::kCrLf))
        return false;
    lineLength_ = 0;
    tailWritten_ = true;
    return true;
}

void AttachmentEncoder::FinishPart(bool& done) {
    Close();
    state_ = State::idle;
    done = true;
}

}  // namespace mailbox
