/*
 * Checks a converted LDIF file by walking two streams in step: the aliases of the nickname files
 * and the entries of the LDIF file. An alias of one address must match the entry at hand, while
 * aliases of several addresses are put aside and matched afterwards, since their entries stand
 * behind the persons. The walk stops at the first difference and reports what was expected and
 * what was found. As entries are read, the LDIF reader also collects their DNs and member values,
 * so members can be checked only after the last entry. In the modern form an alias may also belong
 * to an entry already passed, which is looked up among the entries kept so far.
 */
#include "verify/address_book_proof.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <unordered_set>
#include <utility>

#include "core/char_tables.h"
#include "core/owned_file.h"
#include "eudora/nickname_discovery.h"
#include "platform/code_page.h"

namespace verify {
namespace {

using core::CharTables;

// The name tag must stay first: NoteName and ModernTags take it by index 0.
constexpr std::array<std::string_view, 4> kNoteTags = {"<name:", "<phone:", "<address:", "<fax:"};

// The modern form: each field tag of a later Eudora and the attribute whose
// values must hold its lines (a postal address all of them, unescaped).
struct FieldTag {
    // Holds the opening bracket and the colon, so "<address:" does not also match "<address2:".
    std::string_view tag;
    // Must be in lower case, because Entry::values is keyed by lower-case names.
    std::string_view attribute;
};
constexpr FieldTag kFieldTags[] = {
    {"<first:", "givenname"},
    {"<last:", "sn"},
    {"<title:", "title"},
    {"<company:", "o"},
    {"<address:", "homepostaladdress"},
    {"<city:", "homepostaladdress"},
    {"<state:", "homepostaladdress"},
    {"<zip:", "homepostaladdress"},
    {"<country:", "homepostaladdress"},
    {"<phone:", "homephone"},
    {"<fax:", "facsimiletelephonenumber"},
    {"<mobile:", "mobile"},
    {"<web:", "labeleduri"},
    {"<address2:", "postaladdress"},
    {"<city2:", "postaladdress"},
    {"<state2:", "postaladdress"},
    {"<zip2:", "postaladdress"},
    {"<country2:", "postaladdress"},
    {"<phone2:", "telephonenumber"},
    {"<fax2:", "facsimiletelephonenumber"},
    {"<mobile2:", "mobile"},
    {"<web2:", "labeleduri"},
    {"<otheremail:", "mail"},
    {"<otherphone:", "telephonenumber"},
};

// The name tag is added here and not to kFieldTags: its text has to leave the description, but no
// attribute is searched for it.
std::vector<std::string_view> ModernTags() {
    std::vector<std::string_view> tags = {kNoteTags[0]};
    for (const FieldTag& field : kFieldTags)
        tags.push_back(field.tag);
    return tags;
}
// Stands for a line break inside a note; Description turns it into a blank, MissingField splits a
// field's lines at it.
constexpr char kNoteLineBreak = '\x03';
constexpr uint32_t kLongestLine = 1 << 20;

// A character must follow the keyword, which also keeps the index in range: "alias" alone and
// "aliases x" both fail.
bool IsKeywordLine(std::string_view line, std::string_view keyword) {
    return line.size() > keyword.size() && CharTables::StartsWithIgnoringCase(line, keyword) &&
           core::IsBlankOrTab(line[keyword.size()]);
}

// May return text.size(), which is still a valid start for substr and gives an empty rest.
size_t SkipBlanks(std::string_view text, size_t pos) {
    while (pos < text.size() && core::IsBlankOrTab(text[pos]))
        ++pos;
    return pos;
}

// The nickname at pos, quoted or up to a blank; pos moves past it.
std::string_view NicknameAt(std::string_view text, size_t& pos) {
    if (pos < text.size() && core::IsQuote(text[pos])) {
        // Only the character that opened the name closes it, so a name in double quotes may hold
        // an apostrophe.
        const size_t close = text.find(text[pos], pos + 1);
        if (close == std::string_view::npos) {
            // Without a closing quote the rest of the line is used up: the name is empty and no
            // text follows it.
            pos = text.size();
            return {};
        }
        const std::string_view name = text.substr(pos + 1, close - pos - 1);
        pos = close + 1;
        return name;
    }
    const size_t start = pos;
    while (pos < text.size() && !core::IsBlankOrTab(text[pos]))
        ++pos;
    return text.substr(start, pos - start);
}

struct Alias {
    std::string nickname;
    std::string text;
    // 1 makes the alias a candidate for a person entry, more than 1 a group.
    int entries = 1;
    // Filled in by AliasReader::Emit; without a value when the file has no note line for the
    // nickname, which differs from an empty note.
    std::optional<std::string> note;
};

// 1, plus 1 for every comma outside double quotes with more than white
// space after it.
int EntryCount(std::string_view text) {
    int count = 1;
    // A quote that is not closed hides the commas after it to the end of the text.
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        if (text[i] != ',' || quoted)
            continue;
        for (size_t j = i + 1; j < text.size(); ++j) {
            if (!CharTables::IsWhiteSpace(text[j])) {
                ++count;
                break;
            }
        }
    }
    return count;
}

// The note without its tags, 0x03 read as a blank.
template <typename Tags>
std::string Description(std::string_view note, const Tags& tags) {
    std::string out;
    for (size_t i = 0; i < note.size(); ++i) {
        if (note[i] == '<') {
            // A bracket that starts none of the given tags is ordinary text and is copied.
            bool tag = false;
            for (const std::string_view name : tags) {
                tag = tag || (note.size() - i > name.size() &&
                              CharTables::StartsWithIgnoringCase(note.substr(i), name));
            }
            const size_t close = note.find('>', i);
            if (tag && close != std::string_view::npos) {
                // One less than the next position, because the loop adds one. In "<name:Al> hi"
                // the bracket closes at 8, blanks end at 10, i becomes 9 and the copy goes on at
                // "h".
                i = SkipBlanks(note, close + 1) - 1;
                continue;
            }
            // A known tag that is not closed swallows the rest of the note.
            if (tag) {
                i = note.size();
                continue;
            }
        }
        out += note[i] == kNoteLineBreak ? ' ' : note[i];
    }
    return out;
}

std::string NoteName(std::string_view note) {
    const std::string_view tag = kNoteTags[0];
    // The sum is on the left so that a note shorter than the tag cannot make an unsigned
    // subtraction wrap.
    for (size_t i = 0; i + tag.size() < note.size(); ++i) {
        if (!CharTables::StartsWithIgnoringCase(note.substr(i), tag))
            continue;
        const size_t close = note.find('>', i);
        if (close == std::string_view::npos)
            return {};
        // For "<name: Ann Lee >" this is " Ann Lee ", and the loops below trim it to "Ann Lee".
        // The first name tag decides, even if its value is empty.
        std::string_view value = note.substr(i + tag.size(), close - i - tag.size());
        while (!value.empty() && core::IsBlankOrTab(value.front()))
            value.remove_prefix(1);
        while (!value.empty() && core::IsBlankOrTab(value.back()))
            value.remove_suffix(1);
        return std::string(value);
    }
    return {};
}

// A note line's nickname and text, when the line is one.
std::optional<std::pair<std::string_view, std::string_view>> NoteLine(std::string_view text) {
    if (!IsKeywordLine(text, "note"))
        return std::nullopt;
    // 4 is the length of "note".
    size_t pos = SkipBlanks(text, 4);
    const std::string_view nickname = NicknameAt(text, pos);
    // A blank must follow the nickname, so "note bob" is no note line, nor is one whose quoted
    // nickname is not closed. The views returned point into the given text and last no longer than
    // it does.
    if (pos >= text.size() || !core::IsBlankOrTab(text[pos]))
        return std::nullopt;
    return std::make_pair(nickname, text.substr(SkipBlanks(text, pos)));
}

// The aliases of nickname files, one after another, each with its note: the
// file's first note line for its nickname, wherever that stands.
class AliasReader {
  public:
    // Keeps a reference to the list, so the list must outlive the reader.
    explicit AliasReader(const std::vector<std::string>& files) : files_(files) {}
    // False at the end of the last file, or when one cannot be read.
    bool Next(Alias& alias);
    const std::string& failedPath() const { return failedPath_; }
    platform::FsResult failure() const { return failure_; }

