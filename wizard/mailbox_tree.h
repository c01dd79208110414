// The mailboxes page's list as plain data: the indented entry of each
// catalogue name, and the collection of the checked mailboxes, whose names
// are rebuilt from the indentation and whose paths come from the catalogue
// position each entry was listed from.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace core {
class StringPairList;
}

namespace wizard {

struct MailboxEntry {
    std::string text;              // the leaf, indented 2 + 4 spaces per level
    bool folder = false;           // folders are listed disabled and unchecked
    bool checked = false;          // mailboxes start checked
    size_t cataloguePosition = 0;  // index of the name in the catalogue's mailbox list
};

// The entry for a catalogue name (Work\Plans, or Work\Old\ for a folder)
// reported at that position of the catalogue.
MailboxEntry EntryForMailbox(std::string_view name, size_t cataloguePosition);

// Empties chosen, then adds (name, path) for every checked mailbox entry in
// list order. A position past the catalogue's end is left out.
void CollectMailboxes(const std::vector<MailboxEntry>& entries,
                      const core::StringPairList& catalogue, core::StringPairList& chosen);

}  // namespace wizard
