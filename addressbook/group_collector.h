// What the conversion of one output file remembers so that groups can be
// written at its end: each person's DN text by mail, each person alias's mail
// by nickname, and the group aliases with their member texts. Groups may so
// name people that come later in the file, or in later files of a single
// output file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace core {
class TextFileWriter;
}

namespace addressbook {

class EntryStore;

class GroupCollector {
  public:
    // Everything but the store.
    void Clear();
    // With a store, the modern form: a person's DN joins name and mail in
    // one RDN, and WriteGroups hands its entries to the store.
    void SetStore(EntryStore* entryStore) { store = entryStore; }
    EntryStore* Store() const { return store; }

    // Keys compare byte for byte; a later entry replaces an earlier one. An
    // entry whose key or value would be empty is not recorded.
    // mail to DN: mail -> name + ",mail=" + mail, both escaped as in a dn.
    void RecordDn(std::string_view name, std::string_view mail);
    // nickname to mail: nickname -> mail.
    void RecordNickname(std::string_view nickname, std::string_view mail);
    // Appends a group alias and its address text, in order.
    void AddGroup(std::string_view nickname, std::string_view members);

    // The DN text recorded for a mail, or nullptr.
    const std::string* FindDn(std::string_view mail) const;
    // The mail recorded for a person nickname, or nullptr.
    const std::string* FindMail(std::string_view nickname) const;

    size_t GroupCount() const { return groups.size() / 2; }
    // Records WriteGroups wrote since the last Clear: group headers and the
    // person records of members that had none.
    uint32_t RecordsWritten() const { return recordsWritten; }
    void CountRecord() { ++recordsWritten; }
    // Modern groups left out since the last Clear: not one member resolved,
    // and a group must list one.
    uint32_t GroupsWithoutMembers() const { return groupsWithoutMembers; }
    void CountGroupWithoutMembers() { ++groupsWithoutMembers; }
    std::string_view GroupNickname(size_t i) const { return groups[2 * i]; }
    std::string_view GroupMembers(size_t i) const { return groups[2 * i + 1]; }

  private:
    std::map<std::string, std::string, std::less<>> mailToDn;
    std::map<std::string, std::string, std::less<>> nicknameToMail;
    std::vector<std::string> groups;  // pairs: group nickname, group address text
    uint32_t recordsWritten = 0;
    uint32_t groupsWithoutMembers = 0;
    EntryStore* store = nullptr;
};

// Writes the collected groups in order. For each group, a person record
// (preceded by an empty line) for every member mail that has none yet, then
// an empty line, the group header and one member line per member whose mail
// is known; members without one (an unknown nickname, another group) are left
// out, and a group whose member text holds no member at all gets no header.
// Groups with an empty nickname or member text are passed over. In the
// modern form the records go to the collector's store, and a group whose
// members all fail to resolve is left out. False when a write failed.
bool WriteGroups(core::TextFileWriter& writer, GroupCollector& collector);

}  // namespace addressbook
