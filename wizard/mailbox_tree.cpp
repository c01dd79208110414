/*
 * Translates between catalogue names and indented rows: EntryForMailbox writes a name's depth as
 * leading spaces, and CollectMailboxes reads the depth back to rebuild the full name. Both rely on
 * the same two indent constants. The rows must keep the catalogue's order, with a folder ahead of
 * its contents, because the prefix is built from the folder rows already passed.
 */
#include "wizard/mailbox_tree.h"

#include <algorithm>

#include "core/string_pair_list.h"

namespace wizard {
namespace {

constexpr size_t kFirstIndent = 2;
constexpr size_t kIndentPerLevel = 4;

// Drops the last folder step of a prefix (A\B\ -> A\, A\ -> empty).
void LeaveFolder(std::string& prefix) {
    if (prefix.empty())
        return;
    prefix.pop_back();
    const size_t slash = prefix.rfind('\\');
    prefix.erase(slash == std::string::npos ? 0 : slash + 1);
}

}  // namespace

MailboxEntry EntryForMailbox(std::string_view name, size_t cataloguePosition) {
    MailboxEntry entry;
    entry.folder = name.ends_with('\\');
    std::string_view path = name;
    if (entry.folder)
        path.remove_suffix(1);
    const size_t slash = path.rfind('\\');
    const std::string_view leaf = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t depth = static_cast<size_t>(std::count(name.begin(), name.end(), '\\'));
    if (entry.folder)
        --depth;
    entry.text.assign(kFirstIndent + kIndentPerLevel * depth, ' ');
    entry.text += leaf;
    entry.checked = !entry.folder;
    entry.cataloguePosition = cataloguePosition;
    return entry;
}

void CollectMailboxes(const std::vector<MailboxEntry>& entries,
                      const core::StringPairList& catalogue, core::StringPairList& chosen) {
    chosen.Clear();
    std::string prefix;
    size_t level = 0;
    for (const MailboxEntry& entry : entries) {
        const size_t spaces = entry.text.find_first_not_of(' ');
        const size_t indent = spaces == std::string::npos ? entry.text.size() : spaces;
        // For a blank row the search gives npos; min caps it at the text's length, since substr
        // would throw beyond that.
        const std::string_view text =
            std::string_view(entry.text)
                .substr(std::min(entry.text.size(), entry.text.find_first_not_of(" \t\r\n")));
        // The test keeps the unsigned subtraction from wrapping around on a row indented by less
        // than 2.
        const size_t entryLevel =
            indent < kFirstIndent ? 0 : (indent - kFirstIndent) / kIndentPerLevel;
        while (level > entryLevel) {
            LeaveFolder(prefix);
            --level;
        }
        if (entry.folder) {
            prefix += text;
            prefix += '\\';
            ++level;
            continue;
        }
        if (entry.checked && entry.cataloguePosition < catalogue.Count())
            chosen.Add(prefix + std::string(text), catalogue.ValueAt(entry.cataloguePosition));
    }
}

}  // namespace wizard
