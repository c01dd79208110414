/*
 * Builds the text of a nickname file line by line and records beside it which persons and groups a
 * reader must find in it. Generate drives the work: it collects lines in a vector, takes each
 * expected result from the same draws as the line itself, and joins the lines with mixed line ends
 * as its last step. Nickname and NoteText hand back a second value through a reference, the quoted
 * form and the trimmed name tag. The draws come from random_, and serial_ is counted up by
 * nicknames, mails and unknown names alike without ever being reset.
 */
#include "tests/support/nickname_generator.h"

#include <algorithm>

namespace testing_support {
namespace {

const std::vector<std::string> kFirstNames = {"Ann", "Bob", "Carol", "Dave", "Eve", "Kim", "Lee"};
const std::vector<std::string> kLastNames = {"Smith",   "Park",      "Sender", "Manager",
                                             "Finance", "Colleague", "Abbey"};
// The last name is split because a hex escape takes every hex digit that follows: \xA9e in one
// literal would swallow the e.
const std::vector<std::string> kUtf8Names = {"Jos\xC3\xA9", "M\xC3\xBCller", "\xC5\x81ukasz",
                                             "Ren\xC3\xA9"
                                             "e"};
// Single high bytes that are not valid UTF-8, and one name with a 0x01 inside. The split before
// the e has the same reason as above.
const std::vector<std::string> kHighByteNames = {"Jos\xE9", "M\xFCller",
                                                 "G\xF6k\xE7"
                                                 "e",
                                                 "Nul\x01l"};
const std::vector<std::string> kTitles = {"Dr.", "Mr", "ms.", "MRS"};
const std::vector<std::string> kWords = {"met",  "at",  "the",    "fair", "call",  "after",
                                         "noon", "old", "friend", "from", "school"};
const std::vector<std::string> kLocals = {"ann", "bob", "kim", "x.y", "first+tag", "o'neil"};
const std::vector<std::string> kHosts = {"h1", "example.org", "mail.example.net"};

std::string Raised(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// Drops blanks and tabs at both ends and keeps those inside; a text of blanks alone gives an empty
// string. For " Ann\t" first is 1 and the last letter is at 3, so 3 characters are kept.
std::string TrimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string NicknameGenerator::AliasKeyword() {
    // Repeated entries are weights: three of the five forms are the plain lower-case keyword, and
    // two of the four gaps are a single blank.
    static const std::vector<std::string> kForms = {"alias", "alias", "alias", "Alias", "ALIAS"};
    static const std::vector<std::string> kGaps = {" ", " ", "\t", "  "};
    return random_.Pick(kForms) + random_.Pick(kGaps);
}

// A nickname no other alias of the generator has: a word, or a text in
// double quotes (with a blank inside) or apostrophes. quotedForm is how the
// alias line writes it.
std::string NicknameGenerator::Nickname(std::string& quotedForm) {
    // The words hold no digits, so the counter alone makes two nicknames differ, even across files
    // from one generator: "met7" and "met8".
    const std::string base = random_.Pick(kWords) + std::to_string(++serial_);
    const size_t form = random_.Below(10);
    if (form < 6) {
        quotedForm = base;
        return base;
    }
    // Of the ten values, 0 to 5 give a bare word, 6 and 7 a double-quoted text and 8 and 9 an
    // apostrophed word. The returned nickname is without quotes, since that is what the reader
    // must report.
    if (form < 8) {
        const std::string nick = base + " " + random_.Pick(kWords);
        quotedForm = "\"" + nick + "\"";
        return nick;
    }
    quotedForm = "'" + base + "'";
    return base;
}

std::string NicknameGenerator::Name(const NicknameShape& shape, int words) {
    std::string name;
    for (int i = 0; i < words; ++i) {
        if (i > 0)
            name += random_.Chance(85) ? " " : "\t";
        // The first word comes from the first names and the later ones from the last names, unless
        // a special name takes the place of either. The UTF-8 draw goes first, so with both flags
        // set the high-byte names get only what it leaves. binaryBytes is on by default; a caller
        // who wants valid UTF-8 throughout must turn it off.
        const auto& pool = i == 0 ? kFirstNames : kLastNames;
        if (shape.utf8Names && random_.Chance(30))
            name += random_.Pick(kUtf8Names);
        else if (shape.binaryBytes && random_.Chance(20))
            name += random_.Pick(kHighByteNames);
        else
            name += random_.Pick(pool);
    }
    return name;
}

// The counter stands right before the "@", as in "ann7@h1", and no local part ends in a digit, so
// new addresses do not collide.
std::string NicknameGenerator::Mail() {
    return random_.Pick(kLocals) + std::to_string(++serial_) + "@" + random_.Pick(kHosts);
}

// Words, tags (a name tag at most once, its value maybe with blanks around
// it), 0x03 line breaks, a "<" that opens no tag, and bytes of any value.
std::string NicknameGenerator::NoteText(const NicknameShape& shape, std::string& nameTag) {
    // An empty nameTag tells the caller that the note renames nobody, so a value left from an
    // earlier call must go first.
    nameTag.clear();
    std::string note;
    bool named = false;
    const int pieces = random_.Between(0, 6);
    for (int i = 0; i < pieces; ++i) {
        switch (random_.Below(8)) {
            case 0:
                // Adding 100 keeps the number at three digits, so the phone texts run from
                // 555-0100 to 555-0999.
                note += "<phone:555-0" + std::to_string(100 + random_.Below(900)) + ">";
                break;
            case 1:
                note += "<Address:1 Main St\x03Springfield>";
                break;
            case 2:
                note += "<FAX: 555 0199 >";
                break;
            case 3:
                // A second draw of this case adds nothing, so there is no question of which of two
                // name tags counts.
                if (!named) {
                    named = true;
                    const std::string value = (random_.Chance(30) ? " " : "") +
                                              Name(shape, random_.Between(1, 3)) +
                                              (random_.Chance(30) ? "\t" : "");
                    note += (random_.Chance(70) ? "<name:" : "<NAME:") + value + ">";
                    // The note keeps the blanks around the value, while the expected name is
                    // trimmed: " Ann\t" in the tag means the person is called "Ann".
                    nameTag = TrimBlanks(value);
                }
                break;
            case 4:
                note += " a < b \x03 ";
                break;
            case 5:
                if (shape.binaryBytes) {
                    for (int k = 0; k < 6; ++k) {
                        char c = static_cast<char>(random_.Below(256));
                        // A CR or LF would end the note line early and a "<" could open a tag that
                        // nameTag knows nothing of, so these become NUL. The other values stay,
                        // 0x03 among them.
                        note += c == '\r' || c == '\n' || c == '<' ? '\0' : c;
                    }
                }
                break;
            default:
                note += random_.Pick(kWords) + " ";
                break;
        }
    }
    return note;
}

std::string NicknameGenerator::LineEnd() {
    // Three of the eight ends are a plain CR LF. The doubled ones put empty lines between the
    // aliases, and "\r\r\n" has a stray CR before the usual pair.
    static const std::vector<std::string> kEnds = {"\r\n", "\r\n",     "\r\n", "\n",
                                                   "\r",   "\r\n\r\n", "\n\n", "\r\r\n"};
    return random_.Pick(kEnds);
}

// A line that is neither an alias nor a note of the alias before it.
std::string NicknameGenerator::NoiseLine(const NicknameShape& shape) {
    switch (random_.Below(6)) {
        case 0:
            return "# " + random_.Pick(kWords) + " " + random_.Pick(kWords);
        case 1:
            return "aliasX no blank after the keyword";
        case 2:
            // No nickname starts with "nobody", because that is not one of kWords, so this note
            // can never belong to an alias.
            return "note nobody" + std::to_string(++serial_) + " a note for no alias";
        case 3:
            return "NOTE";
        case 4:
            if (shape.binaryBytes) {
                // The leading 0x80 keeps the random bytes from starting with a keyword by chance.
                // CR and LF turn into blanks below so that the noise stays one line.
                std::string line = "\x80";
                for (int k = 0; k < 30; ++k) {
                    const char c = static_cast<char>(random_.Below(256));
                    line += c == '\r' || c == '\n' ? ' ' : c;
                }
                return line;
            }
            return "plain text between the aliases";
        default:
            return "   indented text";
    }
}

GeneratedNicknames NicknameGenerator::Generate(const NicknameShape& shape) {
    GeneratedNicknames file;
    std::vector<std::string> lines;
    std::vector<std::string> personNicknames;
    std::vector<std::string> mails;
    // Adds one alias line with two to five members and lists its nickname as a group. The members
    // refer only to people and groups already made, so a group cannot contain itself, directly or
    // through others.
    auto addGroup = [&]() {
        std::string form;
        const std::string nick = Nickname(form);
        std::vector<std::string> members;
        const int count = random_.Between(2, 5);
        for (int i = 0; i < count; ++i) {
            const size_t kind = random_.Below(6);
            // While there is no person yet, or no group for kind 3, the draw falls through to the
            // last branch and gives an unknown nickname.
            if (kind == 0 && !personNicknames.empty())
                members.push_back(random_.Pick(personNicknames));
            else if (kind == 1)
                members.push_back(Name(shape, 2) + " <" + Mail() + ">");
            else if (kind == 2)
                members.push_back(Mail());
            else if (kind == 3 && !file.groups.empty())
                members.push_back(random_.Pick(file.groups));
            else if (kind == 4)  // quotes do not keep the comma in: two pieces
                members.push_back("\"" + random_.Pick(kLastNames) + ", " +
                                  random_.Pick(kFirstNames) + "\" <" + Mail() + ">");
            else
                members.push_back("nobody" + std::to_string(++serial_));
        }
        std::string text;
        for (size_t i = 0; i < members.size(); ++i)
            text += (i == 0 ? "" : random_.Chance(70) ? ", " : " , ") + members[i];
        lines.push_back(AliasKeyword() + form + " " + text);
        // Listed only after the members are drawn; listed earlier, the group could pick itself.
        file.groups.push_back(nick);
    };

    if (random_.Chance(30))
        lines.push_back("note early" + std::to_string(++serial_) + " a note before any alias");
    // With the default 20 aliases the bounds are 1 and 40, which puts the average near 20. Groups
    // and aliases without a mail count as rounds too; noise lines and the closing groups come on
    // top.
    const int count = random_.Between(1, 2 * shape.aliases);
    for (int i = 0; i < count; ++i) {
        if (random_.Chance(15))
            lines.push_back(NoiseLine(shape));
        // Of the 100 values, 12 give a group, the next 8 an alias with no mail address in it, and
        // the other 80 a person.
        const size_t kind = random_.Below(100);
        if (kind < 12) {
            addGroup();
            continue;
        }
        if (kind < 20) {
            static const std::vector<std::string> kNoise = {"nomail Just A Name", "\"unclosed nick",
                                                            "lonely", "x (no mail here)"};
            // Nothing is recorded for these lines: they hold no "@", so no person is expected, and
            // no group will name them.
            lines.push_back(AliasKeyword() + random_.Pick(kNoise));
            continue;
        }
        std::string form;
        ExpectedPerson person;
        person.nickname = Nickname(form);
        // Now and then an earlier address is used again, so two persons may share a mail. Both are
        // still expected as records of their own.
        person.mail = !mails.empty() && random_.Chance(8) ? random_.Pick(mails) : Mail();
        mails.push_back(person.mail);
        std::string address;
        const size_t shapeOfAddress = random_.Below(7);
        switch (shapeOfAddress) {
            case 0:
                // An address that carries no name leaves the nickname as the person's name, here
                // and in the next case.
                person.name = person.nickname;
                address = person.mail + (random_.Chance(30) ? " ," : "");
                break;
            case 1:
                person.name = person.nickname;
                address = "<" + person.mail + ">";
                break;
            case 2:
                person.name = Name(shape, random_.Between(1, 3));
                address = person.name + " <" + person.mail + ">";
                break;
            case 3:
                // The comma lies within the quotes, so the name must come out whole and without
                // them, for instance "Smith, Ann".
                person.name = random_.Pick(kLastNames) + ", " + random_.Pick(kFirstNames);
                address = "\"" + person.name + "\" <" + person.mail + ">";
                break;
            case 4:
                person.name = Name(shape, 2);
                address = person.mail + " (" + person.name + ")";
                break;
            default:
                // Values 5 and 6 both land here. The title stays part of the expected name.
                person.name = random_.Pick(kTitles) + " " + Name(shape, random_.Between(1, 2));
                address = person.name + " <" + person.mail + ">";
                break;
        }
        lines.push_back(AliasKeyword() + form + (random_.Chance(80) ? " " : " \t ") + address);
        if (random_.Chance(40)) {
            // Noise may stand between an alias and its note; the note must still reach the alias
            // by its nickname.
            for (int k = random_.Between(0, 2); k > 0; --k)
                lines.push_back(NoiseLine(shape));
            std::string nameTag;
            const std::string note = NoteText(shape, nameTag);
            const std::string keyword = random_.Chance(80) ? "note" : Raised("note");
            // form equals the nickname only when the alias line wrote it bare. Quoting it here
            // checks that both spellings lead to the same alias.
            const std::string nickForm =
                form == person.nickname && random_.Chance(20) ? "\"" + form + "\"" : form;
            lines.push_back(keyword + (random_.Chance(80) ? " " : "  ") + nickForm + " " + note);
            // A comment after the mail names the person even then.
            if (!nameTag.empty() && shapeOfAddress != 4)
                person.name = nameTag;
        }
        // The person is recorded only now, since the note may have changed the name.
        personNicknames.push_back(person.nickname);
        file.persons.push_back(person);
    }
    // These last groups can draw on every person of the file.
    for (int k = random_.Between(0, 2); k > 0; --k)
        addGroup();

    for (size_t i = 0; i < lines.size(); ++i) {
        file.text += lines[i];
        // Every line but the last needs an end, or two would run together. The last one sometimes
        // has none, so the text may stop in the middle of a line.
        if (i + 1 < lines.size() || random_.Chance(70))
            file.text += LineEnd();
    }
    return file;
}

}  // namespace testing_support
