/*
 * Builds both lookup tables at compile time from small constexpr functions, one call per byte
 * value, and compares texts through them. The macros expand a function into 256 initialisers, so a
 * table's contents change only by changing its function. The whole-text comparison rests on the
 * prefix comparison, which folds both sides through the upper-case table.
 */
#include "core/char_tables.h"

namespace core {
namespace {

constexpr bool IsAsciiLower(int c) {
    return c >= 'a' && c <= 'z';
}
constexpr bool IsAsciiUpper(int c) {
    return c >= 'A' && c <= 'Z';
}
constexpr bool IsAsciiDigit(int c) {
    return c >= '0' && c <= '9';
}

constexpr uint8_t UpperOf(int c) {
    return static_cast<uint8_t>(IsAsciiLower(c) ? c - 'a' + 'A' : c);
}

// The bits add up: a letter gives 1 + 2 = 3 and a digit 1 + 8 = 9. Bytes from 128 up give 0, so an
// accented letter in a code page is not alphanumeric here.
constexpr uint16_t ClassBitsOf(int c) {
    if (IsAsciiLower(c) || IsAsciiUpper(c))
        return CharClass::kAlphanumeric | CharClass::kLetter;
    if (IsAsciiDigit(c))
        return CharClass::kAlphanumeric | CharClass::kDigit;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
        return CharClass::kWhiteSpace;
    return 0;
}

}  // namespace

// The tables are spelled out sixteen entries to a row so that they are
// constant-initialised: no code runs to build them, whatever the order of
// static initialisation.
#define PRIMPORT_ROW(f, r)                                                                    \
    f(r + 0), f(r + 1), f(r + 2), f(r + 3), f(r + 4), f(r + 5), f(r + 6), f(r + 7), f(r + 8), \
        f(r + 9), f(r + 10), f(r + 11), f(r + 12), f(r + 13), f(r + 14), f(r + 15)
#define PRIMPORT_TABLE(f)                                                                       \
    PRIMPORT_ROW(f, 0), PRIMPORT_ROW(f, 16), PRIMPORT_ROW(f, 32), PRIMPORT_ROW(f, 48),          \
        PRIMPORT_ROW(f, 64), PRIMPORT_ROW(f, 80), PRIMPORT_ROW(f, 96), PRIMPORT_ROW(f, 112),    \
        PRIMPORT_ROW(f, 128), PRIMPORT_ROW(f, 144), PRIMPORT_ROW(f, 160), PRIMPORT_ROW(f, 176), \
        PRIMPORT_ROW(f, 192), PRIMPORT_ROW(f, 208), PRIMPORT_ROW(f, 224), PRIMPORT_ROW(f, 240)

// Rows start at multiples of 16, so entry i holds f(i), which lets a byte index the table
// directly.
constinit const uint8_t CharTables::upper_[256] = {PRIMPORT_TABLE(UpperOf)};
constinit const uint16_t CharTables::classes_[256] = {PRIMPORT_TABLE(ClassBitsOf)};

#undef PRIMPORT_TABLE
#undef PRIMPORT_ROW

bool CharTables::StartsWithIgnoringCase(const char* text, size_t available, std::string_view word) {
    // This check keeps text[i] within bounds below. An empty word matches any text, even an empty
    // one.
    if (available < word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (!EqualIgnoringCase(text[i], word[i]))
            return false;
    }
    return true;
}

bool CharTables::EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && StartsWithIgnoringCase(a.data(), a.size(), b);
}

}  // namespace core
