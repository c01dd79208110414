#include "mailbox/base64.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PRIMPORT_WIDE_BASE64 1
#include <immintrin.h>
#endif

namespace mailbox {
namespace {

// The two characters of every 12-bit value, so that three bytes take two
// lookups.
const std::array<char, 2 * 4096>& Base64Pairs() {
    static const std::array<char, 2 * 4096> pairs = [] {
        std::array<char, 2 * 4096> table{};
        for (uint32_t value = 0; value < 4096; ++value) {
            table[2 * value] = kBase64Alphabet[value >> 6];
            table[2 * value + 1] = kBase64Alphabet[value & 0x3F];
        }
        return table;
    }();
    return pairs;
}

void EncodeByPairs(const char* bytes, uint32_t groups, char* out) {
    const char* pairs = Base64Pairs().data();
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    for (uint32_t i = 0; i < groups; ++i, b += 3, out += 4) {
        const uint32_t value = uint32_t{b[0]} << 16 | uint32_t{b[1]} << 8 | b[2];
        std::memcpy(out, pairs + 2 * (value >> 12), 2);
        std::memcpy(out + 2, pairs + 2 * (value & 0xFFF), 2);
    }
}

#if defined(PRIMPORT_WIDE_BASE64)
// Groups encoded four at a time, with 16 bytes read for their 12, so the
// last few groups (at least two) go by pairs: each group's bytes are spread
// over a 32-bit lane, its four 6-bit values moved to a byte each by two
// multiplications, and each value turned into its character by adding the
// offset of its range of the alphabet.
__attribute__((target("ssse3"))) void EncodeBySixteens(const char* bytes, uint32_t groups,
                                                       char* out) {
    const __m128i spread = _mm_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1);
    const __m128i highSixes = _mm_set1_epi32(0x0FC0FC00);
    const __m128i highShifts = _mm_set1_epi32(0x04000040);
    const __m128i lowSixes = _mm_set1_epi32(0x003F03F0);
    const __m128i lowShifts = _mm_set1_epi32(0x01000010);
    // 'A', 'a' - 26, '0' - 52 (ten times), '+' - 62, '/' - 63
    const __m128i offsets =
        _mm_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0);
    const __m128i lastCapital = _mm_set1_epi8(25);
    const __m128i lastLower = _mm_set1_epi8(51);
    for (; groups >= 6; groups -= 4, bytes += 12, out += 16) {
        const __m128i in =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)), spread);
        const __m128i values =
            _mm_or_si128(_mm_mulhi_epu16(_mm_and_si128(in, highSixes), highShifts),
                         _mm_mullo_epi16(_mm_and_si128(in, lowSixes), lowShifts));
        const __m128i range =
            _mm_sub_epi8(_mm_subs_epu8(values, lastLower), _mm_cmpgt_epi8(values, lastCapital));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_add_epi8(values, _mm_shuffle_epi8(offsets, range)));
    }
    EncodeByPairs(bytes, groups, out);
}
#endif

}  // namespace

void EncodeBase64Groups(const char* bytes, uint32_t groups, char* out) {
#if defined(PRIMPORT_WIDE_BASE64)
    static const bool wide = __builtin_cpu_supports("ssse3");
    if (wide) {
        EncodeBySixteens(bytes, groups, out);
        return;
    }
#endif
    EncodeByPairs(bytes, groups, out);
}

}  // namespace mailbox
