// The note lines of one nickname file, by nickname: a note may stand anywhere
// in its file, not only after its own alias line, so the converter collects
// them in a first pass and looks each alias's note up when it writes it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace addressbook {

class NoteIndex {
  public:
    void Clear() { notes.clear(); }
    // Takes one line of the file (without its line break); a note line
    // ("note", a blank, the nickname, quoted or not, a blank and the text)
    // is kept under its nickname, the first one when a nickname has several.
    void TakeLine(std::string_view line);
    // The note text of nickname, in the file's bytes, or nullptr.
    const std::string* Find(std::string_view nickname) const;
    // An alias line names nickname: its note, if any, has an alias.
    void Claim(std::string_view nickname);
    // Notes whose nickname no alias line named.
    uint32_t Unclaimed() const;

  private:
    struct Note {
        std::string text;
        bool claimed = false;
    };
    std::map<std::string, Note, std::less<>> notes;
};

}  // namespace addressbook
