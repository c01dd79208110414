#include "mailbox/plain_line_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PRIMPORT_WIDE_SCAN 1
#include <immintrin.h>
#endif

#include <algorithm>
#include <bit>

#include "core/char_tables.h"
#include "core/resources.h"
#include "mailbox/attachment_converter.h"

namespace mailbox {
namespace {

constexpr std::string_view kFromWord = "From";
constexpr ptrdiff_t kBlockBytes = 64;
constexpr char kFoldBit = 0x20;
// Blocks classified at a time: enough to spread the cost of a call, few
// enough that little is classified in vain when a run ends.
constexpr int kBatchBlocks = 8;

bool IsBreak(char c) {
    return c == '\r' || c == '\n';
}

// Classifies count blocks of 64 bytes from blocks into bits, sixteen bytes
// at once where the processor has SSE2, each folded first byte compared
// with every byte.
void ClassifyNarrow(const char* blocks, int count, const FirstBytes& firsts, BlockBits* bits) {
#if defined(__SSE2__)
    __m128i wanted[kMostFirstBytes];
    for (size_t i = 0; i < firsts.foldedCount; ++i)
        wanted[i] = _mm_set1_epi8(firsts.folded[i]);
    const __m128i fold = _mm_set1_epi8(kFoldBit);
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    auto load = [](const char* bytes) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    };
    auto mask = [](__m128i part0, __m128i part1, __m128i part2, __m128i part3) {
        auto top = [](__m128i part) {
            return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(part))};
        };
        return top(part0) | top(part1) << 16 | top(part2) << 32 | top(part3) << 48;
    };
    for (int n = 0; n < count; ++n) {
        const char* const block = blocks + n * kBlockBytes;
        const __m128i bytes0 = load(block);
        const __m128i bytes1 = load(block + 16);
        const __m128i bytes2 = load(block + 32);
        const __m128i bytes3 = load(block + 48);
        const __m128i lowered0 = _mm_or_si128(bytes0, fold);
        const __m128i lowered1 = _mm_or_si128(bytes1, fold);
        const __m128i lowered2 = _mm_or_si128(bytes2, fold);
        const __m128i lowered3 = _mm_or_si128(bytes3, fold);
        __m128i first0 = _mm_setzero_si128();
        __m128i first1 = first0;
        __m128i first2 = first0;
        __m128i first3 = first0;
        for (size_t i = 0; i < firsts.foldedCount; ++i) {
            first0 = _mm_or_si128(first0, _mm_cmpeq_epi8(lowered0, wanted[i]));
            first1 = _mm_or_si128(first1, _mm_cmpeq_epi8(lowered1, wanted[i]));
            first2 = _mm_or_si128(first2, _mm_cmpeq_epi8(lowered2, wanted[i]));
            first3 = _mm_or_si128(first3, _mm_cmpeq_epi8(lowered3, wanted[i]));
        }
        bits[n].crs = mask(_mm_cmpeq_epi8(bytes0, cr), _mm_cmpeq_epi8(bytes1, cr),
                           _mm_cmpeq_epi8(bytes2, cr), _mm_cmpeq_epi8(bytes3, cr));
        bits[n].lfs = mask(_mm_cmpeq_epi8(bytes0, lf), _mm_cmpeq_epi8(bytes1, lf),
                           _mm_cmpeq_epi8(bytes2, lf), _mm_cmpeq_epi8(bytes3, lf));
        bits[n].firsts = mask(first0, first1, first2, first3);
    }
#else
    for (int n = 0; n < count; ++n) {
        const char* const block = blocks + n * kBlockBytes;
        bits[n] = {};
        for (int i = 0; i < kBlockBytes; ++i) {
            const char lowered = static_cast<char>(block[i] | kFoldBit);
            bits[n].crs |= uint64_t{block[i] == '\r'} << i;
            bits[n].lfs |= uint64_t{block[i] == '\n'} << i;
            for (size_t f = 0; f < firsts.foldedCount; ++f)
                bits[n].firsts |= uint64_t{lowered == firsts.folded[f]} << i;
        }
    }
#endif
}

#if defined(PRIMPORT_WIDE_SCAN)
// A table of sixteen bytes in both halves of a 32-byte register.
__attribute__((target("avx2"), always_inline)) inline __m256i Broadcast(
    const std::array<uint8_t, 16>& entries) {
    return _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries.data())));
}

