/*
 * Entries stay in a vector in arrival order while a map finds duplicates by index, which growth
 * cannot invalidate.
 */
#include "addressbook/entry_store.h"

#include <utility>

#include "addressbook/ldif_writer.h"

namespace addressbook {

void EntryStore::Clear() {
    entries.clear();
    byDn.clear();
    merged = 0;
}

bool EntryStore::Add(LdapEntry entry) {
    // The size taken before push_back is the new entry's index.
    const auto [found, added] = byDn.try_emplace(DnKey(entry.dn), entries.size());
    if (added) {
        entries.push_back(std::move(entry));
        return true;
    }
    entries[found->second].Merge(entry);
    ++merged;
    return false;
}

// The result may be dn itself, so a temporary argument must outlive its use.
const std::string& EntryStore::HeldDn(const std::string& dn) const {
    const auto found = byDn.find(DnKey(dn));
    return found == byDn.end() ? dn : entries[found->second].dn;
}

bool EntryStore::Write(core::TextFileWriter& writer) const {
    for (size_t i = 0; i < entries.size(); ++i) {
        if ((i > 0 && !WriteLineEnd(writer)) || !WriteLdapEntry(writer, entries[i]))
            return false;
    }
    return true;
}

}  // namespace addressbook
