/*
 * Gathers the values of a directory entry, leaves out those that a directory would count as
 * repeats, and writes the result as LDIF. SameValue and DnKey both compare through Normalized, so
 * values and DN keys share one rule for case and blanks. Add checks each value as it arrives, so
 * WriteLdapEntry can print the list as it stands.
 */
#include "addressbook/ldap_entry.h"

#include <algorithm>

#include "addressbook/ldif_writer.h"
#include "core/char_tables.h"

namespace addressbook {

namespace {

using core::CharTables;

constexpr std::string_view kDnAttribute = "dn";
constexpr std::string_view kUriAttribute = "labeledURI";
constexpr std::string_view kPhoneAttributes[] = {"telephoneNumber", "homePhone", "mobile",
                                                 "facsimileTelephoneNumber"};

bool IsPhoneAttribute(std::string_view attribute) {
    return std::any_of(std::begin(kPhoneAttributes), std::end(kPhoneAttributes),
                       [attribute](std::string_view phone) {
                           return CharTables::EqualsIgnoringCase(attribute, phone);
                       });
}

// The value as the attribute's equality rule sees it.
std::string Normalized(std::string_view value, bool keepCase, bool phone) {
    std::string out;
    bool blankPending = false;
    for (const char c : value) {
        if (CharTables::IsWhiteSpace(c) || (phone && c == '-')) {
            // A blank is only noted here and written before the next kept character, so outer
            // blanks vanish and a run shrinks to one: "  Ann   Lee " gives "ANN LEE". In a phone
            // number none is noted, so "555-01 00" gives "5550100".
            blankPending = !phone && !out.empty();
            continue;
        }
        if (blankPending)
            out += ' ';
        blankPending = false;
        out += keepCase ? c : CharTables::UpperCase(c);
    }
    return out;
}

}  // namespace

bool SameValue(std::string_view attribute, std::string_view a, std::string_view b) {
    const bool keepCase = CharTables::EqualsIgnoringCase(attribute, kUriAttribute);
    const bool phone = IsPhoneAttribute(attribute);
    return Normalized(a, keepCase, phone) == Normalized(b, keepCase, phone);
}

std::string DnKey(std::string_view dn) {
    return Normalized(dn, false, false);
}

void LdapEntry::Add(std::string_view attribute, std::string value) {
    if (value.empty())
        return;
    // The first spelling stays: with telephoneNumber "555-0100" held, "555 0100" is dropped, but
    // homePhone may still take it.
    for (const auto& [name, held] : values) {
        if (CharTables::EqualsIgnoringCase(name, attribute) && SameValue(attribute, held, value))
            return;
    }
    values.emplace_back(std::string(attribute), std::move(value));
}

// Keeps this entry's dn and puts the new values behind its own.
void LdapEntry::Merge(const LdapEntry& other) {
    for (const auto& [name, value] : other.values)
        Add(name, value);
}

bool WriteLdapEntry(core::TextFileWriter& writer, const LdapEntry& entry) {
    const auto line = [&writer](std::string_view attribute, std::string_view value) {
        // WriteLdifAttribute splits the prefix at the colon to get the bare name for a base64
        // line.
        const std::string prefix = std::string(attribute) + ": ";
        return WriteLdifAttribute(writer, prefix, {value});
    };
    if (!line(kDnAttribute, entry.dn))
        return false;
    for (const auto& [name, value] : entry.values) {
        if (!line(name, value))
            return false;
    }
    return true;
}

}  // namespace addressbook
