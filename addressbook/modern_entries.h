// The entries of the modern address-book form, for today's directories:
// people as inetOrgPerson (RFC 2798) with the fields of a later Eudora's
// note as their standard attributes, groups as groupOfNames, and DNs of one
// RDN ("cn=Ann Lee+mail=ann@example.com"), so that a directory can place
// every entry below one suffix.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "addressbook/ldap_entry.h"
#include "addressbook/nickname_converter.h"
#include "addressbook/note_fields.h"

namespace addressbook {

// Begins every DN.
inline constexpr std::string_view kRdnPrefix = "cn=";
// Joins the name and the mail of a person's DN ("+mail=").
inline constexpr std::string_view kModernMailInDn = "+mail=";
// The suite's own attribute and class, which its LDAP schema defines.
inline constexpr std::string_view kNicknameAttribute = "xzephyranickname";
inline constexpr std::string_view kAddressBookClass = "xzephyraAbPerson";

// The lines of a postal address as one value: "$" between lines, and "$" and
// "\" inside a line as "\24" and "\5C" (RFC 4517).
std::string PostalAddress(const std::vector<const std::vector<std::string>*>& lines);

// A person's DN: "cn=", the name, "+mail=" and the mail, each escaped.
std::string ModernPersonDn(std::string_view name, std::string_view mail);

// A person of parts (UTF-8; name and mail not empty), with the fields of its
// note when it has one. The note's first and last name stand for those taken
// from the name; without either, the surname is the name itself.
LdapEntry ModernPerson(const AddressParts& parts, const NoteFields* note);

// A group entry listing the member DNs (without their "cn=").
LdapEntry ModernGroup(std::string_view nickname, const std::vector<std::string>& memberDns);

}  // namespace addressbook
