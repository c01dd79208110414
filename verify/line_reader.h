// Lines of a file, read forward through one fixed block: the text of each
// line (its first bytes, up to a head limit, when it is longer, with a hash of the
// whole), and how many line breaks follow it. A run of CR and LF counts as
// many line breaks as it holds LFs, or, without any LF, as many as it holds
// CRs, so that CR LF, LF and CR each count one. The reader never holds more
// than its block and one line's head, whatever the file's size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace verify {

// A hash of a byte string that can be joined: the hash of a + b follows from
// those of a and b and b's length.
struct LineHash {
    uint64_t value = 0;
    uint64_t length = 0;

    void Add(std::string_view bytes);
    static LineHash Of(std::string_view bytes);
    // The hash of this string followed by tail.
    LineHash Then(const LineHash& tail) const;
    bool operator==(const LineHash&) const = default;
};

struct Line {
    std::string_view text;  // the whole line, or its head when it is longer
    uint64_t length = 0;    // of the whole line
    LineHash hash;          // of the whole line; kept only when text is a head
    uint64_t breaks = 0;    // line breaks after it (0: the end of the range)
    uint64_t offset = 0;    // of its first byte in the file

    bool whole() const { return text.size() == length; }
    // The whole line's hash, also for a line that fits.
    LineHash FullHash() const { return whole() ? LineHash::Of(text) : hash; }
};

inline constexpr uint32_t kHeadLimit = 64 * 1024;

class LineReader {
  public:
    // Lines longer than headLimit keep that much of their text.
    explicit LineReader(uint32_t blockSize = 256 * 1024, uint32_t headLimit = kHeadLimit);

    // Reads file (which stays the caller's) from start up to end (UINT64_MAX:
    // its end). A start inside what the block holds keeps the block, so a
    // file read range after range is read once.
    void Attach(platform::FileHandle file, uint64_t start, uint64_t end = UINT64_MAX);
    // Forgets the file: a later file may be given the same handle.
    void Detach() { file_ = platform::kNoFile; }
    // The next line; false at the end of the range or on a failed read
    // (failure() then says why).
    bool Next(Line& line);
    // Where the next line starts.
    uint64_t position() const { return blockStart_ + pos_; }
    bool AtEnd();
    platform::FsResult failure() const { return failure_; }

  private:
    bool Refill();
    uint64_t RangeFill() const;
    bool TakeText(Line& line);
    bool CountBreaks(Line& line);

    std::vector<char> block_;
    const uint32_t headLimit_;
    std::string head_;
    platform::FileHandle file_ = platform::kNoFile;
    uint64_t blockStart_ = 0;  // file offset of block_[0]
    uint32_t pos_ = 0;
    uint32_t fill_ = 0;
    uint64_t end_ = UINT64_MAX;
    bool fileEnded_ = false;
    platform::FsResult failure_ = platform::FsResult::ok;
};

}  // namespace verify
