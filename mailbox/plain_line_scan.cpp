#include "mailbox/plain_line_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/char_tables.h"
#include "core/resources.h"
#include "mailbox/attachment_converter.h"

namespace mailbox {
namespace {

constexpr std::string_view kFromWord = "From";
constexpr ptrdiff_t kBlockBytes = 64;

bool IsBreak(char c) {
    return c == '\r' || c == '\n';
}

// Bit i: block[i] is a CR (crs) or an LF (lfs), for 64 bytes; sixteen at a
// time where the processor has SSE2.
void BreakBits(const char* block, uint64_t& crs, uint64_t& lfs) {
    crs = 0;
    lfs = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (int part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
        const auto crBits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)));
        const auto lfBits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)));
        crs |= static_cast<uint64_t>(crBits) << (16 * part);
        lfs |= static_cast<uint64_t>(lfBits) << (16 * part);
    }
#else
    for (int i = 0; i < kBlockBytes; ++i) {
        crs |= static_cast<uint64_t>(block[i] == '\r') << i;
        lfs |= static_cast<uint64_t>(block[i] == '\n') << i;
    }
#endif
}

}  // namespace

// One pass over the bytes, sixteen at a time where the processor has SSE2.
const char* FindLineBreak(const char* from, const char* end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - from >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const int found =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
        if (found != 0)
            return from + __builtin_ctz(static_cast<unsigned>(found));
        from += 16;
    }
#endif
    for (; from < end; ++from) {
        if (IsBreak(*from))
            return from;
    }
    return end;
}

bool IsFromLine(std::string_view text) {
    return text.size() > kFromWord.size() &&
           core::CharTables::StartsWithIgnoringCase(text, kFromWord) &&
           core::IsBlankOrTab(text[kFromWord.size()]);
}

bool IsMarkerLine(std::string_view text) {
    const std::string& key = core::Texts().attachmentKey;
    return !key.empty() && core::CharTables::StartsWithIgnoringCase(text, key);
}

// The first bytes, in either case, of "From", of the attachment markers and
// of the attachment key.
void PlainLineScan::NoteSpecialFirstBytes() {
    const core::ProgramTexts& texts = core::Texts();
    prefixCount_ = 0;
    auto keep = [this](const std::string& prefix) {
        if (!prefix.empty())
            prefixes_[prefixCount_++] = prefix;
    };
    keep(texts.attachmentKey);
    for (const std::string& marker : texts.attachmentMarkers)
        keep(marker);
    std::array<bool, 256> upperFirst = {};
    upperFirst[static_cast<unsigned char>(core::CharTables::UpperCase(kFromWord[0]))] = true;
    for (size_t i = 0; i < prefixCount_; ++i) {
        prefixFirst_[i] = core::CharTables::UpperCase(prefixes_[i][0]);
        upperFirst[static_cast<unsigned char>(prefixFirst_[i])] = true;
    }
    std::array<bool, 256> upperHeaderFirst = upperFirst;
    for (std::string_view field : {kMimeVersionHeader, kContentTypeHeader})
        upperHeaderFirst[static_cast<unsigned char>(core::CharTables::UpperCase(field[0]))] = true;
    for (int byte = 0; byte < 256; ++byte) {
        const auto upper =
            static_cast<unsigned char>(core::CharTables::UpperCase(static_cast<char>(byte)));
        specialFirst_[byte] = upperFirst[upper];
        headerFirst_[byte] = upperHeaderFirst[upper];
    }
}

// Whole blocks are skipped while they hold nothing to look at closer, and
// then the lines are gone through one by one up to the end of the block
// that held something.
const char* PlainLineScan::PlainLinesEnd(const char* from, const char* stop, const char* end,
                                         LinePlace place) const {
    const char* line = from;
    bool stopped = false;
    while (!stopped && line < stop) {
        const char* blockEnd = stop;
        line = SkipBlocks(line, stop, place, blockEnd);
        line = LinesBefore(line, blockEnd, stop, end, place, stopped);
    }
    return line;
}

