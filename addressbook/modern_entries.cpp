/*
 * Turns a parsed address and its note into a person entry, and a nickname with its member DNs into
 * a group entry. ModernPerson sets the DN, names, classes, mails and nicknames, then AddNoteFields
 * walks two tables that map note fields to attributes. Everything goes through LdapEntry::Add,
 * which drops empty and repeated values, so the code here adds fields without testing them first.
 * The entries own copies of their texts and may outlive the arguments.
 */
#include "addressbook/modern_entries.h"

#include <initializer_list>

#include "addressbook/ldif_writer.h"

namespace addressbook {

namespace {

constexpr std::string_view kPersonClasses[] = {"top", "person", "organizationalPerson",
                                               "inetOrgPerson", kAddressBookClass};
constexpr std::string_view kGroupClasses[] = {"top", "groupOfNames"};
constexpr char kValueLineBreak = '\n';

// The attribute each field's lines go to, one value per line.
struct ListField {
    NoteField field;
    std::string_view attribute;
};
// Several fields may share an attribute; a number found in both phone2 and otherPhone is then
// listed once. Row order is the order of the values in the entry.
constexpr ListField kListFields[] = {
    {NoteField::phone, "homePhone"},
    {NoteField::phone2, "telephoneNumber"},
    {NoteField::otherPhone, "telephoneNumber"},
    {NoteField::fax, "facsimileTelephoneNumber"},
    {NoteField::fax2, "facsimileTelephoneNumber"},
    {NoteField::mobile, "mobile"},
    {NoteField::mobile2, "mobile"},
    {NoteField::web, "labeledURI"},
    {NoteField::web2, "labeledURI"},
};

// The attribute that takes each field's lines as one value, line breaks kept.
struct TextField {
    NoteField field;
    std::string_view attribute;
};
constexpr TextField kTextFields[] = {
    {NoteField::title, "title"}, {NoteField::company, "o"}, {NoteField::address, "street"},
    {NoteField::city, "l"},      {NoteField::state, "st"},  {NoteField::zip, "postalCode"},
};

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) {
        // Tests the text so far, not the line count, so empty lines at the start leave no break:
        // "", "A", "B" gives "A", a line break, "B". Such a value holds a line feed and is
        // therefore written in base64.
        if (!joined.empty())
            joined += kValueLineBreak;
        joined += line;
    }
    return joined;
}

void AddPostalAddress(LdapEntry& entry, std::string_view attribute, const NoteFields& note,
                      std::initializer_list<NoteField> fields) {
    // Holds pointers into the note, which must stay alive until PostalAddress has read them.
    std::vector<const std::vector<std::string>*> lines;
    for (const NoteField field : fields)
        lines.push_back(&note.Lines(field));
    entry.Add(attribute, PostalAddress(lines));
}

void AddNoteFields(LdapEntry& entry, const NoteFields& note) {
    entry.Add("description", note.description);
    for (const TextField& text : kTextFields) {
        // The home address is added as a whole here, and its street, city, state and zip again as
        // single attributes by the loop. The country has no row in the tables, so it appears only
        // in the postal address.
        if (text.field == NoteField::address)
            AddPostalAddress(entry, "homePostalAddress", note,
                             {NoteField::address, NoteField::city, NoteField::state, NoteField::zip,
                              NoteField::country});
        entry.Add(text.attribute, JoinLines(note.Lines(text.field)));
    }
    for (const ListField& list : kListFields) {
        for (const std::string& line : note.Lines(list.field))
            entry.Add(list.attribute, line);
    }
    AddPostalAddress(entry, "postalAddress", note,
                     {NoteField::address2, NoteField::city2, NoteField::state2, NoteField::zip2,
                      NoteField::country2});
}

}  // namespace

std::string PostalAddress(const std::vector<const std::vector<std::string>*>& lines) {
    std::string value;
    for (const std::vector<std::string>* field : lines) {
        for (const std::string& line : *field) {
            if (!value.empty())
                value += '$';
            for (const char c : line) {
                // Escaping keeps a "$" in the text apart from the separator: the lines "Box $5"
                // and "Rome" give "Box \245$Rome".
                if (c == '$')
                    value += "\\24";
                else if (c == '\\')
                    value += "\\5C";
                else
                    value += c;
            }
        }
    }
    return value;
}

std::string ModernPersonDn(std::string_view name, std::string_view mail) {
    // Escaping each part keeps the joining "+" unique: the name "A+B" becomes "A\+B", so a reader
    // still finds one name and one mail.
    return std::string(kRdnPrefix) + EscapeDnValue(name) + std::string(kModernMailInDn) +
           EscapeDnValue(mail);
}

LdapEntry ModernPerson(const AddressParts& parts, const NoteFields* note) {
    LdapEntry entry;
    entry.dn = ModernPersonDn(parts.name, parts.mail);
    entry.Add("cn", std::string(parts.name));
    const NameWords words = SplitNameWords(parts.name);
    const std::string first = note != nullptr ? JoinLines(note->Lines(NoteField::first)) : "";
    const std::string last = note != nullptr ? JoinLines(note->Lines(NoteField::last)) : "";
    // First and last name are chosen separately, so a note with only a last name still takes the
    // given name from the full name.
    entry.Add("givenName", first.empty() ? std::string(words.given) : first);
    // The person class requires sn, hence the last fallback. "Dr. Ann Lee" splits into "Ann" and
    // "Lee", but "Ann" alone has no surname, so sn becomes "Ann".
    entry.Add("sn", !last.empty()            ? last
                    : !words.surname.empty() ? std::string(words.surname)
                                             : std::string(parts.name));
    for (const std::string_view objectClass : kPersonClasses)
        entry.Add("objectclass", std::string(objectClass));
    // The address used in the DN comes first; the same one among the note's other mails is dropped
    // by Add.
    entry.Add("mail", std::string(parts.mail));
    if (note != nullptr) {
        for (const std::string& mail : note->Lines(NoteField::otherEmail))
            entry.Add("mail", mail);
    }
    entry.Add(kNicknameAttribute, std::string(parts.quoted));
    if (note != nullptr) {
        for (const std::string& name : note->otherNames)
            entry.Add(kNicknameAttribute, name);
        AddNoteFields(entry, *note);
    }
    return entry;
}

LdapEntry ModernGroup(std::string_view nickname, const std::vector<std::string>& memberDns) {
    LdapEntry entry;
    entry.dn = std::string(kRdnPrefix) + EscapeDnValue(nickname);
    entry.Add("cn", std::string(nickname));
    for (const std::string_view objectClass : kGroupClasses)
        entry.Add("objectclass", std::string(objectClass));
    for (const std::string& dn : memberDns)
        entry.Add("member", std::string(kRdnPrefix) + dn);
    return entry;
}

}  // namespace addressbook
