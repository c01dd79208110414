// The byte classes the file scanners test: blanks, line breaks and quotes,
// and two 256-entry byte tables, an ASCII upper-case map (no code page: only
// a-z change) and a class table of flag bits. White space here is exactly
// blank, tab, CR and LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace core {

namespace CharClass {
inline constexpr uint16_t kAlphanumeric = 1;  // A-Z, a-z, 0-9
inline constexpr uint16_t kLetter = 2;        // A-Z, a-z
inline constexpr uint16_t kWhiteSpace = 4;    // blank, tab, CR, LF
inline constexpr uint16_t kDigit = 8;         // 0-9
}  // namespace CharClass

class CharTables {
  public:
    static char UpperCase(char c) {
        return static_cast<char>(upper_[static_cast<unsigned char>(c)]);
    }
    static uint16_t ClassOf(char c) { return classes_[static_cast<unsigned char>(c)]; }
    static bool EqualIgnoringCase(char a, char b) { return UpperCase(a) == UpperCase(b); }
    static bool IsWhiteSpace(char c) { return (ClassOf(c) & CharClass::kWhiteSpace) != 0; }
    static bool IsDigit(char c) { return (ClassOf(c) & CharClass::kDigit) != 0; }
    static bool IsAlphanumeric(char c) { return (ClassOf(c) & CharClass::kAlphanumeric) != 0; }

    // True when the first word.size() bytes at text equal word ignoring case;
    // false when fewer than that many bytes are available.
    static bool StartsWithIgnoringCase(const char* text, size_t available, std::string_view word);
    static bool StartsWithIgnoringCase(std::string_view text, std::string_view word) {
        return StartsWithIgnoringCase(text.data(), text.size(), word);
    }
    // Whole texts equal ignoring case.
    static bool EqualsIgnoringCase(std::string_view a, std::string_view b);

  private:
    static const uint8_t upper_[256];
    static const uint16_t classes_[256];
};

// Blank or tab: what separates words on a line.
inline bool IsBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

inline bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

// The text without the blanks and tabs at its ends.
inline std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlankOrTab(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlankOrTab(text.back()))
        text.remove_suffix(1);
    return text;
}

// A double or a single quote.
inline bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

}  // namespace core
