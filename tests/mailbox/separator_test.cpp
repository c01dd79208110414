#include "mailbox/separator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using mailbox::LineBreakRun;
using mailbox::LookAhead;
using mailbox::SeparatorLine;

struct SeparatorCase {
    const char* name;
    std::string line;
    std::string normalised;  // empty: not a separator line
};

TEST(SeparatorTest, ParsesAndNormalisesSeparatorLines) {
    const std::vector<SeparatorCase> cases = {
        {"classic form", "From joe Mon Jan 05 09:03:00 1998", "From joe Mon Jan  5 09:03:00 1998"},
        {"day before month, short time", "From joe 5 Jan 1998 09:03",
         "From joe Jan  5 09:03:00 1998"},
        {"hour needs two digits", "From joe Jan 5 1998 9:03", ""},
        {"two-digit year 97", "From joe Tue Jan 5 09:03:00 97",
         "From joe Tue Jan  5 09:03:00 1997"},
        {"two-digit year 05", "From joe Tue Jan 5 09:03:00 05",
         "From joe Tue Jan  5 09:03:00 2005"},
        {"two-digit year 64 and 65", "From a Jan 5 09:03 64", "From a Jan  5 09:03:00 2064"},
        {"two-digit year 65", "From a Jan 5 09:03 65", "From a Jan  5 09:03:00 1965"},
        {"two digits before the day are the day", "From a 05 Jan 09:03 1998",
         "From a Jan  5 09:03:00 1998"},
        {"quoted sender keeps its blank", "From \"Joe Smith\" Mon Jan 5 09:03:00 1998",
         "From \"Joe Smith\" Mon Jan  5 09:03:00 1998"},
        {"apostrophes become double quotes", "From 'Joe Smith' Mon Jan 5 09:03:00 1998",
         "From \"Joe Smith\" Mon Jan  5 09:03:00 1998"},
        {"unclosed quote", "From \"Joe Smith Mon Jan 5 09:03:00 1998", ""},
        {"remote from host", "From joe Mon Jan 05 09:03:00 1998 remote from hostx",
         "From joe Mon Jan  5 09:03:00 1998"},
        {"from without remote", "From joe Mon Jan 05 09:03:00 1998 from hostx", ""},
        {"remote twice", "From joe Jan 05 09:03:00 1998 remote remote from x", ""},
        {"remote after from", "From joe Jan 05 09:03:00 1998 remote from remote", ""},
        {"case of names ignored", "From joe mON jAN 5 09:03:00 1998",
         "From joe Mon Jan  5 09:03:00 1998"},
        {"commas and tabs separate", "From joe\tSun,\t7 Dec 2003 10:11:12",
         "From joe Sun Dec  7 10:11:12 2003"},
        {"Eudora's own sender", "From ???@??? Mon Dec 13 18:45:29 2010",
         "From ???@??? Mon Dec 13 18:45:29 2010"},
        {"two unrecognised tokens pass", "From joe Jan 5 09:03 1998 xx yy",
         "From joe Jan  5 09:03:00 1998"},
        {"three unrecognised tokens fail", "From joe Jan 5 09:03 1998 xx yy zz", ""},
        {"second weekday", "From joe Mon Tue Jan 5 09:03 1998", ""},
        {"second month", "From joe Jan Feb 5 09:03 1998", ""},
        {"second day", "From joe Jan 5 6 09:03 1998", ""},
        {"second year", "From joe Jan 5 09:03 1998 1999", ""},
        {"second time", "From joe Jan 5 09:03 09:04 1998", ""},
        {"no year", "From joe Jan 5 09:03", ""},
        {"year 1900 is not a year", "From joe Jan 5 09:03 1900", ""},
        {"day 32 is not a day", "From joe Jan 32 09:03 1998", ""},
        {"lower-case from", "from joe Mon Jan 05 09:03:00 1998", ""},
        {"From without blank", "Fromjoe Mon Jan 05 09:03:00 1998", ""},
        {"nothing after the sender", "From joe", ""},
        {"nothing at all", "From ", ""},
        {"empty line", "", ""},
    };
    for (const SeparatorCase& c : cases) {
        SCOPED_TRACE(c.name);
        SeparatorLine separator;
        const bool parsed = mailbox::ParseSeparatorLine(c.line, separator);
        EXPECT_EQ(parsed, !c.normalised.empty());
        if (parsed) {
            EXPECT_EQ(mailbox::NormalisedSeparator(separator), c.normalised);
        }
    }
}

struct LookAheadCase {
    const char* name;
    std::string following;
    LookAhead expected;
};

TEST(SeparatorTest, LooksAtTheLineAfterTheSeparator) {
    // Each text begins right after the separator, with its line break. One break and then text
    // means a header line; two breaks, or a line of blanks, mean none. endsAtBreak and
    // endsInBlanks say that the bytes ran out before this could be decided, and FollowedByHeader
    // settles them when nothing more can come.
    const std::vector<LookAheadCase> cases = {
        {"header line", "\r\nReturn-Path: x", LookAhead::headerLine},
        {"header after LF", "\nX", LookAhead::headerLine},
        {"stray CR counts once", "\r\n\rX", LookAhead::headerLine},
        {"indented text", "\r\n  X", LookAhead::headerLine},
        {"empty line", "\r\n\r\nX", LookAhead::noHeaderLine},
        {"two CRs", "\r\rX", LookAhead::noHeaderLine},
        {"blank line", "\r\n \t\r\nX", LookAhead::noHeaderLine},
        {"nothing", "", LookAhead::endsAtBreak},
        {"only the break", "\r\n", LookAhead::endsAtBreak},
        {"blanks at the end", "\r\n  ", LookAhead::endsInBlanks},
    };
    for (const LookAheadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mailbox::LookAheadAfter(c.following), c.expected);
    }
    // When no more bytes can come, blanks cut short still make a separator,
    // a line break cut short does not.
    EXPECT_TRUE(mailbox::FollowedByHeader(LookAhead::endsInBlanks));
    EXPECT_FALSE(mailbox::FollowedByHeader(LookAhead::endsAtBreak));
}

TEST(SeparatorTest, CountsLineBreakRuns) {
    // The expected counts fit one rule: LFs are counted when there is at least one, CRs otherwise.
    // So "\r\n\r" has one LF and gives 1 in spite of its two CRs, while "\r\r" gives 2.
    const std::vector<std::pair<std::string, uint64_t>> cases = {
        {"\r\n", 1}, {"\n\n", 2}, {"\r\r", 2}, {"\r\n\r\n", 2}, {"\r\n\r", 1}, {"\n\r", 1}, {"", 0},
    };
    for (const auto& [run, count] : cases) {
        LineBreakRun counted;
        for (char c : run)
            counted.Add(c);
        EXPECT_EQ(counted.Count(), count) << testing::PrintToString(run);
    }
}

}  // namespace
