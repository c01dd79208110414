/*
 * Checks DOS wildcard matching on long file names, without regard to ASCII case, with a table of
 * pattern and name pairs and one test for runaway backtracking.
 */
#include "platform/dos_wildcard.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct PatternCase {
    const char* pattern;
    const char* name;
    bool matches;
};

// "*.*" and the empty pattern match every name tried here, even one without a dot. For "*ab"
// against "aab" the star first takes nothing, fails at the second a, and must retry with one
// character.
TEST(DosWildcardTest, MatchesLikeWindowsOnLongNames) {
    const PatternCase cases[] = {
        {"*.mbx", "In.MBX", true},
        {"*.mbx", "In.mbx.bak", false},
        {"*.mbx", ".mbx", true},
        {"*.mbx", "mbx", false},
        {"*.*", "noext", true},
        {"*.*", ".hidden", true},
        {"", "anything", true},
        {"*", "a.b.c", true},
        {"IN.MBX", "in.mbx", true},
        {"IN.MBX", "in.mbxx", false},
        {"IN?.TOC", "in2.toc", true},
        {"IN?.TOC", "in.toc", false},
        {"a*b*c", "aXXbYYbZc", true},
        {"a*b*c", "aXXbYYbZ", false},
        {"*ab", "aab", true},
        {"**x", "x", true},
        {"?.txt", "\xC3\xA9.txt", true},  // '?' takes one UTF-8 character
        {"??.txt", "\xC3\xA9.txt", false},
        {"*\xC3\xA9*", "Caf\xC3\xA9.mbx", true},
        {"nick*", "NNDBASE.TXT", false},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " vs " + c.name);
        EXPECT_EQ(MatchesDosPattern(c.pattern, c.name), c.matches);
    }
}

TEST(DosWildcardTest, ManyStarsWithoutAMatchEnd) {
    const std::string name(200, 'a');
    // The name has no b, so a matcher that tried every split among the stars would practically
    // never return.
    EXPECT_FALSE(MatchesDosPattern("*a*a*a*a*a*a*a*a*a*a*b", name));
}

}  // namespace
}  // namespace platform