  private:
    bool OpenNext();
    bool ReadNotes();
    void Emit(Alias& alias);

    const std::vector<std::string>& files_;
    // The next file to open; the one being read is at index_ - 1.
    size_t index_ = 0;
    core::OwnedFile file_;
    // The converter reads lines of up to a megabyte and skips longer ones.
    LineReader reader_{64 * 1024, kLongestLine};
    platform::CodePage codePage_ = platform::CodePage::windows1252;
    // The last alias line read, held back until the next alias line or the end of its file.
    std::optional<Alias> pending_;
    std::map<std::string, std::string> notes_;  // of the open file, by nickname
    bool open_ = false;
    std::string failedPath_;
    platform::FsResult failure_ = platform::FsResult::ok;
};

// False means either no file is left or one failed; failure_ tells which.
bool AliasReader::OpenNext() {
    if (index_ >= files_.size())
        return false;
    // The index moves on before the open, so from here on files_[index_ - 1] is this file, also in
    // Next's error report.
    const std::string& path = files_[index_++];
    failure_ = core::FileOpenRead(path, file_.Reset());
    if (failure_ != platform::FsResult::ok) {
        failedPath_ = path;
        return false;
    }
    // The code page must be known before ReadNotes, which converts nicknames and notes with it.
    codePage_ = eudora::NicknameTextCodePage(path);
    if (!ReadNotes()) {
        failedPath_ = path;
        return false;
    }
    open_ = true;
    return true;
}

// A first pass over the open file; the reader then starts again at its top.
bool AliasReader::ReadNotes() {
    notes_.clear();
    reader_.Detach();
    reader_.Attach(file_.get(), 0);
    for (Line line; reader_.Next(line);) {
        if (const auto note = NoteLine(line.text)) {
            // try_emplace keeps the first note of a nickname and ignores later ones. The key is
            // converted to UTF-8 just as alias nicknames are, or Emit would not find it.
            notes_.try_emplace(platform::TextAsUtf8(note->first, codePage_),
                               platform::TextAsUtf8(note->second, codePage_));
        }
    }
    failure_ = reader_.failure();
    reader_.Detach();
    reader_.Attach(file_.get(), 0);
    return failure_ == platform::FsResult::ok;
}

// Needs a pending alias; both callers check for one.
void AliasReader::Emit(Alias& alias) {
    alias = std::move(*pending_);
    // Moving the alias out leaves the optional engaged, so without the reset an emptied alias
    // would be handed out again at the end of the file.
    pending_.reset();
    const auto found = notes_.find(alias.nickname);
    if (found != notes_.end())
        alias.note = found->second;
}

bool AliasReader::Next(Alias& alias) {
    for (;;) {
        if (!open_ && !OpenNext())
            return false;
        Line line;
        if (!reader_.Next(line)) {
            // The next call opens the next file. The held alias goes out before that, because
            // opening replaces notes_ and its note would be lost.
            open_ = false;
            if (reader_.failure() != platform::FsResult::ok) {
                failure_ = reader_.failure();
                failedPath_ = files_[index_ - 1];
                return false;
            }
            if (pending_) {
                Emit(alias);
                return true;
            }
            continue;
        }
        const std::string_view text = line.text;
        if (!line.whole())
            continue;
        if (IsKeywordLine(text, "alias")) {
            // 5 is the length of "alias".
            size_t pos = SkipBlanks(text, 5);
            Alias next;
            next.nickname = platform::TextAsUtf8(NicknameAt(text, pos), codePage_);
            const std::string_view address = text.substr(SkipBlanks(text, pos));
            next.text = platform::TextAsUtf8(address, codePage_);
            // Counted on the line's own bytes, before conversion. An alias with no text counts 1
            // and is dropped later by HasMail.
            next.entries = EntryCount(address);
            const bool had = pending_.has_value();
            // The held alias must leave before the new one takes its place. With lines for "ann"
            // and "bob", the first only fills pending_, the second returns "ann" and holds "bob".
            if (had)
                Emit(alias);
            pending_ = std::move(next);
            if (had)
                return true;
            continue;
        }
    }
}

// The first value of the attributes the proof compares, and every value of
// each attribute by its name in lower case.
struct Entry {
    std::string dn, cn, mail, nickname, description;
    bool person = false;
    bool group = false;
    // Stays 0 until a line with text is read; LdifReader::Next tells an entry from the end of the
    // file by it.
    uint64_t line = 0;
    std::map<std::string, std::vector<std::string>> values;

