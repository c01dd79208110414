// Code-page conversions through glibc's iconv. One converter per direction
// and code page is opened on first use and kept; its state is reset before
// every conversion, and one thread at a time uses them.
#include "platform/code_page.h"

#include <errno.h>
#include <iconv.h>

#include <mutex>

namespace platform {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

std::mutex& ConvertersMutex() {
    static std::mutex mutex;
    return mutex;
}

const char* IconvName(CodePage codePage) {
    switch (codePage) {
        case CodePage::windows1252:
            return "WINDOWS-1252";
        case CodePage::shiftJis932:
            return "CP932";
    }
    return "WINDOWS-1252";
}

// The kept converter from one encoding to another; kNoConverter when iconv
// does not know the pair.
iconv_t Converter(CodePage codePage, bool toUtf8) {
    static iconv_t converters[2][2] = {{kNoConverter, kNoConverter}, {kNoConverter, kNoConverter}};
    static bool opened[2][2] = {};
    const int page = codePage == CodePage::windows1252 ? 0 : 1;
    const int direction = toUtf8 ? 0 : 1;
    if (!opened[page][direction]) {
        opened[page][direction] = true;
        converters[page][direction] = toUtf8 ? iconv_open("UTF-8", IconvName(codePage))
                                             : iconv_open(IconvName(codePage), "UTF-8");
    }
    return converters[page][direction];
}

// Converts all of text, or nothing when a byte sequence is invalid, cut off,
// or has no exact counterpart (iconv counts such a character as irreversible).
std::optional<std::string> Convert(iconv_t converter, std::string_view text) {
    if (converter == kNoConverter)
        return std::nullopt;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::string out(text.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    size_t produced = 0;
    size_t irreversible = 0;
    while (inLeft > 0) {
        char* next = out.data() + produced;
        size_t outLeft = out.size() - produced;
        const size_t result = iconv(converter, &in, &inLeft, &next, &outLeft);
        produced = out.size() - outLeft;
        if (result != static_cast<size_t>(-1)) {
            irreversible += result;
            continue;
        }
        if (errno != E2BIG)
            return std::nullopt;
        out.resize(out.size() * 2);
    }
    if (irreversible > 0)
        return std::nullopt;
    out.resize(produced);
    return out;
}

// Bytes that would steer a terminal (escape sequences, bells, backspaces):
// C0 controls other than tab, line feed and carriage return, and DEL.
bool IsTerminalControl(unsigned char byte) {
    if (byte == '\t' || byte == '\n' || byte == '\r')
        return false;
    return byte < 0x20 || byte == 0x7F;
}

// The length of the UTF-8 sequence that starts at text[i], or 0 when none
// starts there (bad lead byte, missing continuation, overlong form, surrogate
// or a value above U+10FFFF).
size_t Utf8SequenceLength(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() - i < length)
        return 0;
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (size_t k = 2; k < length; ++k) {
        if (byte(k) < 0x80 || byte(k) > 0xBF)
            return 0;
    }
    return length;
}

// C1 control characters (U+0080 to U+009F), which some terminals obey too.
bool IsC1Control(std::string_view sequence) {
    return sequence.size() == 2 && static_cast<unsigned char>(sequence[0]) == 0xC2 &&
           static_cast<unsigned char>(sequence[1]) < 0xA0;
}

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// How the C0 controls and DEL are shown: those that steer a terminal as
// U+FFFD, or every one of them (tab and line breaks too) in caret notation
// (^J), as cat -v shows them, so that the text stays on one line.
enum class Controls { replaced, caret };

bool IsShownControl(unsigned char byte, Controls controls) {
    return controls == Controls::caret ? byte < 0x20 || byte == 0x7F : IsTerminalControl(byte);
}

// Valid UTF-8 with every terminal control replaced by U+FFFD (a C0 control
// or DEL in caret notation when asked).
std::string WithoutTerminalControls(std::string_view utf8, Controls controls) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const size_t length = Utf8SequenceLength(utf8, i);
        if (length == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        const std::string_view sequence = utf8.substr(i, length);
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const bool control = length == 1 ? IsShownControl(lead, controls) : IsC1Control(sequence);
        if (control && length == 1 && controls == Controls::caret) {
            out += '^';
            out += static_cast<char>(lead ^ 0x40);
        } else if (control) {
            out += kReplacement;
        } else {
            out += sequence;
        }
        i += length;
    }
    return out;
}

// Windows-1252 text byte by byte. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become U+FFFD, or, to keep them,
// the control characters of the same number, as Windows reads them.
enum class UndefinedBytes { replaced, kept };

std::string Windows1252ByteByByte(std::string_view text, UndefinedBytes undefined) {
    std::string out;
    for (char byte : text) {
        std::optional<std::string> converted =
            ToUtf8(std::string_view(&byte, 1), CodePage::windows1252);
        if (converted) {
            out += *converted;
        } else if (undefined == UndefinedBytes::replaced) {
            out += kReplacement;
        } else {
            const auto code = static_cast<unsigned char>(byte);
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> ToUtf8(std::string_view text, CodePage codePage) {
    const std::lock_guard lock(ConvertersMutex());
    return Convert(Converter(codePage, true), text);
}

std::optional<std::string> FromUtf8(std::string_view text, CodePage codePage) {
    if (!IsValidUtf8(text))
        return std::nullopt;
    const std::lock_guard lock(ConvertersMutex());
    return Convert(Converter(codePage, false), text);
}

bool IsValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t length = Utf8SequenceLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

namespace {

std::string Displayed(std::string_view text, Controls controls) {
    if (IsValidUtf8(text))
        return WithoutTerminalControls(text, controls);
    std::optional<std::string> converted = ToUtf8(text, CodePage::windows1252);
    return WithoutTerminalControls(
        converted ? *converted : Windows1252ByteByByte(text, UndefinedBytes::replaced), controls);
}

}  // namespace

std::string ForDisplay(std::string_view text) {
    return Displayed(text, Controls::replaced);
}

std::string ForDisplayOnOneLine(std::string_view text) {
    return Displayed(text, Controls::caret);
}

std::string TextAsUtf8(std::string_view text, CodePage codePage) {
    if (IsValidUtf8(text))
        return std::string(text);
    if (std::optional<std::string> converted = ToUtf8(text, codePage))
        return *converted;
    if (codePage != CodePage::windows1252) {
        if (std::optional<std::string> converted = ToUtf8(text, CodePage::windows1252))
            return *converted;
    }
    return Windows1252ByteByByte(text, UndefinedBytes::kept);
}

}  // namespace platform
