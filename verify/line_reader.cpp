/*
 * Cuts a range of a file into lines and gives long ones a hash that can stand for their text. Next
 * takes the text up to a CR or LF and then the whole run of breaks after it, calling Refill
 * whenever the block's part of the range is used up. Since a run of breaks goes to the line before
 * it, a line with empty text can only come first in a range. The text is a view of head_, so it
 * lasts until the following Next.
 */
#include "verify/line_reader.h"

#include <algorithm>
#include <cstring>

#include "core/char_tables.h"
#include "core/file_utils.h"

namespace verify {
namespace {

// Polynomial hashing modulo the Mersenne prime 2^61 - 1.
constexpr uint64_t kModulus = (uint64_t{1} << 61) - 1;
constexpr uint64_t kBase = 1000003;

__extension__ typedef unsigned __int128 Wide;

// 2^61 leaves the remainder 1, so the bits above the low 61 can simply be added to them. For
// factors below the modulus the sum stays under twice the modulus, and one subtraction brings it
// into range.
uint64_t MultiplyMod(uint64_t a, uint64_t b) {
    const Wide product = static_cast<Wide>(a) * b;
    const uint64_t low = static_cast<uint64_t>(product & kModulus);
    const uint64_t high = static_cast<uint64_t>(product >> 61);
    const uint64_t sum = low + high;
    return sum >= kModulus ? sum - kModulus : sum;
}

// Squares and multiplies: an exponent of 5, binary 101, multiplies the first and the fourth power.
uint64_t PowerOfBase(uint64_t exponent) {
    uint64_t result = 1;
    uint64_t square = kBase;
    for (; exponent != 0; exponent >>= 1) {
        if ((exponent & 1) != 0)
            result = MultiplyMod(result, square);
        square = MultiplyMod(square, square);
    }
    return result;
}

// The first CR or LF in [from, to), else to: memchr is the fastest scan there is.
const char* FirstLineBreak(const char* from, const char* to) {
    const size_t length = static_cast<size_t>(to - from);
    const void* lf = std::memchr(from, '\n', length);
    const size_t before =
        lf == nullptr ? length : static_cast<size_t>(static_cast<const char*>(lf) - from);
    const void* cr = std::memchr(from, '\r', before);
    if (cr != nullptr)
        return static_cast<const char*>(cr);
    return lf == nullptr ? to : static_cast<const char*>(lf);
}

}  // namespace

void LineHash::Add(std::string_view bytes) {
    for (const char c : bytes) {
        // The + 1 gives a NUL byte a weight of its own, so that leading NULs change the value.
        value = MultiplyMod(value, kBase) + static_cast<unsigned char>(c) + 1;
        if (value >= kModulus)
            value -= kModulus;
    }
    length += bytes.size();
}

LineHash LineHash::Of(std::string_view bytes) {
    LineHash hash;
    hash.Add(bytes);
    return hash;
}

LineHash LineHash::Then(const LineHash& tail) const {
    LineHash joined;
    // Moves this string's value up by the tail's length in powers of the base, as adding the
    // tail's bytes one by one would have done.
    joined.value = MultiplyMod(value, PowerOfBase(tail.length)) + tail.value;
    if (joined.value >= kModulus)
        joined.value -= kModulus;
    joined.length = length + tail.length;
    return joined;
}

LineReader::LineReader(uint32_t blockSize, uint32_t headLimit)
    : block_(blockSize), headLimit_(headLimit) {
    head_.reserve(256);
}

void LineReader::Attach(platform::FileHandle file, uint64_t start, uint64_t end) {
    end_ = end;
    failure_ = platform::FsResult::ok;
    // A start right at the block's end also counts as inside: the file already stands there, so
    // the next Refill reads on without a seek.
    if (file == file_ && start >= blockStart_ && start <= blockStart_ + fill_) {
        pos_ = static_cast<uint32_t>(start - blockStart_);
        return;
    }
    file_ = file;
    blockStart_ = start;
    pos_ = 0;
    fill_ = 0;
    fileEnded_ = false;
    const platform::FsResult sought = core::FileSeek(file, start);
    if (sought != platform::FsResult::ok) {
        failure_ = sought;
        fileEnded_ = true;
    }
}

// The block may hold bytes past end_ when a later range is shorter: with the block at 1000, 500
// bytes in it and the end at 1200, 200 belong to the range.
uint64_t LineReader::RangeFill() const {
    if (end_ <= blockStart_)
        return 0;
    return std::min<uint64_t>(fill_, end_ - blockStart_);
}

bool LineReader::Refill() {
    if (fileEnded_ || blockStart_ + fill_ >= end_)
        return false;
    // Unread bytes move to the front to make room. Lines handed out are not touched, as their text
    // lies in head_.
    if (pos_ > 0) {
        std::memmove(block_.data(), block_.data() + pos_, fill_ - pos_);
        blockStart_ += pos_;
        fill_ -= pos_;
        pos_ = 0;
    }
    // A range is read to its end and no further: the next range may lie
    // elsewhere in the file.
    const uint64_t wanted = end_ - (blockStart_ + fill_);
    uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(block_.size() - fill_, wanted));
    if (count == 0)
        return false;
    const platform::FsResult read = core::FileReadBlock(file_, block_.data() + fill_, count);
    if (read == platform::FsResult::endOfFile) {
        fileEnded_ = true;
        return false;
    }
    if (read != platform::FsResult::ok) {
        failure_ = read;
        fileEnded_ = true;
        return false;
    }
    fill_ += count;
    return true;
}

