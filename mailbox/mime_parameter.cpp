/*
 * Makes the file-name parameter of a MIME header in one of two forms: percent-encoded UTF-8 when
 * the caller allows it, the name has a byte of 0x80 or more and the prefix ends in kQuotedEnd; in
 * every other case a quoted string.
 */
#include "mailbox/mime_parameter.h"

#include <algorithm>

#include "core/char_tables.h"
#include "platform/code_page.h"

namespace mailbox {
namespace {

constexpr std::string_view kQuotedEnd = "=\"";
constexpr std::string_view kEncodedStart = "*=utf-8''";
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

bool HasEightBitByte(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// RFC 2231's attribute-char: what may stand in an encoded value unescaped.
bool IsAttributeChar(char c) {
    return core::CharTables::IsAlphanumeric(c) ||
           std::string_view("!#$&+-.^_`|~").find(c) != std::string_view::npos;
}

std::string PercentEncoded(std::string_view text) {
    std::string encoded;
    for (char c : text) {
        if (IsAttributeChar(c)) {
            encoded += c;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        encoded += '%';
        // The upper four bits come first: a character held as the bytes C3 A9 becomes %C3%A9.
        encoded += kHexDigits[byte >> 4];
        encoded += kHexDigits[byte & 0x0F];
    }
    return encoded;
}

}  // namespace

std::string_view BareFileName(std::string_view path) {
    const size_t last = path.find_last_of("\\/:");
    // With no separator the whole path is the name; a path that ends in one gives an empty name.
    return last == std::string_view::npos ? path : path.substr(last + 1);
}

std::string FileNameParameter(std::string_view prefix, std::string_view name, bool encode8Bit) {
    if (encode8Bit && HasEightBitByte(name) && prefix.ends_with(kQuotedEnd)) {
        // The two characters of kQuotedEnd go, since kEncodedStart brings its own equals sign and
        // the encoded value takes no quotes.
        std::string parameter(prefix.substr(0, prefix.size() - kQuotedEnd.size()));
        parameter += kEncodedStart;
        parameter += PercentEncoded(platform::TextAsUtf8(name, platform::CodePage::windows1252));
        return parameter;
    }
    std::string parameter(prefix);
    for (char c : name) {
        if (c == '"' || c == '\\')
            parameter += '\\';
        parameter += c;
    }
    parameter += '"';
    return parameter;
}

}  // namespace mailbox
