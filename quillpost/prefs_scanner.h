// The line scanner of a profile's "prefs.js", shared by the mail-directory
// lookup and the settings update: it walks the buffered bytes line by line,
// recognises user_pref("key", ...) lines and hands each to the subclass,
// and passes every other byte to PassBytes.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/text_file_reader.h"

namespace quillpost {

class PrefsScanner : public core::TextFileReader {
  public:
    bool ProcessBuffer(bool& done) override;

  protected:
    // What the subclass made of one complete preference line.
    enum class LineOutcome {
        passThrough,  // kept as it is
        replaced,     // written anew: the rest of the line and its breaks are dropped
        finished,     // the scan is over
    };

    // Each file starts with no line pending.
    void ResetPositions() override;

    // A complete user_pref line whose key begins at key; false stops the scan.
    virtual bool OnPreference(uint32_t key, LineOutcome& outcome) = 0;
    // Bytes from..to (never empty) that the scan passes over unchanged; false
    // stops the scan.
    virtual bool PassBytes(uint32_t from, uint32_t to) = 0;

    // The key at cur, ignoring case, ended by a blank or its closing quote.
    bool MatchesKey(uint32_t cur, std::string_view key) const;
    // In OnPreference: whether the line holds more than blanks after the
    // preference's statement, which is then kept when the statement is
    // replaced.
    bool StatementIsFollowed() const { return following != 0; }
    uint32_t SkipWhiteSpace(uint32_t pos) const;

  private:
    // What becomes of the rest of a line that went on past the scanned bytes.
    enum class PendingLine {
        none,
        passThrough,  // passed on unchanged
        drop,         // a replaced line: dropped, then its line breaks
        dropBreaks,   // the line breaks after a replaced line: dropped
    };

    bool ContinuePendingLine(uint32_t& cur);
    bool ScanLine(uint32_t lineStart, uint32_t& cur, LineOutcome& outcome);
    uint32_t FindFollowingStatement(uint32_t key) const;
    bool SkipPunctuation(uint32_t& pos, uint32_t end, char c) const;
    uint32_t SkipStringText(uint32_t pos, uint32_t end, char quote) const;
    uint32_t SkipValue(uint32_t pos, uint32_t end) const;
    bool LineIsComplete(uint32_t cur) const;
    bool RecognisePreference(uint32_t& cur) const;
    uint32_t SkipBlanks(uint32_t pos) const;
    uint32_t SkipLineBreaks(uint32_t pos) const;
    uint32_t FindLineEnd(uint32_t pos) const;
    bool PassThrough(uint32_t from, uint32_t to);

    PendingLine pendingLine = PendingLine::none;
    // Past the ";" of the preference being scanned when more follows it on
    // its line; 0 otherwise.
    uint32_t following = 0;
    bool restOfLine = false;  // the next scan starts after a replaced statement
};

}  // namespace quillpost
