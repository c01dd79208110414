// Recognising the lines that separate the messages of a Berkeley-style
// mailbox ("From sender date"), and writing them in the one fixed form
// Postrider reads. Pure functions over byte ranges: nothing here reads a
// file or keeps a view past the call.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/char_tables.h"

namespace mailbox {

// The counts of one run of line-break bytes (CR and LF), which may arrive in
// pieces. The run stands for as many line breaks as it holds LFs, or, without
// any LF, as many as it holds CRs: CR LF is 1, LF LF and CR CR are 2,
// CR LF CR is 1.
struct LineBreakRun {
    uint64_t crs = 0;
    uint64_t lfs = 0;

    void Add(char c) { c == '\n' ? ++lfs : ++crs; }
    uint64_t Count() const { return lfs != 0 ? lfs : crs; }
};

// The month names as a separator line writes them; month m is kMonthNames[m - 1].
inline constexpr std::array<std::string_view, 12> kMonthNames = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The date of a separator line.
struct SeparatorDate {
    int weekday = 0;    // 0 none, 1 Monday to 7 Sunday
    int month = 0;      // 1 to 12
    int day = 0;        // 1 to 31
    char time[8] = {};  // hh:mm:ss
    int year = 0;       // four digits
};

// What a separator line says. The sender is a view into the line given to
// ParseSeparatorLine, valid as long as those bytes are.
struct SeparatorLine {
    std::string_view sender;    // without the quotes of a quoted sender
    bool quotedSender = false;  // it was written in double quotes or apostrophes
    SeparatorDate date;
};

// The rules a separator line must pass on its own: "From" (case kept), blanks
// or tabs, a sender (a quoted one runs to its closing quote, which must
// exist), text after it, and tokens (separated by blanks, tabs and commas)
// that give a day, a month, a year and a time, with at most one weekday, an
// optional "remote from host" and fewer than three tokens left unrecognised.
// False for any other line, an empty one included.
bool ParseSeparatorLine(std::string_view line, SeparatorLine& separator);

// What the bytes after a separator line show about the line that follows.
enum class LookAhead {
    headerLine,    // exactly one line break, then a line with text: a separator
    noHeaderLine,  // more line breaks, or a line of blanks and tabs only
    endsAtBreak,   // the bytes end at the line or within its line breaks
    endsInBlanks,  // the bytes end among the blanks and tabs of the next line
};

// Looks at following, the bytes just after a separator line (its line break
// first). The two "ends" results mean more bytes could still decide it.
LookAhead LookAheadAfter(std::string_view following);

// How an undecided look-ahead counts when no more bytes can come: a line
// break run cut short is no separator, blanks cut short are.
inline bool FollowedByHeader(LookAhead result) {
    return result == LookAhead::headerLine || result == LookAhead::endsInBlanks;
}
inline bool IsUndecided(LookAhead result) {
    return result == LookAhead::endsAtBreak || result == LookAhead::endsInBlanks;
}

// The normalised separator, without a line break: "From ", the sender (in
// double quotes when it was quoted), then "Www " when the weekday is known,
// "Mmm dd hh:mm:ss yyyy" with the day padded by a blank, as asctime writes it
// (From joe Mon Jan  5 09:03:00 1998).
std::string NormalisedSeparator(const SeparatorLine& separator);

}  // namespace mailbox
