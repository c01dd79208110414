// Reading a file in chunks through one fixed buffer. TextFileReader refills
// the buffer and hands the buffered bytes to ProcessBuffer; LineReader cuts
// them into lines and hands each to OnLine as a view into the buffer, never
// copied.
//
// Callers drive a reader with one loop:
//
//     bool done = false;
//     while (!done && reader.ReadStep(done)) {}
//     reader.Close();
//
// A failed ReadStep and the done flag both end the loop.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/owned_file.h"
#include "platform/file_system.h"
#include "platform/memory.h"

namespace core {

class TextFileReader {
  public:
    TextFileReader() = default;
    virtual ~TextFileReader();
    TextFileReader(const TextFileReader&) = delete;
    TextFileReader& operator=(const TextFileReader&) = delete;

    // Allocates the buffer (unless the reader has one from an earlier Open)
    // and opens the file. Fails only when the buffer cannot be allocated; a
    // file that cannot be opened leaves the reader without one, and the
    // first ReadStep fails.
    bool Open(std::string_view path, uint32_t capacity);
    // Reads file, which the reader now holds, through a buffer that the
    // caller owns and frees; without a file, the subclass fills the buffer.
    void Attach(OwnedFile file, char* buffer, uint32_t capacity);
    // Closes the file, frees the buffer Open allocated and lets go of the
    // caller's.
    void Close();

    // Reads the next chunk and processes it; at the end of the file processes
    // what is left, sets done and succeeds unless that processing fails.
    virtual bool ReadStep(bool& done);
    // Consumes buffered bytes; the base version consumes nothing.
    virtual bool ProcessBuffer(bool& done);

  protected:
    // Moves the unconsumed bytes to the start of the buffer.
    void Compact();
    // Compacts and reads more; fails at the end of the file or on an error.
    bool Refill();
    // Clears the buffer positions for a new file.
    virtual void ResetPositions();
    // The file's position is at its end; false without a file, or when the
    // file system cannot tell. The answer is kept until the next read, so a
    // step asks once (after its read) and not before every use.
    bool PositionAtEnd();

    // The window on the buffer: its first filled() bytes are buffered, those
    // before consumed() already processed; endOfFile() when they are the
    // file's last ones.
    char* buffer() const { return buffer_; }
    uint32_t filled() const { return filled_; }
    uint32_t consumed() const { return consumed_; }
    bool endOfFile() const { return endOfFile_; }
    // Marks the bytes before position as processed; never beyond filled().
    void ConsumeTo(uint32_t position);
    // For a subclass that fills the buffer itself: count more bytes were put
    // at buffer() + filled(); last tells whether they end the input.
    void AddFilled(uint32_t count, bool last);
    // The buffered bytes are the input's last ones.
    void MarkEndOfFile() { endOfFile_ = true; }
    // Goes on in a larger buffer that the caller owns, the buffered bytes
    // and positions kept; the old buffer is no longer used.
    void MoveToBuffer(char* larger, uint32_t largerCapacity);
    bool hasFile() const { return file_.isOpen(); }
    // For a subclass that reads the file once on its own before the reader
    // starts (and puts the position back).
    platform::FileHandle fileHandle() const { return file_.get(); }
    uint32_t capacity() const { return capacity_; }

  private:
    OwnedFile file_;
    char* buffer_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t filled_ = 0;     // valid bytes at the start of buffer_
    uint32_t consumed_ = 0;   // bytes of those already processed; never above filled_
    bool endOfFile_ = false;  // the buffered bytes are the file's last ones
    // What the file system last said about the position; unknown after a read.
    enum class EndAnswer { unknown, notAtEnd, atEnd };

    platform::ByteBlock ownBuffer_;
    EndAnswer endAnswer_ = EndAnswer::unknown;
};

class LineReader : public TextFileReader {
  public:
    // The line splitter: runs of CR and LF end lines, empty lines are never
    // delivered, a line that cannot fit the buffer with its terminator
    // (capacity bytes and more, unless it is the file's last) is dropped whole.
    bool ProcessBuffer(bool& done) override;
    // One line, without its terminator; valid only during the call. The base
    // version does nothing. False stops the reading.
    virtual bool OnLine(const char* line, uint32_t length, bool& done);
    // A line dropped for its length, by its number; the base version does nothing.
    virtual void OnDroppedLine(uint32_t lineNumber);

  protected:
    void ResetPositions() override;
    // The number (from 1) of the line being delivered: CR LF, LF and CR each
    // end one line, as an editor counts them.
    uint32_t lineNumber() const { return lineBreaks + 1; }

    bool skipping = false;  // discarding the rest of a line that did not fit

  private:
    void CountLineEnd(char c);

    uint32_t lineBreaks = 0;
    bool afterCr = false;  // the last line end seen was a CR, which an LF may complete
};

}  // namespace core
