#include "quillpost/prefs_scanner.h"

#include <utility>

#include "core/char_tables.h"
#include "core/resources.h"

namespace quillpost {
namespace {

// "user_pref(" and a quote with at least a key byte: shorter rests are no
// preference line.
constexpr uint32_t kShortestPreference = 10;

bool IsKeyEnd(char c) {
    return c == ' ' || c == '\t' || c == '"';
}

}  // namespace

void PrefsScanner::ResetPositions() {
    TextFileReader::ResetPositions();
    pendingLine = PendingLine::none;
    following = 0;
    restOfLine = false;
}

bool PrefsScanner::ProcessBuffer(bool& done) {
    uint32_t cur = consumed();
    while (cur < filled()) {
        if (pendingLine != PendingLine::none) {
            if (!ContinuePendingLine(cur))
                return false;
            continue;
        }
        const uint32_t lineStart = SkipLineBreaks(cur);
        if (!PassThrough(cur, lineStart))
            return false;
        ConsumeTo(lineStart);
        cur = lineStart;
        if (cur == filled())
            return true;
        if (!LineIsComplete(cur))
            return true;
        LineOutcome outcome = LineOutcome::passThrough;
        if (!ScanLine(lineStart, cur, outcome))
            return false;
        if (outcome == LineOutcome::finished) {
            done = true;
            return true;
        }
    }
    return true;
}

// Goes on with a line begun in an earlier pass of the loop or an earlier
// buffer, up to its end or the end of the buffered bytes.
bool PrefsScanner::ContinuePendingLine(uint32_t& cur) {
    switch (pendingLine) {
        case PendingLine::none:
            return true;
        case PendingLine::passThrough: {
            const uint32_t end = FindLineEnd(cur);
            if (!PassThrough(cur, end))
                return false;
            ConsumeTo(end);
            cur = end;
            if (end < filled())
                pendingLine = PendingLine::none;
            return true;
        }
        case PendingLine::drop: {
            const uint32_t end = FindLineEnd(cur);
            ConsumeTo(end);
            cur = end;
            if (end < filled())
                pendingLine = PendingLine::dropBreaks;
            return true;
        }
        case PendingLine::dropBreaks: {
            const uint32_t end = SkipLineBreaks(cur);
            ConsumeTo(end);
            cur = end;
            if (end < filled())
                pendingLine = PendingLine::none;
            return true;
        }
    }
    return true;
}

// A line is scanned once its end is buffered, or at the end of the file, or
// when it fills the whole buffer and can never be completed.
bool PrefsScanner::LineIsComplete(uint32_t cur) const {
    const bool fillsWholeBuffer = consumed() == 0 && filled() == capacity();
    return endOfFile() || fillsWholeBuffer || FindLineEnd(cur) < filled();
}

// Scans the line at lineStart (its leading blanks included). A line that is
// replaced is dropped; any other line is passed through by the pending-line
// step. What follows a replaced statement on its line is scanned as a line
// of its own, so a second statement there is kept (and replaced in its turn
// when it is an imported one).
bool PrefsScanner::ScanLine(uint32_t lineStart, uint32_t& cur, LineOutcome& outcome) {
    const uint32_t blanksEnd = SkipBlanks(lineStart);
    const bool afterStatement = std::exchange(restOfLine, false);
    uint32_t key = blanksEnd;
    outcome = LineOutcome::passThrough;
    following = 0;
    if (RecognisePreference(key)) {
        following = FindFollowingStatement(key);
        if (!OnPreference(key, outcome))
            return false;
    }
    switch (outcome) {
        case LineOutcome::passThrough:
            pendingLine = PendingLine::passThrough;
            cur = lineStart;
            return true;
        case LineOutcome::replaced:
            if (afterStatement && !PassThrough(lineStart, blanksEnd))
                return false;
            if (following != 0) {
                restOfLine = true;
                ConsumeTo(following);
                cur = following;
                return true;
            }
            pendingLine = PendingLine::drop;
            ConsumeTo(key);
            cur = key;
            return true;
        case LineOutcome::finished:
            return true;
    }
    return true;
}

// The statement of the preference whose key begins at key, read as
// JavaScript: the key's string, ",", a string or a bare value, ")" and ";",
// blanks between. Past its ";" when anything but blanks follows on the line
// (or the line goes on beyond the buffered bytes); 0 when nothing does, or
// the statement cannot be followed to its end on this line.
uint32_t PrefsScanner::FindFollowingStatement(uint32_t key) const {
    const uint32_t end = FindLineEnd(key);
    uint32_t pos = SkipStringText(key, end, '"');
    if (!SkipPunctuation(pos, end, ','))
        return 0;
    pos = SkipValue(SkipBlanks(pos), end);
    if (!SkipPunctuation(pos, end, ')') || !SkipPunctuation(pos, end, ';'))
        return 0;
    const bool lineGoesOn = end == filled() && !endOfFile();
    return SkipBlanks(pos) < end || lineGoesOn ? pos : 0;
}

// Blanks, then c: true with pos past it.
bool PrefsScanner::SkipPunctuation(uint32_t& pos, uint32_t end, char c) const {
    pos = SkipBlanks(pos);
    if (pos >= end || buffer()[pos] != c)
        return false;
    ++pos;
    return true;
}

// Past the closing quote of a string whose text begins at pos (a backslash
// escapes the byte after it); end when it does not close before end.
uint32_t PrefsScanner::SkipStringText(uint32_t pos, uint32_t end, char quote) const {
    while (pos < end && buffer()[pos] != quote)
        pos += buffer()[pos] == '\\' ? 2 : 1;
    return pos < end ? pos + 1 : end;
}

// Past a value: a string in double or single quotes, or a bare word or
// number.
uint32_t PrefsScanner::SkipValue(uint32_t pos, uint32_t end) const {
    if (pos < end && (buffer()[pos] == '"' || buffer()[pos] == '\''))
        return SkipStringText(pos + 1, end, buffer()[pos]);
    while (pos < end && !core::IsBlankOrTab(buffer()[pos]) && buffer()[pos] != ')')
        ++pos;
    return pos;
}

// user_pref ( " with any white space between, ignoring case; on success cur
// is at the key.
bool PrefsScanner::RecognisePreference(uint32_t& cur) const {
    if (filled() - cur <= kShortestPreference)
        return false;
    const std::string& userPref = core::Texts().userPref;
    if (!core::CharTables::StartsWithIgnoringCase(buffer() + cur, filled() - cur, userPref)) {
        return false;
    }
    uint32_t pos = SkipWhiteSpace(cur + static_cast<uint32_t>(userPref.size()));
    if (pos == filled() || buffer()[pos] != '(')
        return false;
    pos = SkipWhiteSpace(pos + 1);
    if (pos == filled() || buffer()[pos] != '"')
        return false;
    cur = SkipWhiteSpace(pos + 1);
    return true;
}

bool PrefsScanner::MatchesKey(uint32_t cur, std::string_view key) const {
    const uint32_t length = static_cast<uint32_t>(key.size());
    if (filled() - cur <= length)
        return false;
    if (!core::CharTables::StartsWithIgnoringCase(buffer() + cur, filled() - cur, key))
        return false;
    if (!IsKeyEnd(buffer()[cur + length]))
        return false;
    const uint32_t pos = SkipWhiteSpace(cur + length);
    return pos < filled() && buffer()[pos] == '"';
}

bool PrefsScanner::PassThrough(uint32_t from, uint32_t to) {
    return from == to || PassBytes(from, to);
}

uint32_t PrefsScanner::SkipWhiteSpace(uint32_t pos) const {
    while (pos < filled() && core::CharTables::IsWhiteSpace(buffer()[pos]))
        ++pos;
    return pos;
}

// Blanks only: a line of nothing but blanks keeps its own line break.
uint32_t PrefsScanner::SkipBlanks(uint32_t pos) const {
    while (pos < filled() && core::IsBlankOrTab(buffer()[pos]))
        ++pos;
    return pos;
}

uint32_t PrefsScanner::SkipLineBreaks(uint32_t pos) const {
    while (pos < filled() && core::IsLineBreak(buffer()[pos]))
        ++pos;
    return pos;
}

uint32_t PrefsScanner::FindLineEnd(uint32_t pos) const {
    while (pos < filled() && !core::IsLineBreak(buffer()[pos]))
        ++pos;
    return pos;
}

}  // namespace quillpost
