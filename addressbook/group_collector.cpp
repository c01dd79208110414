#include "addressbook/group_collector.h"

#include <set>

#include "addressbook/entry_store.h"
#include "addressbook/ldif_writer.h"
#include "addressbook/modern_entries.h"
#include "addressbook/nickname_converter.h"
#include "core/char_tables.h"
#include "core/resources.h"
#include "core/text_file_writer.h"

namespace addressbook {

namespace {

std::string_view TrimWhiteSpace(std::string_view text) {
    while (!text.empty() && core::CharTables::IsWhiteSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && core::CharTables::IsWhiteSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Calls visit with each non-empty piece of a member text between commas
// (quotes do not protect commas here), trimmed; stops when visit fails.
template <typename Visit>
bool ForEachMember(std::string_view members, Visit&& visit) {
    size_t start = 0;
    while (start <= members.size()) {
        size_t comma = members.find(',', start);
        if (comma == std::string_view::npos) {
            comma = members.size();
        }
        const std::string_view member = TrimWhiteSpace(members.substr(start, comma - start));
        if (!member.empty() && !visit(member)) {
            return false;
        }
        start = comma + 1;
    }
    return true;
}

// A member as the group writer sees it: its parsed parts, the name to show
// for its own mail, and the mail it stands for (its own, or its nickname's).
struct Member {
    AddressParts parts;
    std::string_view shownName;
    std::string_view mail;
};

// The part of a mail before its first "@", or the whole mail when "@" is
// its first byte or missing.
std::string_view NameFromMail(std::string_view mail) {
    const size_t at = mail.find('@');
    if (at == std::string_view::npos || at == 0) {
        return mail;
    }
    return mail.substr(0, at);
}

Member ResolveMember(std::string_view text, const GroupCollector& collector) {
    Member member;
    member.parts = ParseAddress(text, AddressParts{});
    member.shownName =
        member.parts.name.empty() ? NameFromMail(member.parts.mail) : member.parts.name;
    member.mail = member.parts.mail;
    if (member.mail.empty() && !member.parts.name.empty()) {
        if (const std::string* mail = collector.FindMail(member.parts.name)) {
            member.mail = *mail;
        }
    }
    return member;
}

// Pass 1: a person record for each member mail that has no DN yet.
bool WriteMemberPeople(core::TextFileWriter& writer, GroupCollector& collector,
                       std::string_view members) {
    return ForEachMember(members, [&](std::string_view text) {
        const Member member = ResolveMember(text, collector);
        const std::string_view mail = member.parts.mail;
        if (mail.empty() || collector.FindDn(mail) != nullptr) {
            return true;
        }
        AddressParts person = member.parts;
        person.name = member.shownName;
        if (!WriteLineEnd(writer) || !WritePersonLines(writer, person)) {
            return false;
        }
        collector.CountRecord();
        collector.RecordDn(person.name, mail);
        return true;
    });
}

bool WriteGroupHeader(core::TextFileWriter& writer, std::string_view nickname) {
    const core::ProgramTexts& texts = core::Texts();
    const std::string dnNickname = EscapeDnValue(nickname);
    return WriteLineEnd(writer) && WriteLdifAttribute(writer, texts.dnPrefix, {dnNickname}) &&
           WriteLdifAttribute(writer, texts.commonName, {nickname}) &&
           WriteLdifText(writer, texts.groupClasses);
}

// Pass 2: the header at the first member, then a member line for each
// member whose mail has a DN, once: two nicknames of one address name the
// same entry, and a directory server refuses a group that lists it twice.
bool WriteGroupRecord(core::TextFileWriter& writer, GroupCollector& collector,
                      std::string_view nickname, std::string_view members) {
    bool headerWritten = false;
    std::set<const std::string*> listed;
    return ForEachMember(members, [&](std::string_view text) {
        if (!headerWritten && !WriteGroupHeader(writer, nickname)) {
            return false;
        }
        if (!headerWritten)
            collector.CountRecord();
        headerWritten = true;
        const Member member = ResolveMember(text, collector);
        if (member.mail.empty()) {
            return true;
        }
        const std::string* dn = collector.FindDn(member.mail);
        if (dn == nullptr || !listed.insert(dn).second) {
            return true;
        }
        return WriteLdifAttribute(writer, core::Texts().memberPrefix, {*dn});
    });
}

// The modern form of both passes: the people go to the store, and the group
// too when a member resolved.
void AddModernGroup(GroupCollector& collector, std::string_view nickname,
                    std::string_view members) {
    EntryStore& store = *collector.Store();
    ForEachMember(members, [&](std::string_view text) {
        const Member member = ResolveMember(text, collector);
        const std::string_view mail = member.parts.mail;
        if (mail.empty() || collector.FindDn(mail) != nullptr)
            return true;
        AddressParts person = member.parts;
        person.name = member.shownName;
        if (store.Add(ModernPerson(person, nullptr)))
            collector.CountRecord();
        collector.RecordDn(person.name, mail);
        return true;
    });
    bool anyMember = false;
    std::vector<std::string> memberDns;
    std::set<const std::string*> listed;
    ForEachMember(members, [&](std::string_view text) {
        anyMember = true;
        const Member member = ResolveMember(text, collector);
        const std::string* dn = member.mail.empty() ? nullptr : collector.FindDn(member.mail);
        if (dn != nullptr && listed.insert(dn).second)
            memberDns.push_back(*dn);
        return true;
    });
    if (!anyMember)
        return;
    if (memberDns.empty()) {
        collector.CountGroupWithoutMembers();
        return;
    }
    if (store.Add(ModernGroup(nickname, memberDns)))
        collector.CountRecord();
}

void Record(std::map<std::string, std::string, std::less<>>& map, std::string_view key,
            std::string value) {
    if (key.empty() || value.empty()) {
        return;
    }
    map.insert_or_assign(std::string(key), std::move(value));
}

const std::string* Find(const std::map<std::string, std::string, std::less<>>& map,
                        std::string_view key) {
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

}  // namespace

void GroupCollector::Clear() {
    recordsWritten = 0;
    groupsWithoutMembers = 0;
    mailToDn.clear();
    nicknameToMail.clear();
    groups.clear();
}

void GroupCollector::RecordDn(std::string_view name, std::string_view mail) {
    if (name.empty()) {
        return;
    }
    if (store != nullptr) {
        // A member names the entry it joined as that entry is written.
        Record(mailToDn, mail, store->HeldDn(ModernPersonDn(name, mail)).substr(kRdnPrefix.size()));
        return;
    }
    std::string dn = EscapeDnValue(name);
    dn += core::Texts().mailInDn;
    dn += EscapeDnValue(mail);
    Record(mailToDn, mail, std::move(dn));
}

void GroupCollector::RecordNickname(std::string_view nickname, std::string_view mail) {
    Record(nicknameToMail, nickname, std::string(mail));
}

void GroupCollector::AddGroup(std::string_view nickname, std::string_view members) {
    groups.emplace_back(nickname);
    groups.emplace_back(members);
}

const std::string* GroupCollector::FindDn(std::string_view mail) const {
    return Find(mailToDn, mail);
}

const std::string* GroupCollector::FindMail(std::string_view nickname) const {
    return Find(nicknameToMail, nickname);
}

bool WriteGroups(core::TextFileWriter& writer, GroupCollector& collector) {
    for (size_t i = 0; i < collector.GroupCount(); ++i) {
        const std::string_view nickname = collector.GroupNickname(i);
        const std::string_view members = collector.GroupMembers(i);
        if (nickname.empty() || members.empty()) {
            continue;
        }
        if (collector.Store() != nullptr) {
            AddModernGroup(collector, nickname, members);
            continue;
        }
        if (!WriteMemberPeople(writer, collector, members) ||
            !WriteGroupRecord(writer, collector, nickname, members)) {
            return false;
        }
    }
    return true;
}

}  // namespace addressbook