// The same 32 bytes at once, each byte looked up by its two halves
// (nibbles) in two tables: it may be one of the bytes when the entries of
// both halves share a bit. A first byte counts only where the byte after it
// may be a second byte (the last one of a block always does).
__attribute__((target("avx2"))) void ClassifyWide(const char* blocks, int count,
                                                  const FirstBytes& firsts, BlockBits* bits) {
    const __m256i firstLow = Broadcast(firsts.first.lowNibbles);
    const __m256i firstHigh = Broadcast(firsts.first.highNibbles);
    const __m256i secondLow = Broadcast(firsts.second.lowNibbles);
    const __m256i secondHigh = Broadcast(firsts.second.highNibbles);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    auto mask = [](__m256i part0, __m256i part1) __attribute__((target("avx2"))) {
        return uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(part0))} |
               uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(part1))} << 32;
    };
    // 0xFF where a byte is none of the table's
    auto outside = [&](__m256i low, __m256i lows, __m256i highs, __m256i high)
        __attribute__((target("avx2"))) {
        return _mm256_cmpeq_epi8(
            _mm256_and_si256(_mm256_shuffle_epi8(lows, low), _mm256_shuffle_epi8(highs, high)),
            zero);
    };
    for (int n = 0; n < count; ++n) {
        const char* const block = blocks + n * kBlockBytes;
        const __m256i bytes0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
        const __m256i bytes1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
        const __m256i low0 = _mm256_and_si256(bytes0, nibble);
        const __m256i low1 = _mm256_and_si256(bytes1, nibble);
        const __m256i high0 = _mm256_and_si256(_mm256_srli_epi16(bytes0, 4), nibble);
        const __m256i high1 = _mm256_and_si256(_mm256_srli_epi16(bytes1, 4), nibble);
        const uint64_t notFirst = mask(outside(low0, firstLow, firstHigh, high0),
                                       outside(low1, firstLow, firstHigh, high1));
        const uint64_t notSecond = mask(outside(low0, secondLow, secondHigh, high0),
                                        outside(low1, secondLow, secondHigh, high1));
        bits[n].crs = mask(_mm256_cmpeq_epi8(bytes0, cr), _mm256_cmpeq_epi8(bytes1, cr));
        bits[n].lfs = mask(_mm256_cmpeq_epi8(bytes0, lf), _mm256_cmpeq_epi8(bytes1, lf));
        bits[n].firsts = ~notFirst & ~(notSecond >> 1);
    }
}
#endif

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
    std::array<bool, 256> second = {};
    auto note = [&upperFirst, &second](std::string_view word) {
        upperFirst[static_cast<unsigned char>(core::CharTables::UpperCase(word[0]))] = true;
        for (int byte = 0; byte < 256; ++byte) {
            second[byte] = second[byte] || word.size() < 2 ||
                           core::CharTables::EqualIgnoringCase(static_cast<char>(byte), word[1]);
        }
    };
    note(kFromWord);
    for (size_t i = 0; i < prefixCount_; ++i) {
        prefixFirst_[i] = core::CharTables::UpperCase(prefixes_[i][0]);
        note(prefixes_[i]);
    }
    const std::array<bool, 256> bodySecond = second;
    std::array<bool, 256> upperHeaderFirst = upperFirst;
    for (std::string_view field : {kMimeVersionHeader, kContentTypeHeader})
        upperHeaderFirst[static_cast<unsigned char>(core::CharTables::UpperCase(field[0]))] = true;
    for (std::string_view field : {kMimeVersionHeader, kContentTypeHeader})
        note(field);
    for (int byte = 0; byte < 256; ++byte) {
        const auto upper =
            static_cast<unsigned char>(core::CharTables::UpperCase(static_cast<char>(byte)));
        specialFirst_[byte] = upperFirst[upper];
        headerFirst_[byte] = upperHeaderFirst[upper];
    }
    specialBytes_.Take(specialFirst_, bodySecond);
    headerBytes_.Take(headerFirst_, second);
    UseWideRegisters(true);
    ruleWindow_ = static_cast<ptrdiff_t>(kFromWord.size() + 1);
    for (size_t i = 0; i < prefixCount_; ++i)
        ruleWindow_ = std::max(ruleWindow_, static_cast<ptrdiff_t>(prefixes_[i].size()));
    for (std::string_view field : {kMimeVersionHeader, kContentTypeHeader})
        ruleWindow_ = std::max(ruleWindow_, static_cast<ptrdiff_t>(field.size()));
}

