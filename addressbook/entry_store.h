// The entries of one modern address book, held until its end: an entry whose
// DN a directory would take for an earlier one's joins that one (its values
// merged), so that the file loads whole; they are written in the order their
// DNs first came.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "addressbook/ldap_entry.h"

namespace core {
class TextFileWriter;
}

namespace addressbook {

class EntryStore {
  public:
    void Clear();
    // False when the entry joined an earlier one of the same DN.
    bool Add(LdapEntry entry);
    // The DN as the held entry of its DN spells it, or dn itself.
    const std::string& HeldDn(const std::string& dn) const;
    // The entries, an empty line between two. False when a write failed.
    bool Write(core::TextFileWriter& writer) const;
    // Entries that joined an earlier one since the last Clear.
    uint32_t Merged() const { return merged; }

  private:
    std::vector<LdapEntry> entries;
    std::map<std::string, size_t> byDn;  // DnKey to index in entries
    uint32_t merged = 0;
};

}  // namespace addressbook