// From the line start from, skips whole blocks before stop in which every
// CR and LF belongs to a CR LF pair and every line that begins with a byte
// that may begin a special line is shown plain by its text within the
// block, and in a header no line is empty. Returns a line start from which
// to go on line by line: every line before it is plain. blockEnd is set to
// the end of the first block not skipped, or to stop. What is carried from
// one block to the next: whether its last byte is a CR (an LF must follow)
// or an LF (a line begins next).
const char* PlainLineScan::SkipBlocks(const char* from, const char* stop, LinePlace place,
                                      const char*& blockEnd) const {
    const bool header = place == LinePlace::header;
    const std::array<bool, 256>& closerLook = header ? headerFirst_ : specialFirst_;
    const char* lastStart = from;
    uint64_t crBefore = 0;
    uint64_t lfBefore = 1;
    const char* block = from;
    for (; stop - block >= kBlockBytes; block += kBlockBytes) {
        uint64_t crs = 0;
        uint64_t lfs = 0;
        BreakBits(block, crs, lfs);
        blockEnd = block + kBlockBytes;
        const uint64_t afterLf = lfs << 1 | lfBefore;
        if (lfs != (crs << 1 | crBefore) || (header && (afterLf & crs) != 0))
            return lastStart;
        const uint64_t starts = afterLf & ~crs;
        if (starts == 0) {
            crBefore = crs >> 63;
            lfBefore = lfs >> 63;
            continue;
        }
        uint64_t closer = 0;
        for (uint64_t rest = starts; rest != 0; rest &= rest - 1) {
            const int at = __builtin_ctzll(rest);
            closer |= static_cast<uint64_t>(closerLook[static_cast<unsigned char>(block[at])])
                      << at;
        }
        const uint64_t breaks = crs | lfs;
        for (; closer != 0; closer &= closer - 1) {
            const int at = __builtin_ctzll(closer);
            const uint64_t later = breaks & ~((uint64_t{2} << at) - 1);
            if (later == 0 ||
                NeedsRules(
                    std::string_view(block + at, static_cast<size_t>(__builtin_ctzll(later) - at)),
                    place)) {
                return block + at;
            }
        }
        lastStart = block + (63 - __builtin_clzll(starts));
        crBefore = crs >> 63;
        lfBefore = lfs >> 63;
    }
    blockEnd = stop;
    return lastStart;
}

// Goes on line by line from line while the lines begin before horizon;
// stopped is set at the first line that is not plain.
const char* PlainLineScan::LinesBefore(const char* line, const char* horizon, const char* stop,
                                       const char* end, LinePlace place, bool& stopped) const {
    const bool header = place == LinePlace::header;
    const std::array<bool, 256>& closerLook = header ? headerFirst_ : specialFirst_;
    while (line < horizon) {
        const char* const lineBreak = FindLineBreak(line, end);
        const char* next = lineBreak;
        while (end - next >= 2 && next[0] == '\r' && next[1] == '\n')
            next += 2;
        const bool breaksEnd =
            header ? next - lineBreak == 2 && lineBreak > line : next > lineBreak;
        if (!breaksEnd || next == end || next > stop || IsBreak(*next) ||
            (closerLook[static_cast<unsigned char>(*line)] &&
             NeedsRules(std::string_view(line, static_cast<size_t>(lineBreak - line)), place))) {
            stopped = true;
            return line;
        }
        line = next;
    }
    return line;
}

// The first bytes of a line may make it a "From " line, a marker line or an
// attachment line, or in a header one of the analysed fields; only the
// prefixes that begin with the line's first byte are compared.
bool PlainLineScan::NeedsRules(std::string_view text, LinePlace place) const {
    if (text.empty())
        return false;
    if (place == LinePlace::header &&
        (core::CharTables::StartsWithIgnoringCase(text, kMimeVersionHeader) ||
         core::CharTables::StartsWithIgnoringCase(text, kContentTypeHeader))) {
        return true;
    }
    const char first = core::CharTables::UpperCase(text[0]);
    for (size_t i = 0; i < prefixCount_; ++i) {
        if (prefixFirst_[i] == first &&
            core::CharTables::StartsWithIgnoringCase(text, prefixes_[i]))
            return true;
    }
    return IsFromLine(text);
}

}  // namespace mailbox