    // The attribute is given in lower case. A missing one yields a shared empty list, so the
    // reference is valid either way.
    const std::vector<std::string>& Values(const std::string& attribute) const {
        static const std::vector<std::string> kNone;
        const auto found = values.find(attribute);
        return found == values.end() ? kNone : found->second;
    }
};

// The records of an LDIF file, lines unfolded and base64 values decoded.
class LdifReader {
  public:
    // Only borrows the handle; the caller keeps the file open while entries are read.
    explicit LdifReader(platform::FileHandle file) { reader_.Attach(file, 0); }
    bool Next(Entry& entry);
    platform::FsResult failure() const { return reader_.failure(); }
    std::vector<std::string>& members() { return members_; }
    std::unordered_set<std::string>& dns() { return dns_; }

  private:
    bool NextLine(std::string& line);
    void Take(Entry& entry, std::string_view line);

    // A value of the longest note, in base64, fits.
    LineReader reader_{64 * 1024, 2 * kLongestLine};
    Line peeked_;
    // True while peeked_ holds a line that was read to look for a fold but belongs to the next
    // logical line.
    bool havePeek_ = false;
    uint64_t lineNumber_ = 0;
    std::vector<std::string> members_;
    std::unordered_set<std::string> dns_;
};

// Collects six bits per digit and gives out a byte whenever eight are there. "QWI=" has the digits
// 16, 22 and 8: after the second, 12 bits give "A" and leave 4; after the third, 10 bits give "b"
// and leave 2, which are dropped.
std::string DecodeBase64(std::string_view text) {
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        int value = -1;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '+')
            value = 62;
        else if (c == '/')
            value = 63;
        // Skips what is no digit: the blank after "::" and the padding need no handling of their
        // own.
        if (value < 0)
            continue;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// One logical line: a line and the lines after it that begin with a blank.
bool LdifReader::NextLine(std::string& line) {
    if (!havePeek_ && !reader_.Next(peeked_))
        return false;
    havePeek_ = false;
    ++lineNumber_;
    line.assign(peeked_.text);
    // Two breaks after a line mean an empty line follows, which ends the record; no continuation
    // is looked for then.
    bool ended = peeked_.breaks >= 2;
    while (!ended && reader_.Next(peeked_)) {
        if (peeked_.text.empty() || peeked_.text.front() != ' ') {
            havePeek_ = true;
            break;
        }
        ++lineNumber_;
        // Only the one blank that marks the fold is removed; further blanks belong to the value.
        line.append(peeked_.text.substr(1));
        ended = peeked_.breaks >= 2;
    }
    // The added line feed tells Next that the record ends here; Next removes it before the line is
    // parsed.
    if (ended)
        line += '\n';
    return true;
}

void LdifReader::Take(Entry& entry, std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return;
    const std::string_view name = line.substr(0, colon);
    std::string value;
    // A second colon marks base64: "cn:: QWI=" gives "Ab", while "cn: Ann" gives "Ann" with the
    // blanks after the colon dropped.
    if (colon + 1 < line.size() && line[colon + 1] == ':') {
        value = DecodeBase64(line.substr(colon + 2));
    } else {
        value.assign(line.substr(std::min(line.size(), SkipBlanks(line, colon + 1))));
    }
    std::string lowerName;
    for (const char c : name)
        lowerName += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // The value is stored before the check below, so a list of size 1 means that this value is the
    // first.
    entry.values[lowerName].push_back(value);
    const auto first = [&](std::string& field) {
        if (entry.values[lowerName].size() == 1)
            field = value;
    };
    if (lowerName == "dn")
        first(entry.dn);
    else if (lowerName == "cn")
        first(entry.cn);
    else if (lowerName == "mail")
        first(entry.mail);
    else if (lowerName == "xzephyranickname")
        first(entry.nickname);
    else if (lowerName == "description")
        first(entry.description);
    else if (CharTables::EqualsIgnoringCase(name, "member"))
        members_.push_back(value);
    else if (CharTables::EqualsIgnoringCase(name, "objectclass")) {
        // An entry has several objectClass lines, so a flag once set must survive the other
        // values.
        entry.person = entry.person || CharTables::EqualsIgnoringCase(value, "person");
        entry.group = entry.group || CharTables::EqualsIgnoringCase(value, "groupOfNames");
    }
}

bool LdifReader::Next(Entry& entry) {
    // Starting afresh also means that after the last entry the caller holds an empty one, whose DN
    // is empty in a report.
    entry = Entry();
    std::string line;
    while (NextLine(line)) {
        const bool ends = !line.empty() && line.back() == '\n';
        if (ends)
            line.pop_back();
        if (!line.empty()) {
            if (entry.line == 0)
                entry.line = lineNumber_;
            Take(entry, line);
        }
        // Empty lines before the first line of a record do not end it. A last record without an
        // empty line after it ends with the file and is still returned.
        if (ends && entry.line != 0)
            break;
    }
    if (entry.line == 0)
        return false;
    dns_.insert(entry.dn);
    return true;
}

// An alias that the converter writes as a person: one address with a mail.
bool HasMail(const Alias& alias) {
    return alias.entries == 1 &&
           (alias.text.find('@') != std::string::npos || alias.text.find('<') != std::string::npos);
}

// A value as the proof compares it: letters in one case, without blanks
// and hyphens (a directory takes "555 0100" and "555-0100" for one), a
// postal address's "\24" and "\5C" read back.
std::string Comparable(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value.substr(i, 3) == "\\24" || value.substr(i, 3) == "\\5C") {
            // The third character tells the two escapes apart: "a\24b" becomes "A$B". The loop's
            // own step completes the three characters skipped.
            out += value[i + 2] == '4' ? '$' : '\\';
            i += 2;
        } else if (!CharTables::IsWhiteSpace(value[i]) && value[i] != '-') {
            out += CharTables::UpperCase(value[i]);
        }
    }
    return out;
}

