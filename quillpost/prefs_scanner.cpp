#include "quillpost/prefs_scanner.h"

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
    const bool fillsWholeBuffer = consumed() == 0 && filled() == capacity;
    return endOfFile() || fillsWholeBuffer || FindLineEnd(cur) < filled();
}

// Scans the line at lineStart (its leading blanks included). A line that is
// replaced is dropped; any other line is passed through by the pending-line
// step.
bool PrefsScanner::ScanLine(uint32_t lineStart, uint32_t& cur, LineOutcome& outcome) {
    uint32_t key = SkipBlanks(lineStart);
    outcome = LineOutcome::passThrough;
    if (RecognisePreference(key) && !OnPreference(key, outcome))
        return false;
    switch (outcome) {
        case LineOutcome::passThrough:
            pendingLine = PendingLine::passThrough;
            cur = lineStart;
            return true;
        case LineOutcome::replaced:
            pendingLine = PendingLine::drop;
            ConsumeTo(key);
            cur = key;
            return true;
        case LineOutcome::finished:
            return true;
    }
    return true;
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
