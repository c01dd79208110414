/*
 * Checks conversion between UTF-8 and the Windows code pages 1252 and 932, the test for valid
 * UTF-8, and the two functions that prepare text for display. Each test runs a table of inputs and
 * expected bytes. The strict conversions report failure for input they cannot represent, while the
 * text and display functions give some readable result for whatever bytes the tables hold.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Without a value, expected means that the conversion has to fail as a whole, with no partial
// text. An empty string is different: it is the successful result for empty input.
struct ConversionCase {
    const char* name;
    std::string input;
    CodePage codePage;
    std::optional<std::string> expected;
};

TEST(CodePageTest, ToUtf8) {
    const ConversionCase cases[] = {
        {"1252 letter", "Caf\xE9", CodePage::windows1252, "Caf\xC3\xA9"},
        {"1252 euro sign", "\x80", CodePage::windows1252, "\xE2\x82\xAC"},
        {"1252 undefined byte", "a\x81", CodePage::windows1252, std::nullopt},
        {"932 kanji", "\x93\xFA\x96\x7B", CodePage::shiftJis932, "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"932 half-width katakana", "\xB1", CodePage::shiftJis932, "\xEF\xBD\xB1"},
        {"932 cut after a lead byte", "a\x93", CodePage::shiftJis932, std::nullopt},
        {"empty", "", CodePage::shiftJis932, ""},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToUtf8(c.input, c.codePage), c.expected);
    }
}

TEST(CodePageTest, FromUtf8) {
    const ConversionCase cases[] = {
        {"1252 letter", "Caf\xC3\xA9", CodePage::windows1252, "Caf\xE9"},
        {"932 kanji", "\xE6\x97\xA5\xE6\x9C\xAC", CodePage::shiftJis932, "\x93\xFA\x96\x7B"},
        {"kanji missing from 1252", "\xE6\x97\xA5", CodePage::windows1252, std::nullopt},
        {"not UTF-8", "Caf\xE9", CodePage::windows1252, std::nullopt},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FromUtf8(c.input, c.codePage), c.expected);
    }
}

TEST(CodePageTest, TextAsUtf8) {
    // Some literals are split after a hex escape because such an escape has no length limit in
    // C++: in "\xFCcher" the letter c would be read as a further hex digit.
    const ConversionCase cases[] = {
        {"ASCII", "In Tray", CodePage::windows1252, "In Tray"},
        {"UTF-8 stays",
         "B\xC3\xBC"
         "cher",
         CodePage::windows1252,
         "B\xC3\xBC"
         "cher"},
        {"1252 converted",
         "B\xFC"
         "cher",
         CodePage::windows1252,
         "B\xC3\xBC"
         "cher"},
        {"1252 undefined byte kept", "a\x81", CodePage::windows1252, "a\xC2\x81"},
        {"932 converted", "\x93\xFA\x96\x7B", CodePage::shiftJis932, "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"not 932: read as 1252", "\x81", CodePage::shiftJis932, "\xC2\x81"},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case of this table needs an expected text, as it is dereferenced here. The function
        // falls back where ToUtf8 would fail: a lone byte 81 is half a character in 932 and
        // undefined in 1252, so it becomes U+0081, the bytes C2 81.
        EXPECT_EQ(TextAsUtf8(c.input, c.codePage), *c.expected);
    }
}

TEST(CodePageTest, IsValidUtf8) {
    const std::pair<std::string, bool> cases[] = {
        {"plain", true},
        {"\xE6\x97\xA5", true},
        {"\xF0\x9F\x98\x80", true},   // outside the basic plane
        {"\xC0\xAF", false},          // overlong '/'
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xE6\x97", false},          // cut off
        {"\xE9", false},              // a lone 1252 byte
    };
    for (const auto& [text, valid] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(IsValidUtf8(text), valid);
    }
}

TEST(CodePageTest, ForDisplay) {
    // EF BF BD is U+FFFD, the replacement character. One stands in for a byte without a meaning
    // and for a control character, so ESC no longer starts a terminal sequence, while tab, CR and
    // LF pass unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\EUDORA\\Caf\xC3\xA9.mbx", "C:\\EUDORA\\Caf\xC3\xA9.mbx"},
        {"Caf\xE9", "Caf\xC3\xA9"},
        {"\x81", "\xEF\xBF\xBD"},            // undefined in 1252
        {"a\x1B[2Jb", "a\xEF\xBF\xBD[2Jb"},  // escape sequence
        {"a\xC2\x9B"
         "2Jb",
         "a\xEF\xBF\xBD"
         "2Jb"},  // C1 control sequence introducer
        {"tab\tand\r\nline", "tab\tand\r\nline"},
    };
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ForDisplay(text), shown);
    }
}

// Names and paths in a summary: one item, one line.
TEST(CodePageTest, ForDisplayOnOneLine) {
    // Here tab, CR and LF must not survive either. An ASCII control byte is shown as a caret and
    // the byte with bit 40 hex flipped: 0A becomes ^J and 7F becomes ^?. C1 controls have no such
    // form and become U+FFFD. The NUL case gives its length, since the literal would otherwise end
    // at the NUL.
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\EUDORA\\Caf\xE9", "C:\\EUDORA\\Caf\xC3\xA9"},
        {"Two\nLines\r\tTab", "Two^JLines^M^ITab"},
        {std::string("a\0b\x1B\x7F", 5), "a^@b^[^?"},
        {"a\xC2\x85"
         "b",
         "a\xEF\xBF\xBD"
         "b"},  // C1 next line
    };
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ForDisplayOnOneLine(text), shown);
    }
}

}  // namespace
}  // namespace platform
