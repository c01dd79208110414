/*
 * Turns attribute values into LDIF text. LdifValueCheck judges, piece by piece, whether a value
 * can stand as plain text; Base64Stream encodes bytes in groups of three, carrying leftovers from
 * one piece to the next so that piece boundaries leave no trace in the output. A failed write
 * comes back as false, and the functions here stop at the first one.
 */
#include "addressbook/ldif_writer.h"

#include "core/text_file_writer.h"

namespace addressbook {

namespace {

constexpr std::string_view kBase64Separator = ":: ";
constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool IsPrintableAscii(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte <= 0x7E;
}

bool IsUnsafeFirstByte(char c) {
    return c == ' ' || c == ':' || c == '<';
}

bool IsDnSpecial(char c) {
    return c == '"' || c == '+' || c == ',' || c == ';' || c == '<' || c == '>' || c == '\\';
}

}  // namespace

std::string EscapeDnValue(std::string_view value) {
    std::string escaped;
    escaped.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\0') {
            escaped += "\\00";
            continue;
        }
        const bool edge = (i == 0 && (c == '#' || c == ' ')) || (i + 1 == value.size() && c == ' ');
        if (edge || IsDnSpecial(c)) {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

void LdifValueCheck::Add(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    // The flag stays true until a byte arrives, so only the first byte of the whole value is
    // tested: "a" then ":b" passes, ":b" alone does not.
    if (empty && IsUnsafeFirstByte(bytes.front())) {
        unsafe = true;
    }
    for (const char c : bytes) {
        if (!IsPrintableAscii(c)) {
            unsafe = true;
        }
    }
    empty = false;
    last = bytes.back();
}

bool LdifValueCheck::IsPlain() const {
    // A closing space can be judged only here, since another piece may follow any Add. A value
    // without bytes is plain.
    return empty || (!unsafe && last != ' ');
}

bool Base64Stream::Add(std::string_view bytes) {
    for (const char c : bytes) {
        group[grouped++] = static_cast<unsigned char>(c);
        if (grouped < 3) {
            continue;
        }
        // Three bytes give four 6-bit indexes: "Man" (4D 61 6E) yields 19, 22, 5, 46, which is
        // "TWFu".
        const bool ok = Put(kBase64Alphabet[group[0] >> 2]) &&
                        Put(kBase64Alphabet[((group[0] & 0x03) << 4) | (group[1] >> 4)]) &&
                        Put(kBase64Alphabet[((group[1] & 0x0F) << 2) | (group[2] >> 6)]) &&
                        Put(kBase64Alphabet[group[2] & 0x3F]);
        grouped = 0;
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Call once after the last Add; until then up to two bytes and the buffered characters are
// unwritten. Leftovers are padded to four characters: "M" gives "TQ==", "Ma" gives "TWE=".
bool Base64Stream::Finish() {
    if (grouped == 1) {
        if (!Put(kBase64Alphabet[group[0] >> 2]) || !Put(kBase64Alphabet[(group[0] & 0x03) << 4]) ||
            !Put('=') || !Put('=')) {
            return false;
        }
    } else if (grouped == 2) {
        if (!Put(kBase64Alphabet[group[0] >> 2]) ||
            !Put(kBase64Alphabet[((group[0] & 0x03) << 4) | (group[1] >> 4)]) ||
            !Put(kBase64Alphabet[(group[1] & 0x0F) << 2]) || !Put('=')) {
            return false;
        }
    }
    grouped = 0;
    return FlushChars();
}

bool Base64Stream::Put(char c) {
    if (charCount == static_cast<int>(sizeof chars) && !FlushChars()) {
        return false;
    }
    chars[charCount++] = c;
    return true;
}

bool Base64Stream::FlushChars() {
    const auto count = static_cast<uint32_t>(charCount);
    // Emptied even when the write fails, so a later Put cannot index past the array.
    charCount = 0;
    return out.WriteBytes(chars, count);
}

bool WriteLdifText(core::TextFileWriter& out, std::string_view text) {
    return out.WriteBytes(text) && WriteLineEnd(out);
}

bool WriteLineEnd(core::TextFileWriter& out) {
    return out.WriteBytes(core::kCrLf);
}

// Separates the attribute name from any fixed start of the value: "dn: cn=" gives "dn" and "cn=".
// One space after the colon is dropped, and both views point into prefix, which must outlive them.
LdifPrefix SplitLdifPrefix(std::string_view prefix) {
    const size_t colon = prefix.find(':');
    if (colon == std::string_view::npos) {
        return {prefix, {}};
    }
    std::string_view rest = prefix.substr(colon + 1);
    if (!rest.empty() && rest.front() == ' ') {
        rest.remove_prefix(1);
    }
    return {prefix.substr(0, colon), rest};
}

bool WriteLdifAttribute(core::TextFileWriter& out, std::string_view prefix,
                        std::initializer_list<std::string_view> pieces) {
    // Feeds the pieces in order without joining them; it only reads the list, so running it again
    // yields the same bytes.
    return WriteLdifAttribute(out, prefix, [&pieces](auto& sink) {
        for (const std::string_view piece : pieces) {
            if (!sink.Put(piece)) {
                return false;
            }
        }
        return true;
    });
}

namespace ldif_detail {

bool PlainSink::Put(std::string_view bytes) {
    return out.WriteBytes(bytes);
}

// The double colon tells an LDIF reader that the value is base64.
bool BeginBase64Line(core::TextFileWriter& out, std::string_view attribute) {
    return out.WriteBytes(attribute) && out.WriteBytes(kBase64Separator);
}

bool WritePrefix(core::TextFileWriter& out, std::string_view prefix) {
    return out.WriteBytes(prefix);
}

}  // namespace ldif_detail

}  // namespace addressbook
