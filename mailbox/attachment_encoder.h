// Writing one attachment file as a base64 MIME part of the message being
// rebuilt: the part header, then the file in 72-character lines, streamed
// through a large buffer, or one of 8192 bytes when memory is short.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "core/owned_file.h"
#include "core/text_file_reader.h"
#include "core/text_file_writer.h"

namespace mailbox {

class MimeTypeMap;

class AttachmentEncoder : public core::TextFileReader {
  public:
    static constexpr uint32_t kBufferSize = 8192;

    // Prepares the encoding of one file into writer, as a part of the
    // multipart body with this boundary; the content type comes from types.
    // The file is read through opened when that is open, else opened at path.
    void BeginAttachment(std::string_view path, core::OwnedFile opened,
                         core::TextFileWriter& writer, std::string_view boundary,
                         const MimeTypeMap& types);
    // With on, a file name with 8-bit bytes goes into the part header in the
    // encoded form of RFC 2231, for the readers of today.
    void EncodeEightBitNames(bool on) { encodeEightBitNames_ = on; }
    // First call: opens the file and writes the part header; then one buffer
    // of the file per call; done once the file is written and closed. False
    // on failure; failure() then says why.
    bool EncodeAttachmentStep(bool& done);
    // Why the last step failed.
    const core::Failure& failure() const { return failure_; }
    // The file's bytes encoded since the last call.
    uint64_t TakeBytesEncoded();
    // Closes the file if it is open.
    void Abandon();

    // The base64 encoder over the buffered bytes.
    bool ProcessBuffer(bool& done) override;

  private:
    enum class State { idle, toStart, encoding, toClose };

    bool Fail(uint16_t text, std::string_view argument,
              platform::FsResult cause = platform::FsResult::ok);
    bool StartPart();
    bool WritePartHeader(std::string_view type);
    bool EncodeNextBuffer();
    bool WriteTail();
    void FinishPart(bool& done);

    std::string fullPath_;
    core::OwnedFile opened_;  // the file, when it came open
    std::string fileName_;    // the path after its last backslash
    std::string extension_;   // the file name after its last dot; empty without one
    core::TextFileWriter* output_ = nullptr;
    std::string boundary_;
    const MimeTypeMap* types_ = nullptr;
    State state_ = State::idle;
    bool encodeEightBitNames_ = false;
    uint64_t bytesEncoded_ = 0;
    uint32_t lineLength_ = 0;         // characters on the current output line
    bool tailWritten_ = false;        // the file's last bytes and the final CR LF are out
    platform::ByteBlock readBuffer_;  // allocated for the first file, kept for the run
    core::Failure failure_;
};

}  // namespace mailbox
