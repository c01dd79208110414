// Finding the plain lines of a mailbox's body fast: lines that the message
// converter copies as they stand, because their first bytes make them none
// of its special lines ("From " lines, attachment lines, attachment-key
// lines) and they end in CR LF. PlainLineScan walks a buffer 64 bytes at a
// time, looking closer only at lines whose first byte could begin a special
// line, and at blocks whose line breaks are not all CR LF pairs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/resources.h"

namespace mailbox {

// The first CR or LF in [from, end), else end.
const char* FindLineBreak(const char* from, const char* end);
// "From" in any case, then a blank or a tab.
bool IsFromLine(std::string_view text);
// The line starts with the attachment key of the table-of-contents copy.
bool IsMarkerLine(std::string_view text);

// Where a run of lines lies: in a message's header, a line is plain only
// when the analysis of MIME headers has nothing to find in it either, and
// an empty line, which ends the header, is not.
enum class LinePlace { body, header };

// The most first bytes of special lines folded to one case: one each for
// "From", the attachment key and the two analysed header fields, and one
// for each marker.
inline constexpr size_t kMostFirstBytes = 3 + core::kAttachmentMarkerSlots + 1;

// A set of bytes as two tables of their halves' bits (nibbles), for the
// processors that look bytes up sixteen at a time: a byte may be in the set
// when the entries of its two halves share a bit.
struct NibbleTables {
    std::array<uint8_t, 16> lowNibbles = {};
    std::array<uint8_t, 16> highNibbles = {};

    // Adds the bytes of the table, indexed as unsigned.
    void Take(const std::array<bool, 256>& bytes);
};

// The first bytes of the special lines in the forms the block scan compares
// them in: folded to one case (ORed with 0x20), each once, and as nibble
// tables, with those of the second bytes.
struct FirstBytes {
    std::array<char, kMostFirstBytes> folded = {};
    size_t foldedCount = 0;
    NibbleTables first;
    NibbleTables second;

    // From the tables of the bytes, indexed as unsigned.
    void Take(const std::array<bool, 256>& firstBytes, const std::array<bool, 256>& secondBytes);

  private:
    void AddFolded(char byte);
};

// Bit i of each mask: byte i of a block of 64 is a CR, an LF, or may be a
// special line's first byte. Left unset: a classifier sets every mask.
struct BlockBits {
    uint64_t crs;
    uint64_t lfs;
    uint64_t firsts;
};

class PlainLineScan {
  public:
    // Takes the first bytes of the special lines from the program texts
    // (which may change between runs).
    void NoteSpecialFirstBytes();

    // Classifies blocks with the processor's widest registers (the
    // default), or with SSE2's only, so that both can be compared.
    void UseWideRegisters(bool wanted);

    // The end of the run of plain lines from the line start from: each ended
    // by CR LF pairs (in a header by one) that are followed, within end, by
    // the first byte of another line, none beginning at or after stop
    // (stop <= end). from itself when the line there is not plain.
    const char* PlainLinesEnd(const char* from, const char* stop, const char* end,
                              LinePlace place) const;

  private:
    const char* SkipBlocks(const char* from, const char* stop, LinePlace place,
                           const char*& blockEnd) const;
    const char* LinesBefore(const char* line, const char* horizon, const char* stop,
                            const char* end, LinePlace place, bool& stopped) const;
    void Classify(const char* blocks, int count, const FirstBytes& firsts, BlockBits* bits) const;
    bool MayNeedRules(const char* line, const char* stop, LinePlace place) const;
    bool NeedsRules(std::string_view text, LinePlace place) const;

    // Indexed as unsigned: the first bytes of the special lines, and those
    // with the first bytes of the analysed header fields.
    std::array<bool, 256> specialFirst_ = {};
    std::array<bool, 256> headerFirst_ = {};
    FirstBytes specialBytes_;
    FirstBytes headerBytes_;
    bool wide_ = false;  // the processor has AVX2
    // The most bytes of a line the rules look at.
    ptrdiff_t ruleWindow_ = 0;
    // The attachment key and the attachment markers that are not empty, and
    // each one's first byte in upper case.
    std::array<std::string, core::kAttachmentMarkerSlots + 1> prefixes_;
    std::array<char, core::kAttachmentMarkerSlots + 1> prefixFirst_ = {};
    size_t prefixCount_ = 0;
};

}  // namespace mailbox