// The line may stand anywhere in a value, since one postal address holds several: "Springfield" is
// found in "1 Elm St$Springfield".
bool HoldsLine(const Entry& entry, std::string_view attribute, std::string_view line) {
    const std::string wanted = Comparable(line);
    for (const std::string& value : entry.Values(std::string(attribute))) {
        if (Comparable(value).find(wanted) != std::string::npos)
            return true;
    }
    return false;
}

// The first line of a field tag of the note that the entry's attribute for
// it does not hold, or nothing.
std::optional<std::string> MissingField(std::string_view note, const Entry& entry) {
    for (size_t i = 0; i < note.size(); ++i) {
        for (const FieldTag& field : kFieldTags) {
            // Something must follow the tag, which also keeps start inside the note.
            if (note.size() - i <= field.tag.size() ||
                !CharTables::StartsWithIgnoringCase(note.substr(i), field.tag))
                continue;
            const size_t start = i + field.tag.size();
            // A tag that is not closed reaches to the end of the note, as npos is larger than any
            // size.
            const size_t close = std::min(note.find('>', start), note.size());
            for (size_t from = start; from < close;) {
                const size_t end = std::min(note.find(kNoteLineBreak, from), close);
                const std::string_view line = note.substr(from, end - from);
                // Lines left with nothing to compare, such as blanks or a lone hyphen, are not
                // demanded of the entry.
                if (!Comparable(line).empty() && !HoldsLine(entry, field.attribute, line))
                    return std::string(field.tag) + std::string(line);
                from = end + 1;
            }
            // Continues behind the tag's closing bracket, so its value is not searched for further
            // tags.
            i = close;
            break;
        }
    }
    return std::nullopt;
}

