/*
 * Checks the character helpers against ASCII rules worked out in the test for all 256 byte values,
 * then the comparisons on chosen pairs.
 */
#include "core/char_tables.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using core::CharTables;

// Every byte against the plain ASCII rules: no code page, so the high bytes
// (0xE4, 0xC4, ...) neither change case nor count as letters.
TEST(CharTablesTest, EveryByteFollowsTheAsciiRules) {
    for (int value = 0; value < 256; ++value) {
        // Where char is signed, values from 128 up become negative here, so they also test how the
        // helpers handle such a char.
        const char c = static_cast<char>(value);
        SCOPED_TRACE(value);
        const bool lower = value >= 'a' && value <= 'z';
        const bool letter = lower || (value >= 'A' && value <= 'Z');
        const bool digit = value >= '0' && value <= '9';
        const bool space = value == ' ' || value == '\t' || value == '\r' || value == '\n';
        EXPECT_EQ(static_cast<unsigned char>(CharTables::UpperCase(c)), lower ? value - 32 : value);
        EXPECT_EQ(CharTables::IsDigit(c), digit);
        EXPECT_EQ(CharTables::IsAlphanumeric(c), letter || digit);
        EXPECT_EQ(CharTables::IsWhiteSpace(c), space);
        // The class is a sum of bits: a letter gives 1 + 2 = 3, a digit 1 + 8 = 9, a space 4.
        const uint16_t expected =
            (letter || digit ? 1 : 0) | (letter ? 2 : 0) | (space ? 4 : 0) | (digit ? 8 : 0);
        EXPECT_EQ(CharTables::ClassOf(c), expected);
    }
}

TEST(CharTablesTest, ComparisonsIgnoringCase) {
    EXPECT_TRUE(CharTables::EqualIgnoringCase('q', 'Q'));
    EXPECT_FALSE(CharTables::EqualIgnoringCase('\xE4', '\xC4'));
    EXPECT_TRUE(CharTables::StartsWithIgnoringCase("content-type: text", "Content-Type:"));
    EXPECT_FALSE(CharTables::StartsWithIgnoringCase("Content-Typ", "Content-Type"));
    // The given length of 7 cuts the text to "Content", shorter than the prefix.
    EXPECT_FALSE(CharTables::StartsWithIgnoringCase("Content-Type", 7, "Content-Type"));
    EXPECT_TRUE(CharTables::StartsWithIgnoringCase("", ""));
    EXPECT_TRUE(CharTables::EqualsIgnoringCase("Mail.Directory", "MAIL.DIRECTORY"));
    EXPECT_FALSE(CharTables::EqualsIgnoringCase("mail", "mailbox"));
    // These two differ by 32, just as "A" and "a" do, but are not letters.
    EXPECT_FALSE(CharTables::EqualsIgnoringCase("[", "{"));
}

}  // namespace
