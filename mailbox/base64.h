// The base64 alphabet (RFC 1521) and its operations.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace mailbox {

inline constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Encodes count bytes (1 to 3) as four characters, padded with "=".
inline void EncodeBase64Group(const char* bytes, uint32_t count, char* out) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    uint32_t value = uint32_t{b[0]} << 16;
    if (count > 1)
        value |= uint32_t{b[1]} << 8;
    if (count > 2)
        value |= b[2];
    out[0] = kBase64Alphabet[(value >> 18) & 0x3F];
    out[1] = kBase64Alphabet[(value >> 12) & 0x3F];
    out[2] = count > 1 ? kBase64Alphabet[(value >> 6) & 0x3F] : '=';
    out[3] = count > 2 ? kBase64Alphabet[value & 0x3F] : '=';
}

// The two characters of every 12-bit value, so that three bytes take two
// lookups.
inline const std::array<char, 2 * 4096>& Base64Pairs() {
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

// Encodes groups whole groups of three bytes as 4 * groups characters.
inline void EncodeBase64Groups(const char* bytes, uint32_t groups, char* out) {
    const char* pairs = Base64Pairs().data();
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    for (uint32_t i = 0; i < groups; ++i, b += 3, out += 4) {
        const uint32_t value = uint32_t{b[0]} << 16 | uint32_t{b[1]} << 8 | b[2];
        std::memcpy(out, pairs + 2 * (value >> 12), 2);
        std::memcpy(out + 2, pairs + 2 * (value & 0xFFF), 2);
    }
}

}  // namespace mailbox
