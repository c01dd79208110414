/*
 * Takes a line beginning "From " apart into sender and date, judges whether the bytes after it can
 * start a header, and writes a parsed line back in one fixed form. ParseSeparatorLine moves a
 * single position along the line: past the prefix, through ReadSender, then into ReadDate, which
 * cuts the rest into tokens. DateTokens keeps what earlier tokens have given, so the meaning of a
 * token can depend on those before it. LookAheadAfter works on its own, on the bytes behind the
 * line, while NormalisedSeparator takes the result of a successful parse.
 */
#include "mailbox/separator.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "core/char_tables.h"

namespace mailbox {
namespace {

using core::CharTables;

constexpr std::string_view kFrom = "From";
constexpr int kMaxUnrecognised = 3;  // this many unknown tokens: no separator

// The order carries meaning: the index plus one is the weekday number, so "Mon" gives 1 and "Sun"
// 7.
constexpr std::array<std::string_view, 7> kWeekdays = {"Mon", "Tue", "Wed", "Thu",
                                                       "Fri", "Sat", "Sun"};

bool IsTokenSeparator(char c) {
    return core::IsBlankOrTab(c) || c == ',';
}

// 1-based index of token in names, ignoring case; 0 when it is none of them.
template <size_t N>
int IndexOf(const std::array<std::string_view, N>& names, std::string_view token) {
    for (size_t i = 0; i < N; ++i) {
        if (CharTables::EqualsIgnoringCase(token, names[i]))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

// The value of the decimal digits a token begins with (0 without any). Only
// tokens of up to four characters need it, so four digits are enough.
int LeadingValue(std::string_view token) {
    int value = 0;
    for (size_t i = 0; i < token.size() && i < 4 && CharTables::IsDigit(token[i]); ++i) {
        value = value * 10 + (token[i] - '0');
    }
    return value;
}

// hh:mm or hh:mm:ss, digits elsewhere; copied to time as hh:mm:ss.
bool ReadTime(std::string_view token, char (&time)[8]) {
    const bool shortForm = token.size() == 5;
    if (!shortForm && token.size() != 8)
        return false;
    for (size_t i = 0; i < token.size(); ++i) {
        const bool colonPlace = i == 2 || i == 5;
        if (colonPlace ? token[i] != ':' : !CharTables::IsDigit(token[i]))
            return false;
    }
    // Reached only when every character has passed, so a refused token leaves time as it was. Both
    // forms fill all eight characters: "09:03" fills five and ":00" the other three.
    token.copy(time, token.size());
    if (shortForm)
        std::string_view(":00").copy(time + 5, 3);
    return true;
}

// The date tokens of a separator line, taken one at a time.
class DateTokens {
  public:
    enum class Outcome { recognised, unrecognised, invalid };

    // The order of the tests matters, because a two-digit token can be a day or a year. In "Jan 5
    // 98" the 5 becomes the day, and 98, with the day known and no year yet, becomes 1998; in "Jan
    // 5 04" the last token becomes 2004.
    Outcome Take(std::string_view token) {
        const size_t length = token.size();
        const int value = LeadingValue(token);
        if (length == 3 && IndexOf(kWeekdays, token) != 0) {
            return Set(date.weekday, IndexOf(kWeekdays, token));
        }
        if (length == 3 && IndexOf(kMonthNames, token) != 0) {
            return Set(date.month, IndexOf(kMonthNames, token));
        }
        if (length == 6 && CharTables::EqualsIgnoringCase(token, "remote"))
            return TakeRemote();
        if (length == 4 && CharTables::EqualsIgnoringCase(token, "from"))
            return TakeFrom();
        // Three leading digits give at most 999, so a value above 1900 also proves that all four
        // characters are digits.
        if (length == 4 && value > 1900)
            return Set(date.year, value);
        if (IsTwoDigitYear(token))
            return Set(date.year, value < 65 ? 2000 + value : 1900 + value);
        if (length <= 2 && value >= 1 && value <= 31)
            return Set(date.day, value);
        if (ReadTime(token, time))
            return Set(timeSeen, true);
        // Zone names and the host after "remote from" normally end here. "MET" and one host name
        // make two, which ReadDate still accepts.
        return Outcome::unrecognised;
    }

    bool Complete() const { return date.day != 0 && date.month != 0 && date.year != 0 && timeSeen; }

    SeparatorDate Date() const {
        SeparatorDate result = date;
        std::copy(std::begin(time), std::end(time), result.time);
        return result;
    }

  private:
    // Each part may be given once; a second one spoils the line.
    template <typename T>
    static Outcome Set(T& field, T value) {
        // A default value means "not given yet". This works because callers never pass one:
        // weekday, month and day start at 1, years lie above zero, and the time flag is set to
        // true.
        if (field != T{})
            return Outcome::invalid;
        field = value;
        return Outcome::recognised;
    }

    // A two-digit year follows the day, before any year, and ends in a digit.
    bool IsTwoDigitYear(std::string_view token) const {
        return token.size() == 2 && date.day != 0 && date.year == 0 &&
               CharTables::IsDigit(token[1]);
    }

    // "remote from host" of relayed messages: "remote" once, before "from".
    Outcome TakeRemote() {
        if (remoteSeen || fromSeen)
            return Outcome::invalid;
        remoteSeen = true;
        return Outcome::recognised;
    }
    Outcome TakeFrom() {
        if (fromSeen || !remoteSeen)
            return Outcome::invalid;
        fromSeen = true;
        return Outcome::recognised;
    }

    SeparatorDate date;
    // Kept apart from date because ReadTime writes the characters before Set can refuse a second
    // time; Date joins the two.
    char time[8] = {};
    bool timeSeen = false;
    bool remoteSeen = false;
    bool fromSeen = false;
};

// Reads the sender that starts at pos; pos ends just after it.
bool ReadSender(std::string_view line, size_t& pos, SeparatorLine& separator) {
    // The caller must make sure that pos lies within the line.
    const char first = line[pos];
    if (first == '"' || first == '\'') {
        // Blanks inside the quotes belong to the sender, and only the same kind of quote closes
        // it. An immediately closed pair gives an empty sender.
        const size_t close = line.find(first, pos + 1);
        if (close == std::string_view::npos)
            return false;
        separator.sender = line.substr(pos + 1, close - pos - 1);
        separator.quotedSender = true;
        pos = close + 1;
        return true;
    }
    size_t end = pos;
    while (end < line.size() && !core::IsBlankOrTab(line[end]))
        ++end;
    separator.sender = line.substr(pos, end - pos);
    separator.quotedSender = false;
    pos = end;
    return true;
}

bool ReadDate(std::string_view line, size_t pos, SeparatorDate& date) {
    DateTokens tokens;
    int unrecognised = 0;
    while (pos < line.size()) {
        while (pos < line.size() && IsTokenSeparator(line[pos]))
            ++pos;
        // Without this check, separators at the end of the line would yield an empty token, which
        // would count as an unrecognised one.
        if (pos == line.size())
            break;
        const size_t start = pos;
        while (pos < line.size() && !IsTokenSeparator(line[pos]))
            ++pos;
        switch (tokens.Take(line.substr(start, pos - start))) {
            case DateTokens::Outcome::recognised:
                break;
            case DateTokens::Outcome::unrecognised:
                if (++unrecognised == kMaxUnrecognised)
                    return false;
                break;
            case DateTokens::Outcome::invalid:
                return false;
        }
    }
    // Also refuses a line with only blanks after the sender, since no token was taken.
    if (!tokens.Complete())
        return false;
    date = tokens.Date();
    return true;
}

void AppendName(std::string& out, std::string_view name) {
    out += name;
    out += ' ';
}

}  // namespace

bool ParseSeparatorLine(std::string_view line, SeparatorLine& separator) {
    // The length must exceed the prefix, not just equal it, so that the character after "From" can
    // be read below.
    if (line.size() <= kFrom.size() || line.substr(0, kFrom.size()) != kFrom)
        return false;
    if (!core::IsBlankOrTab(line[kFrom.size()]))
        return false;
    size_t pos = kFrom.size();
    while (pos < line.size() && core::IsBlankOrTab(line[pos]))
        ++pos;
    if (pos == line.size())
        return false;
    SeparatorLine found;
    if (!ReadSender(line, pos, found))
        return false;
    if (pos == line.size())
        return false;  // nothing after the sender
    while (pos < line.size() && core::IsBlankOrTab(line[pos]))
        ++pos;
    if (!ReadDate(line, pos, found.date))
        return false;
    // Parsing fills a local copy first, so a refused line leaves the caller's separator untouched.
    separator = found;
    return true;
}

LookAhead LookAheadAfter(std::string_view following) {
    LineBreakRun run;
    size_t pos = 0;
    while (pos < following.size() && core::IsLineBreak(following[pos]))
        run.Add(following[pos++]);
    // Comes before the count, since a run that reaches the end of the bytes may still grow. Empty
    // input and a lone CR LF both end here, and so does CR LF CR LF.
    if (pos == following.size())
        return LookAhead::endsAtBreak;
    // A count of 0 means that text follows without any line break; 2 or more means an empty line
    // comes first. LF LF gives 2.
    if (run.Count() != 1)
        return LookAhead::noHeaderLine;
    while (pos < following.size() && core::IsBlankOrTab(following[pos]))
        ++pos;
    if (pos == following.size())
        return LookAhead::endsInBlanks;
    // Blanks before text still make a header line; blanks up to a line break do not.
    return core::IsLineBreak(following[pos]) ? LookAhead::noHeaderLine : LookAhead::headerLine;
}

std::string NormalisedSeparator(const SeparatorLine& separator) {
    const SeparatorDate& date = separator.date;
    std::string out = "From ";
    if (separator.quotedSender)
        out += '"';
    out += separator.sender;
    if (separator.quotedSender)
        out += '"';
    out += ' ';
    // Weekday 0 means none was given, so the name is left out together with its blank.
    if (date.weekday >= 1 && date.weekday <= 7)
        AppendName(out, kWeekdays[date.weekday - 1]);
    if (date.month >= 1 && date.month <= 12)
        AppendName(out, kMonthNames[date.month - 1]);
    // Padded as asctime pads it: readers that parse the fixed columns lose
    // a message dated the 1st to the 9th otherwise.
    if (date.day < 10)
        out += ' ';
    out += std::to_string(date.day);
    out += ' ';
    // The length is passed because the eight characters have no terminating zero.
    out.append(date.time, sizeof date.time);
    out += ' ';
    out += std::to_string(date.year);
    return out;
}

}  // namespace mailbox
