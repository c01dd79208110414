#include "addressbook/note_index.h"

#include "core/char_tables.h"
#include "core/resources.h"

namespace addressbook {

namespace {

size_t SkipBlanks(std::string_view text, size_t pos) {
    while (pos < text.size() && core::IsBlankOrTab(text[pos]))
        ++pos;
    return pos;
}

}  // namespace

// The nickname is read as on an alias line: up to its closing quote, or up
// to a blank; a blank must follow it.
void NoteIndex::TakeLine(std::string_view line) {
    const std::string_view keyword = core::Texts().noteKeyword;
    if (line.size() <= keyword.size() ||
        !core::CharTables::StartsWithIgnoringCase(line.data(), line.size(), keyword) ||
        !core::IsBlankOrTab(line[keyword.size()]))
        return;
    size_t pos = SkipBlanks(line, keyword.size());
    if (pos == line.size())
        return;
    std::string_view nickname;
    if (core::IsQuote(line[pos])) {
        const size_t close = line.find(line[pos], pos + 1);
        if (close == std::string_view::npos)
            return;
        nickname = line.substr(pos + 1, close - pos - 1);
        pos = close + 1;
    } else {
        const size_t start = pos;
        while (pos < line.size() && !core::IsBlankOrTab(line[pos]))
            ++pos;
        nickname = line.substr(start, pos - start);
    }
    if (pos == line.size() || !core::IsBlankOrTab(line[pos]))
        return;
    const std::string_view text = line.substr(SkipBlanks(line, pos));
    notes.try_emplace(std::string(nickname), Note{std::string(text)});
}

const std::string* NoteIndex::Find(std::string_view nickname) const {
    const auto found = notes.find(nickname);
    return found == notes.end() ? nullptr : &found->second.text;
}

void NoteIndex::Claim(std::string_view nickname) {
    const auto found = notes.find(nickname);
    if (found != notes.end())
        found->second.claimed = true;
}

uint32_t NoteIndex::Unclaimed() const {
    uint32_t count = 0;
    for (const auto& entry : notes)
        count += entry.second.claimed ? 0 : 1;
    return count;
}

}  // namespace addressbook