bool LineReader::AtEnd() {
    if (pos_ < RangeFill())
        return false;
    return !Refill() || pos_ >= RangeFill();
}

bool LineReader::Next(Line& line) {
    if (failure_ != platform::FsResult::ok || AtEnd())
        return false;
    line = Line();
    line.offset = position();
    if (!TakeText(line) || !CountBreaks(line))
        return false;
    return true;
}

// A line longer than the head keeps its head and hashes the whole.
bool LineReader::TakeText(Line& line) {
    head_.clear();
    for (;;) {
        const uint32_t fill = static_cast<uint32_t>(RangeFill());
        const char* from = block_.data() + pos_;
        const char* to = block_.data() + fill;
        const char* found = FirstLineBreak(from, to);
        const std::string_view piece(from, static_cast<size_t>(found - from));
        const size_t room = headLimit_ - std::min<size_t>(head_.size(), headLimit_);
        // Up to here head_ held the whole line, so it can start the hash when the line first
        // outgrows the limit. With a limit of 10 and pieces of 8 and 5 bytes, the hash takes the
        // 8, then the 5, while the head grows by 2 only.
        if (line.length + piece.size() > headLimit_ && line.length <= headLimit_)
            line.hash = LineHash::Of(head_);
        if (line.length + piece.size() > headLimit_)
            line.hash.Add(piece);
        head_.append(piece.substr(0, room));
        line.length += piece.size();
        pos_ = static_cast<uint32_t>(found - block_.data());
        if (found < to || !Refill())
            break;
    }
    line.text = head_;
    return failure_ == platform::FsResult::ok;
}

// A run may cross the block's edge, so the counts go on after a Refill. CR LF CR LF holds two of
// each and gives 2, an empty line; CR CR gives 2 as well.
bool LineReader::CountBreaks(Line& line) {
    uint64_t crs = 0;
    uint64_t lfs = 0;
    for (;;) {
        const uint32_t fill = static_cast<uint32_t>(RangeFill());
        for (; pos_ < fill && core::IsLineBreak(block_[pos_]); ++pos_)
            block_[pos_] == '\n' ? ++lfs : ++crs;
        if (pos_ < fill || !Refill())
            break;
    }
    line.breaks = lfs != 0 ? lfs : crs;
    return failure_ == platform::FsResult::ok;
}

}  // namespace verify
