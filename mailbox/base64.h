// The base64 alphabet (RFC 1521) and its operations.
#pragma once

#include <cstdint>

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

// Encodes groups whole groups of three bytes as 4 * groups characters:
// four groups at once where the processor has SSSE3, two lookups of a
// table of character pairs for each group otherwise.
void EncodeBase64Groups(const char* bytes, uint32_t groups, char* out);

}  // namespace mailbox