void PlainLineScan::UseWideRegisters(bool wanted) {
#if defined(PRIMPORT_WIDE_SCAN)
    wide_ = wanted && __builtin_cpu_supports("avx2");
#else
    (void)wanted;
#endif
}

void FirstBytes::Take(const std::array<bool, 256>& firstBytes,
                      const std::array<bool, 256>& secondBytes) {
    *this = {};
    first.Take(firstBytes);
    second.Take(secondBytes);
    for (int byte = 0; byte < 256; ++byte) {
        if (firstBytes[byte])
            AddFolded(static_cast<char>(byte | kFoldBit));
    }
}

// Each high nibble among the bytes gets a bit of its own while there are
// bits left, then they share: a shared bit only lets more bytes through.
void NibbleTables::Take(const std::array<bool, 256>& bytes) {
    int highs = 0;
    for (int high = 0; high < 16; ++high) {
        for (int low = 0; low < 16; ++low) {
            if (!bytes[high << 4 | low])
                continue;
            if (highNibbles[high] == 0)
                highNibbles[high] = static_cast<uint8_t>(1u << (highs++ % 8));
            lowNibbles[low] |= highNibbles[high];
        }
    }
}

void FirstBytes::AddFolded(char byte) {
    for (size_t i = 0; i < foldedCount; ++i) {
        if (folded[i] == byte)
            return;
    }
    folded[foldedCount++] = byte;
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
// that may begin a special line is shown plain by its first bytes, and in a
// header no line is empty. Returns a line start from which to go on line by
// line: every line before it is plain. blockEnd is set to the end of the
// first block not skipped, or to stop. What is carried from one block to the
// next: whether its last byte is a CR (an LF must follow) or an LF (a line
// begins next).
const char* PlainLineScan::SkipBlocks(const char* from, const char* stop, LinePlace place,
                                      const char*& blockEnd) const {
    const bool header = place == LinePlace::header;
    const FirstBytes& firsts = header ? headerBytes_ : specialBytes_;
    BlockBits batch[kBatchBlocks];
    int classified = 0;
    int taken = 0;
    const char* lastStart = from;
    uint64_t crBefore = 0;
    uint64_t lfBefore = 1;
    const char* block = from;
    for (; stop - block >= kBlockBytes; block += kBlockBytes) {
        if (taken == classified) {
            classified =
                static_cast<int>(std::min<ptrdiff_t>(kBatchBlocks, (stop - block) / kBlockBytes));
            Classify(block, classified, firsts, batch);
            taken = 0;
        }
        const BlockBits& bits = batch[taken++];
        blockEnd = block + kBlockBytes;
        const uint64_t afterLf = bits.lfs << 1 | lfBefore;
        if (bits.lfs != (bits.crs << 1 | crBefore) || (header && (afterLf & bits.crs) != 0))
            return lastStart;
        const uint64_t starts = afterLf & ~bits.crs;
        for (uint64_t closer = starts & bits.firsts; closer != 0; closer &= closer - 1) {
            const char* const line = block + std::countr_zero(closer);
            if (MayNeedRules(line, stop, place))
                return line;
        }
        const int last = 63 - std::countl_zero(starts);
        lastStart = last >= 0 ? block + last : lastStart;
        crBefore = bits.crs >> 63;
        lfBefore = bits.lfs >> 63;
    }
    blockEnd = stop;
    return lastStart;
}

void PlainLineScan::Classify(const char* blocks, int count, const FirstBytes& firsts,
                             BlockBits* bits) const {
#if defined(PRIMPORT_WIDE_SCAN)
    if (wide_) {
        ClassifyWide(blocks, count, firsts, bits);
        return;
    }
#endif
    ClassifyNarrow(blocks, count, firsts, bits);
}

// The rules compare no more of a line than its first ruleWindow_ bytes
// with texts that hold no line break, so those bytes decide, wherever the
// line ends; a line that starts closer to stop than that is left to the
// line by line look.
bool PlainLineScan::MayNeedRules(const char* line, const char* stop, LinePlace place) const {
    return stop - line < ruleWindow_ ||
           NeedsRules(std::string_view(line, static_cast<size_t>(ruleWindow_)), place);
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