bool Holds(const std::vector<std::string>& values, const std::string& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The modern form: what an entry must hold of the alias's note beyond its
// nickname, mail and name.
std::optional<std::pair<std::string, std::string>> ModernNoteDiffers(const Alias& alias,
                                                                     const Entry& entry) {
    if (!alias.note)
        return std::nullopt;
    const std::string description = Description(*alias.note, ModernTags());
    // Must equal one whole description value, since a merged entry can have several. An empty
    // description demands nothing.
    if (!description.empty() && !Holds(entry.Values("description"), description))
        return std::make_pair(description, entry.description);
    if (const std::optional<std::string> missing = MissingField(*alias.note, entry))
        return std::make_pair(*missing, std::string());
    return std::nullopt;
}

// The modern form merges the entries of one DN: an alias whose entry came
// earlier is found by its nickname (or, without one, its cn).
class MergedEntries {
  public:
    // The entry is copied, because the caller reads the next one into the same object. Under a
    // name already taken the earlier entry stays.
    void Keep(const Entry& entry) {
        for (const std::string& nickname : entry.Values("xzephyranickname"))
            byName_.try_emplace(nickname, entry);
        if (entry.nickname.empty())
            byName_.try_emplace(entry.cn, entry);
    }
    const Entry* Find(const std::string& nickname) const {
        const auto found = byName_.find(nickname);
        return found == byName_.end() ? nullptr : &found->second;
    }

  private:
    std::map<std::string, Entry> byName_;
};

// The modern form accepts any of the entry's nicknames, the other only the first; cn counts just
// when there is no nickname.
bool Named(const Entry& entry, const std::string& nickname, bool modern) {
    if (modern)
        return Holds(entry.Values("xzephyranickname"), nickname) ||
               (entry.nickname.empty() && entry.cn == nickname);
    return entry.nickname == nickname || (entry.nickname.empty() && entry.cn == nickname);
}

}  // namespace

