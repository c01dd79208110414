#include "addressbook/note_fields.h"

#include "core/char_tables.h"

namespace addressbook {

namespace {

constexpr char kNoteLineBreak = 0x03;

struct TagName {
    std::string_view tag;
    NoteField field;
};

// Eudora's own names of its address-book fields.
constexpr TagName kTags[] = {
    {"<name:", NoteField::name},
    {"<first:", NoteField::first},
    {"<last:", NoteField::last},
    {"<title:", NoteField::title},
    {"<company:", NoteField::company},
    {"<address:", NoteField::address},
    {"<city:", NoteField::city},
    {"<state:", NoteField::state},
    {"<zip:", NoteField::zip},
    {"<country:", NoteField::country},
    {"<phone:", NoteField::phone},
    {"<fax:", NoteField::fax},
    {"<mobile:", NoteField::mobile},
    {"<web:", NoteField::web},
    {"<address2:", NoteField::address2},
    {"<city2:", NoteField::city2},
    {"<state2:", NoteField::state2},
    {"<zip2:", NoteField::zip2},
    {"<country2:", NoteField::country2},
    {"<phone2:", NoteField::phone2},
    {"<fax2:", NoteField::fax2},
    {"<mobile2:", NoteField::mobile2},
    {"<web2:", NoteField::web2},
    {"<otheremail:", NoteField::otherEmail},
    {"<otherphone:", NoteField::otherPhone},
};

const TagName* TagAt(std::string_view note, size_t pos) {
    const std::string_view rest = note.substr(pos);
    for (const TagName& name : kTags) {
        if (rest.size() > name.tag.size() &&
            core::CharTables::StartsWithIgnoringCase(rest, name.tag))
            return &name;
    }
    return nullptr;
}

// The line breaks are never the second byte of a code page 932 character,
// so each line converts on its own.
void AddLines(std::vector<std::string>& lines, std::string_view value,
              platform::CodePage codePage) {
    size_t start = 0;
    for (;;) {
        const size_t end = value.find(kNoteLineBreak, start);
        const std::string_view line = core::TrimBlanks(
            value.substr(start, end == std::string_view::npos ? end : end - start));
        if (!line.empty())
            lines.push_back(platform::TextAsUtf8(line, codePage));
        if (end == std::string_view::npos)
            return;
        start = end + 1;
    }
}

void AppendOnOneLine(std::string& description, std::string_view text, platform::CodePage codePage) {
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(kNoteLineBreak, start);
        description += platform::TextAsUtf8(
            text.substr(start, end == std::string_view::npos ? end : end - start), codePage);
        if (end == std::string_view::npos)
            return;
        description += ' ';
        start = end + 1;
    }
}

}  // namespace

NoteFields ReadNoteFields(std::string_view note, platform::CodePage codePage) {
    NoteFields fields;
    std::vector<std::string_view> names;
    bool nameClosed = false;
    size_t runStart = 0;
    size_t pos = 0;
    while (pos < note.size()) {
        const TagName* tag = note[pos] == '<' ? TagAt(note, pos) : nullptr;
        if (tag == nullptr) {
            ++pos;
            continue;
        }
        AppendOnOneLine(fields.description, note.substr(runStart, pos - runStart), codePage);
        const size_t valueStart = pos + tag->tag.size();
        const size_t close = note.find('>', valueStart);
        const size_t valueEnd = close == std::string_view::npos ? note.size() : close;
        const std::string_view value = note.substr(valueStart, valueEnd - valueStart);
        if (tag->field == NoteField::name) {
            nameClosed = nameClosed || (names.empty() && close != std::string_view::npos);
            names.push_back(value);
        } else {
            AddLines(fields.lines[static_cast<size_t>(tag->field)], value, codePage);
        }
        pos = close == std::string_view::npos ? valueEnd : valueEnd + 1;
        while (pos < note.size() && core::IsBlankOrTab(note[pos]))
            ++pos;
        runStart = pos;
    }
    AppendOnOneLine(fields.description, note.substr(runStart), codePage);
    if (nameClosed && !core::TrimBlanks(names.front()).empty()) {
        fields.name = core::TrimBlanks(names.front());
        return fields;
    }
    for (const std::string_view name : names)
        AppendOnOneLine(fields.otherNames.emplace_back(), name, codePage);
    return fields;
}

}  // namespace addressbook
