// One directory entry held whole before it is written: its DN and its
// attribute values in the order they were added. Written by the modern
// address-book form, which merges entries of one DN before writing them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core {
class TextFileWriter;
}

namespace addressbook {

struct LdapEntry {
    std::string dn;  // the value after "dn: "
    // Attribute name and UTF-8 value, in order.
    std::vector<std::pair<std::string, std::string>> values;

    // Adds a value unless it is empty or the attribute holds one a directory
    // takes for the same (see SameValue): a directory refuses an entry that
    // lists a value twice.
    void Add(std::string_view attribute, std::string value);
    // Every value of other, as Add takes them.
    void Merge(const LdapEntry& other);
};

// Whether a directory's equality rule for the attribute takes the two values
// for one: letters in any case (but in a URI) and runs of blanks as one
// blank, and in telephone numbers blanks and hyphens not at all.
bool SameValue(std::string_view attribute, std::string_view a, std::string_view b);

// The entry in a key that two DNs a directory takes for one share.
std::string DnKey(std::string_view dn);

// The "dn:" line and one line per value (as WriteLdifAttribute writes them).
// False when a write failed.
bool WriteLdapEntry(core::TextFileWriter& writer, const LdapEntry& entry);

}  // namespace addressbook