ProofResult ProveAddressBook(const AddressBookItem& item) {
    ProofResult result;
    result.kind = ItemKind::addressBook;
    result.item = item.sources.empty() ? std::string() : item.sources.front();
    result.target = item.target;
    if (result.LeftAlone(item.action))
        return result;
    core::OwnedFile target;
    const platform::FsResult opened = core::FileOpenRead(item.target, target.Reset());
    if (opened != platform::FsResult::ok)
        return result.Unreadable(item.target, opened);
    LdifReader ldif(target.get());
    AliasReader aliases(item.sources);
    std::vector<std::string> groups;
    uint64_t proven = 0;
    const bool modern = item.modernForm;
    MergedEntries earlier;
    Entry entry;
    // From here on entry is the first one not yet matched, and haveEntry says whether there is
    // one.
    bool haveEntry = ldif.Next(entry);
    for (Alias alias; aliases.Next(alias);) {
        if (alias.entries > 1) {
            groups.push_back(alias.nickname);
            continue;
        }
        if (!HasMail(alias))
            continue;
        const std::string expected = "an entry for the nickname " + alias.nickname;
        const bool named = haveEntry && entry.person && Named(entry, alias.nickname, modern);
        // Earlier entries are asked only when the current one does not fit, so an alias with an
        // entry of its own is checked against that.
        const Entry* merged = modern && !named ? earlier.Find(alias.nickname) : nullptr;
        if (merged != nullptr) {
            if (const auto differs = ModernNoteDiffers(alias, *merged))
                return result.Differs(Difference::entryValue, proven, differs->first,
                                      differs->second);
            // A merged alias uses up no entry: neither the count nor the LDIF reader moves on.
            continue;
        }
        if (!named)
            return result.Differs(Difference::missingEntry, proven + 1, expected, entry.dn);
        const std::string noteName = alias.note ? NoteName(*alias.note) : std::string();
        const bool cnStands = entry.cn == alias.nickname || entry.cn == noteName ||
                              alias.text.find(entry.cn) != std::string::npos;
        // An empty mail is tested apart, since an empty string would be found in every text.
        if (entry.mail.empty() || alias.text.find(entry.mail) == std::string::npos || !cnStands)
            return result.Differs(Difference::entryValue, proven + 1, alias.text,
                                  entry.cn + " <" + entry.mail + ">");
        if (modern) {
            if (const auto differs = ModernNoteDiffers(alias, entry))
                return result.Differs(Difference::entryValue, proven + 1, differs->first,
                                      differs->second);
            earlier.Keep(entry);
        } else {
            const std::string description =
                alias.note ? Description(*alias.note, kNoteTags) : std::string();
            // Compared exactly, so an alias without a note requires an entry without a
            // description.
            if (entry.description != description)
                return result.Differs(Difference::entryValue, proven + 1, description,
                                      entry.description);
        }
        ++proven;
        haveEntry = ldif.Next(entry);
    }
    // The loop ends the same way after a failed read, so this comes before the groups; otherwise
    // entries of aliases not read would be taken for surplus.
    if (aliases.failure() != platform::FsResult::ok)
        return result.Unreadable(aliases.failedPath(), aliases.failure());
    for (const std::string& group : groups) {
        // Passes over the persons written for members that have no alias of their own.
        while (haveEntry && entry.person && !entry.group)
            haveEntry = ldif.Next(entry);
        const bool found = haveEntry && entry.group && entry.cn == group;
        // The modern form merges a group given twice, and leaves out one
        // without a member found.
        if (modern && !found)
            continue;
        if (!found)
            return result.Differs(Difference::missingEntry, proven + 1,
                                  "a group entry for the nickname " + group, entry.dn);
        ++proven;
        haveEntry = ldif.Next(entry);
    }
    while (modern && haveEntry && entry.person && !entry.group)
        haveEntry = ldif.Next(entry);
    // An entry still left belongs to no alias, so nothing was expected in its place.
    if (haveEntry)
        return result.Differs(Difference::missingEntry, proven + 1, "", entry.dn);
    if (ldif.failure() != platform::FsResult::ok)
        return result.Unreadable(item.target, ldif.failure());
    // Done last because a member may name an entry further down the file, and the set of DNs is
    // complete only now.
    for (const std::string& member : ldif.members()) {
        if (ldif.dns().count(member) == 0)
            return result.Differs(Difference::unresolvedMember, proven, member, "");
    }
    result.verdict = Verdict::proven;
    result.proven = proven;
    return result;
}

}  // namespace verify
