// A note line of a later Eudora read as its address-book fields: each tag
// ("<title:...>", "<phone2:...>", ...; names in any case, the value up to
// the next ">") gives its field's lines (0x03 breaks a value into lines),
// and the text outside the tags it knows is the description.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"

namespace addressbook {

enum class NoteField {
    name,
    first,
    last,
    title,
    company,
    address,
    city,
    state,
    zip,
    country,
    phone,
    fax,
    mobile,
    web,
    address2,
    city2,
    state2,
    zip2,
    country2,
    phone2,
    fax2,
    mobile2,
    web2,
    otherEmail,
    otherPhone,
    count
};

struct NoteFields {
    // The first name tag's value, blanks cut, in the file's bytes, when a
    // ">" closed it; the name tags are then all spent on it.
    std::string_view name;
    // Every name tag's value (UTF-8) when none gave the name.
    std::vector<std::string> otherNames;
    // The lines of each field in UTF-8, blanks cut from each, empty lines left out.
    std::array<std::vector<std::string>, static_cast<size_t>(NoteField::count)> lines;
    // The text outside the known tags, 0x03 as a blank, in UTF-8.
    std::string description;

    const std::vector<std::string>& Lines(NoteField field) const {
        return lines[static_cast<size_t>(field)];
    }
};

// A tag counts only when more bytes than its own follow it in the note;
// blanks and tabs after a tag belong to it.
NoteFields ReadNoteFields(std::string_view note, platform::CodePage codePage);

}  // namespace addressbook
