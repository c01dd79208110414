#include "core/text_file_reader.h"

#include <cstring>
#include <utility>

#include "core/file_utils.h"

namespace core {
namespace {

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

}  // namespace

TextFileReader::~TextFileReader() = default;

// A reader opened again without Close first closes its earlier file; its own
// buffer is kept when it is large enough. A buffer the caller attached is
// never reused: the caller frees it.
bool TextFileReader::Open(std::string_view path, uint32_t bufferSize) {
    file_.Close();
    if (!ownBuffer_ || ownBuffer_.size() < bufferSize) {
        ownBuffer_.Reset();
        ownBuffer_ = platform::AllocateBlock(bufferSize);
        if (!ownBuffer_) {
            buffer_ = nullptr;
            return false;
        }
    }
    buffer_ = ownBuffer_.data();
    if (FileOpenRead(path, file_.Reset()) != platform::FsResult::ok) {
        ownBuffer_.Reset();
        buffer_ = nullptr;
    }
    capacity_ = bufferSize;
    ResetPositions();
    return true;
}

void TextFileReader::Attach(OwnedFile file, char* callerBuffer, uint32_t bufferSize) {
    Close();
    file_ = std::move(file);
    buffer_ = callerBuffer;
    capacity_ = bufferSize;
    ResetPositions();
}

void TextFileReader::Close() {
    file_.Close();
    endAnswer_ = EndAnswer::unknown;
    ownBuffer_.Reset();
    buffer_ = nullptr;
}

void TextFileReader::ResetPositions() {
    filled_ = 0;
    consumed_ = 0;
    endOfFile_ = false;
    endAnswer_ = EndAnswer::unknown;
}

// Only this reader moves its file's position, and only by reading, so an
// answer stays true until the next read. A question that fails is asked
// again next time.
bool TextFileReader::PositionAtEnd() {
    if (!file_.isOpen())
        return false;
    if (endAnswer_ == EndAnswer::unknown) {
        bool atEnd = false;
        if (platform::Files().AtEnd(file_.get(), atEnd) != platform::FsResult::ok)
            return false;
        endAnswer_ = atEnd ? EndAnswer::atEnd : EndAnswer::notAtEnd;
    }
    return endAnswer_ == EndAnswer::atEnd;
}

void TextFileReader::Compact() {
    const uint32_t rest = filled_ - consumed_;
    if (consumed_ > 0 && rest > 0)
        std::memmove(buffer_, buffer_ + consumed_, rest);
    filled_ = rest;
    consumed_ = 0;
}

// A buffer without room (a ProcessBuffer that consumes nothing) reads zero
// bytes, which counts as a failed read, so such a reader stops instead of
// spinning.
bool TextFileReader::Refill() {
    if (!file_.isOpen() || buffer_ == nullptr)
        return false;
    if (PositionAtEnd())
        return false;
    Compact();
    uint32_t count = capacity_ - filled_;
    endAnswer_ = EndAnswer::unknown;
    if (FileReadBlock(file_.get(), buffer_ + filled_, count) != platform::FsResult::ok)
        return false;
    if (PositionAtEnd())
        endOfFile_ = true;
    filled_ += count;
    return true;
}

// At the end of the file the bytes still buffered are the final ones, even
// when an earlier end test failed, and are processed once more; when that
// fails the step fails too, so that a failure in the last buffer (a write of
// converted text, say) is never reported as success.
bool TextFileReader::ReadStep(bool& done) {
    if (PositionAtEnd()) {
        endOfFile_ = true;
        bool processed = true;
        if (consumed_ < filled_)
            processed = ProcessBuffer(done);
        done = true;
        return processed;
    }
    if (!Refill())
        return false;
    return ProcessBuffer(done);
}

bool TextFileReader::ProcessBuffer(bool& /*done*/) {
    return true;
}

void TextFileReader::ConsumeTo(uint32_t position) {
    consumed_ = position;
}

void TextFileReader::MoveToBuffer(char* larger, uint32_t largerCapacity) {
    std::memcpy(larger, buffer_, filled_);
    buffer_ = larger;
    capacity_ = largerCapacity;
}

void TextFileReader::AddFilled(uint32_t count, bool last) {
    filled_ += count;
    endOfFile_ = last;
}

void LineReader::ResetPositions() {
    TextFileReader::ResetPositions();
    skipping = false;
    lineBreaks = 0;
    afterCr = false;
}

bool LineReader::OnLine(const char* /*line*/, uint32_t /*length*/, bool& /*done*/) {
    return true;
}

void LineReader::OnDroppedLine(uint32_t /*lineNumber*/) {}

void LineReader::CountLineEnd(char c) {
    if (c == '\n' && afterCr) {
        afterCr = false;
        return;
    }
    ++lineBreaks;
    afterCr = c == '\r';
}

// Cuts the buffered bytes into lines. A line whose terminator is not yet in
// the buffer waits for the next refill, unless it starts at the front of a
// full buffer: then it can never fit, and it is dropped whole, up to its
// terminator in a later chunk. The final line of the file needs no
// terminator.
bool LineReader::ProcessBuffer(bool& done) {
    uint32_t pos = consumed();
    const uint32_t end = filled();
    while (pos < end) {
        if (skipping) {
            while (pos < end && !IsLineEnd(buffer()[pos]))
                ++pos;
            ConsumeTo(pos);
            if (pos == end)
                return true;
            skipping = false;
        }
        while (pos < end && IsLineEnd(buffer()[pos]))
            CountLineEnd(buffer()[pos++]);
        ConsumeTo(pos);
        if (pos == end)
            return true;

        afterCr = false;
        const uint32_t start = pos;
        while (pos < end && !IsLineEnd(buffer()[pos]))
            ++pos;
        if (pos == end && !endOfFile()) {
            const bool fillsWholeBuffer = start == 0 && end == capacity();
            if (!fillsWholeBuffer)
                return true;
            ConsumeTo(end);
            skipping = true;
            OnDroppedLine(lineNumber());
            return true;
        }
        if (!OnLine(buffer() + start, pos - start, done))
            return false;
        ConsumeTo(pos);
    }
    return true;
}

}  // namespace core
