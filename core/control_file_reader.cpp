#include "core/control_file_reader.h"

#include <utility>

#include "core/char_tables.h"
#include "core/collision.h"
#include "core/file_utils.h"
#include "core/folder_name.h"
#include "core/text_ids.h"
#include "platform/dos_path.h"

namespace core {
namespace {

constexpr uint32_t kControlFileBufferSize = 1024;
constexpr size_t kKeyLength = 4;
constexpr size_t kFirstKeyLineKey = 1;  // just after the line's dash

struct KeyName {
    std::string_view letters;
    ControlKey key;
};

// Compared in this order, ignoring case.
constexpr KeyName kKeyTable[] = {
    {"user", ControlKey::user},       {"eSrc", ControlKey::eSrc}, {"incl", ControlKey::incl},
    {"excl", ControlKey::excl},       {"fldr", ControlKey::fldr}, {"mcol", ControlKey::mcol},
    {"aDst", ControlKey::aDst},       {"aCol", ControlKey::aCol}, {"bDst", ControlKey::bDst},
    {"bCol", ControlKey::bCol},       {"iset", ControlKey::iset}, {"file", ControlKey::file},
    {"auto", ControlKey::autoImport}, {"nSrc", ControlKey::nSrc},
};

constexpr uint32_t kLongestControlLine = kControlFileBufferSize - 1;

constexpr std::string_view kReplaceWord = "replace";
constexpr std::string_view kAppendWord = "append";
constexpr std::string_view kSkipWord = "skip";
constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";
constexpr std::string_view kShortOptions[] = {"-n", "-h"};
constexpr std::string_view kStrayWordHint =
    " (quote a value that holds blanks, and separate list items with commas)";

bool EndsPlainWord(char c, bool listMode) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || (listMode && c == ',');
}

void SkipBlanksAndTabs(std::string_view text, size_t& pos) {
    while (pos < text.size() && core::IsBlankOrTab(text[pos])) {
        ++pos;
    }
}

bool IsKeyLine(std::string_view line) {
    return !line.empty() && line.front() == '-';
}

bool StartsKey(std::string_view text, size_t i) {
    return text[i] == '-' && (i == 0 || text[i - 1] == ' ');
}

// Sets answer from a collision word; false for a word the key does not know.
bool ApplyCollisionWord(std::string_view word, bool appendAllowed, CollisionAnswer& answer) {
    if (CharTables::EqualsIgnoringCase(word, kReplaceWord)) {
        answer = CollisionAnswer::replace;
    } else if (CharTables::EqualsIgnoringCase(word, kSkipWord)) {
        answer = CollisionAnswer::skip;
    } else if (appendAllowed && CharTables::EqualsIgnoringCase(word, kAppendWord)) {
        answer = CollisionAnswer::append;
    } else {
        return false;
    }
    return true;
}

std::string KeyText(ControlKey key) {
    for (const KeyName& entry : kKeyTable) {
        if (entry.key == key)
            return "-" + std::string(entry.letters);
    }
    return "-";
}

// The word that starts at the dash before pos, up to a blank or a line end.
std::string_view DashWordAt(std::string_view text, size_t pos) {
    const size_t start = pos - 1;
    size_t end = start;
    while (end < text.size() && !EndsPlainWord(text[end], false))
        ++end;
    return text.substr(start, end - start);
}

std::string Apostrophed(std::string_view word) {
    return "'" + std::string(word) + "'";
}

// A word as the program's own options spell them: "--dry-run", "-n".
bool IsOption(std::string_view word) {
    for (std::string_view option : kShortOptions) {
        if (word == option)
            return true;
    }
    return word.starts_with("--");
}

bool TakesValue(ControlKey key) {
    return key != ControlKey::iset && key != ControlKey::autoImport;
}

// Line breaks written as \r and \n, so that a message stays one line.
std::string Escaped(std::string_view word) {
    std::string escaped;
    for (char c : word) {
        if (c == '\r') {
            escaped += "\\r";
        } else if (c == '\n') {
            escaped += "\\n";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// The word, list and key helpers of the parser.
namespace control_syntax {

// Position of the next key (after its dash) at or after pos, or npos.
size_t FindNextKey(std::string_view text, size_t pos) {
    for (size_t i = pos; i + 1 < text.size(); ++i) {
        if (StartsKey(text, i)) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// The key at pos; advances pos past its four letters on a match.
ControlKey RecogniseKey(std::string_view text, size_t& pos) {
    if (pos > text.size() || text.size() - pos < kKeyLength) {
        return ControlKey::none;
    }
    const std::string_view letters = text.substr(pos, kKeyLength);
    for (const KeyName& entry : kKeyTable) {
        if (CharTables::EqualsIgnoringCase(letters, entry.letters)) {
            pos += kKeyLength;
            return entry.key;
        }
    }
    return ControlKey::none;
}

// Reads a word at pos. False when the text ends before a word (a failed key
// value, or the end of a list). A dash ends a key's value before it starts (the value is empty and
// the dash begins the next key). Inside a list a dash is an ordinary first character of an item, so
// that splitting always moves on.
bool ReadWord(std::string_view text, size_t& pos, bool listMode, std::string& word) {
    word.clear();
    SkipBlanksAndTabs(text, pos);
    if (pos >= text.size()) {
        return false;
    }
    const char first = text[pos];
    if (first == '-' && !listMode) {
        return true;
    }
    if (core::IsQuote(first)) {
        // The closing quote stays unconsumed; without one the word runs to the end.
        const size_t start = pos + 1;
        const size_t close = text.find(first, start);
        pos = close == std::string_view::npos ? text.size() : close;
        word.assign(text.substr(start, pos - start));
        return true;
    }
    const size_t start = pos;
    while (pos < text.size() && !EndsPlainWord(text[pos], listMode)) {
        ++pos;
    }
    word.assign(text.substr(start, pos - start));
    return true;
}

// Appends the items of a control file's list value, split at commas and
// blanks up to the first empty item.
void SplitListValue(std::string_view value, std::vector<std::string>& items) {
    size_t i = 0;
    std::string item;
    // Every non-empty item consumes at least one byte, so this ends.
    for (;;) {
        SkipBlanksAndTabs(value, i);
        if (i < value.size() && value[i] == ',') {
            ++i;
        }
        if (!ReadWord(value, i, true, item) || item.empty()) {
            break;
        }
        items.push_back(item);
    }
}

// Appends the items of a command-line list value: split at commas only, each
// without the blanks around it; empty items are left out.
void SplitAtCommas(std::string_view value, std::vector<std::string>& items) {
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find(',', start);
        if (end == std::string_view::npos) {
            end = value.size();
        }
        std::string_view item = value.substr(start, end - start);
        while (!item.empty() && core::IsBlankOrTab(item.front())) {
            item.remove_prefix(1);
        }
        while (!item.empty() && core::IsBlankOrTab(item.back())) {
            item.remove_suffix(1);
        }
        if (!item.empty()) {
            items.emplace_back(item);
        }
        start = end + 1;
    }
}

// After a word read at pos (its closing quote not yet consumed): true when
// only blanks and tabs follow.
bool OnlyBlanksAfterWord(std::string_view text, size_t pos) {
    if (pos < text.size() && core::IsQuote(text[pos])) {
        ++pos;
    }
    SkipBlanksAndTabs(text, pos);
    return pos >= text.size();
}

}  // namespace control_syntax
}  // namespace

bool IsControlCommandLine(const std::vector<std::string>& arguments) {
    return !arguments.empty() && arguments.front().size() == 2 && arguments.front()[0] == '-' &&
           CharTables::EqualIgnoringCase(arguments.front()[1], 'c');
}

ControlKey KeyOfWord(std::string_view word) {
    size_t pos = 1;
    return word.starts_with('-') ? control_syntax::RecogniseKey(word, pos) : ControlKey::none;
}

ControlFileReader::ControlFileReader(std::vector<std::string> arguments)
    : arguments_(std::move(arguments)) {}

bool ControlFileReader::ParseCommandLine() {
    size_t index = 1;  // just after "-c"
    while (index < arguments_.size()) {
        if (!ParseArgument(index))
            return false;
    }
    return true;
}

bool ControlFileReader::ParseArgument(size_t& index) {
    const std::string& word = arguments_[index];
    if (word.find_first_of("\r\n") != std::string::npos) {
        Refuse("the argument " + Apostrophed(Escaped(word)) +
               " holds a line break; a key's value is one line");
        return false;
    }
    if (!word.starts_with('-') || word.size() == 1) {
        Refuse("the word " + Apostrophed(word) + " is neither a key nor the value of one" +
               std::string(kStrayWordHint));
        return false;
    }
    if (IsOption(word)) {
        Refuse("the option " + Apostrophed(word) + " stands after -c; options stand before it");
        return false;
    }
    size_t pos = kFirstKeyLineKey;
    const ControlKey key = control_syntax::RecogniseKey(word, pos);
    if (key == ControlKey::none) {
        Refuse("no key " + Apostrophed(word) + " (a key is a dash and four letters)");
        return false;
    }
    ++index;
    return TakeArgumentValue(key, std::string_view(word).substr(pos), index);
}

// "-userjoe" carries its value; otherwise the next argument is the value,
// unless it is a key (only -user may be left empty so).
bool ControlFileReader::TakeArgumentValue(ControlKey key, std::string_view rest, size_t& index) {
    if (!TakesValue(key)) {
        if (!rest.empty()) {
            Refuse(KeyText(key) + " takes no value, not " + Apostrophed(rest));
            return false;
        }
        return ApplyValue(key, std::string(), Source::commandLine);
    }
    std::string value(rest);
    if (value.empty() && index < arguments_.size() && !arguments_[index].starts_with('-')) {
        value = arguments_[index];
        ++index;
        if (value.find_first_of("\r\n") != std::string::npos) {
            Refuse("the value " + Apostrophed(Escaped(value)) + " of " + KeyText(key) +
                   " holds a line break; a key's value is one line");
            return false;
        }
    }
    if (value.empty() && key != ControlKey::user) {
        Refuse(KeyText(key) + " has no value");
        return false;
    }
    return ApplyValue(key, std::move(value), Source::commandLine);
}

bool ControlFileReader::ReadControlFile() {
    if (keys_.controlFilePath.empty()) {
        return true;
    }
    // Read as empty, one that cannot be examined would lose its keys.
    bool exists = false;
    if (FileExistence(keys_.controlFilePath, exists) != platform::FsResult::ok) {
        Refuse("the control file " + keys_.controlFilePath + " cannot be examined");
        return false;
    }
    if (!exists) {
        Refuse("the control file " + keys_.controlFilePath + " does not exist");
        return false;
    }
    lastKey_ = ControlKey::none;
    lineRejected_ = false;
    if (!Open(keys_.controlFilePath, kControlFileBufferSize))
        return false;
    bool done = false;
    bool readFailed = false;
    while (!done && !readFailed) {
        readFailed = !ReadStep(done);
    }
    Close();
    if (readFailed && !lineRejected_) {
        Refuse("the control file " + keys_.controlFilePath + " cannot be read");
    }
    return usageError_.empty();
}

bool ControlFileReader::OnLine(const char* line, uint32_t length, bool& /*done*/) {
    std::string_view text(line, length);
    if (lineNumber() == 1 && text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    bool accepted = true;
    if (IsKeyLine(text)) {
        accepted = ParseKeys(text, kFirstKeyLineKey);
    } else if (!text.empty()) {
        accepted = ReadContinuation(text);
    }
    if (!accepted) {
        lineRejected_ = true;
    }
    return accepted;
}

void ControlFileReader::OnDroppedLine(uint32_t lineNumber) {
    Refuse("the control file " + keys_.controlFilePath + ", line " + std::to_string(lineNumber) +
           ", is longer than " + std::to_string(kLongestControlLine) +
           " bytes; its keys were not read");
}

std::string ControlFileReader::WhereInControlFile() {
    return keys_.controlFilePath + " line " + std::to_string(lineNumber()) + ": ";
}

std::string ControlFileReader::Where(Source source) {
    return source == Source::controlFile ? WhereInControlFile() : "";
}

void ControlFileReader::Refuse(std::string problem) {
    if (usageError_.empty()) {
        usageError_ = std::move(problem);
    }
}

// pos is where the first key's letters start, npos for no key.
bool ControlFileReader::ParseKeys(std::string_view text, size_t pos) {
    while (pos != std::string_view::npos) {
        const size_t keyStart = pos;
        const ControlKey key = control_syntax::RecogniseKey(text, pos);
        if (key == ControlKey::none && !RejectUnknownKey(text, keyStart)) {
            return false;
        }
        if (!ApplyKey(key, text, pos)) {
            Refuse(WhereInControlFile() + KeyText(key) + " has no value");
            return false;
        }
        lastKey_ = key;
        pos = control_syntax::FindNextKey(text, pos);
    }
    return true;
}

// An option would change how the run goes (--dry-run dropped, --modern
// added) without the command line saying so.
bool ControlFileReader::RejectUnknownKey(std::string_view text, size_t pos) {
    const std::string_view word = DashWordAt(text, pos);
    if (IsOption(word)) {
        Refuse(WhereInControlFile() + "the option " + Apostrophed(word) +
               " cannot stand in a control file; options stand before -c");
        return false;
    }
    warnings_.push_back(WhereInControlFile() + "no key " + Apostrophed(word) +
                        "; it was passed over");
    return true;
}

// One value per line, as on a key line: a second word would be lost.
bool ControlFileReader::ReadContinuation(std::string_view line) {
    std::vector<std::string>* list = nullptr;
    if (lastKey_ == ControlKey::incl) {
        list = &keys_.includeList;
    }
    if (lastKey_ == ControlKey::excl) {
        list = &keys_.excludeList;
    }
    if (list == nullptr) {
        return true;
    }
    size_t pos = 0;
    std::string value;
    if (!control_syntax::ReadWord(line, pos, false, value) || value.empty()) {
        Refuse(WhereInControlFile() + "a list line without an item");
        return false;
    }
    if (!control_syntax::OnlyBlanksAfterWord(line, pos)) {
        Refuse(WhereInControlFile() + "the list line " + Apostrophed(line) +
               " holds more than one word; separate the items with commas, or quote them");
        return false;
    }
    control_syntax::SplitListValue(value, *list);
    return true;
}

bool ControlFileReader::ApplyKey(ControlKey key, std::string_view text, size_t& pos) {
    if (key == ControlKey::none) {
        return true;
    }
    std::string word;
    if (TakesValue(key) && !control_syntax::ReadWord(text, pos, false, word)) {
        return false;
    }
    return ApplyValue(key, std::move(word), Source::controlFile);
}

bool ControlFileReader::ApplyValue(ControlKey key, std::string word, Source source) {
    switch (key) {
        case ControlKey::none:
            return true;
        case ControlKey::user:
            keys_.userName = std::move(word);
            return true;
        case ControlKey::eSrc:
            keys_.eudoraDir = platform::AcceptPath(word);
            return true;
        case ControlKey::incl:
        case ControlKey::excl: {
            std::vector<std::string>& list =
                key == ControlKey::incl ? keys_.includeList : keys_.excludeList;
            if (source == Source::commandLine) {
                control_syntax::SplitAtCommas(word, list);
            } else {
                control_syntax::SplitListValue(word, list);
            }
            return true;
        }
        case ControlKey::fldr:
            return ApplyFolderName(std::move(word), source);
        case ControlKey::mcol:
            return ApplyCollision(key, word, source, keys_.answers.mailbox);
        case ControlKey::aDst:
            keys_.attachmentDir = platform::AcceptPath(word);
            return true;
        case ControlKey::aCol:
            return ApplyCollision(key, word, source, keys_.answers.attachment);
        case ControlKey::bDst:
            keys_.addressBookDir = platform::AcceptPath(word);
            return true;
        case ControlKey::bCol:
            return ApplyCollision(key, word, source, keys_.answers.addressBook);
        case ControlKey::iset:
            keys_.importSettings = true;
            return true;
        case ControlKey::file:
            keys_.controlFilePath = platform::AcceptPath(word);
            return true;
        case ControlKey::autoImport:  // kept for stored control files; nothing reads them
        case ControlKey::nSrc:
            return true;
    }
    return false;
}

// Refused before anything is read: "." would hide the mail in "..sbd", a
// slash would ask for directories that are not there.
bool ControlFileReader::ApplyFolderName(std::string word, Source source) {
    const FolderNameProblem problem = CheckFolderName(word);
    if (problem != FolderNameProblem::none) {
        Refuse(Where(source) + "the folder name " + Apostrophed(word) + " (-fldr) " +
               FolderNameProblemText(problem));
        return false;
    }
    keys_.folderName = std::move(word);
    return true;
}

// A mistyped word is refused, never taken as the preset answer (replace),
// which would destroy what the user meant to keep.
bool ControlFileReader::ApplyCollision(ControlKey key, std::string_view word, Source source,
                                       CollisionAnswer& answer) {
    const bool appendAllowed = key == ControlKey::mcol;
    if (ApplyCollisionWord(word, appendAllowed, answer)) {
        return true;
    }
    const std::string words = appendAllowed ? "replace, append or skip" : "replace or skip";
    Refuse(Where(source) + KeyText(key) + " takes " + words + ", not " + Apostrophed(word));
    return false;
}

// A run that would do nothing, or leave out what a key asked for, is a
// mistake rather than a success.
bool ControlFileReader::CheckRequest() {
    if (keys_.eudoraDir.empty()) {
        Refuse("no Eudora directory was given (-eSrc DIR)");
        return false;
    }
    const std::pair<const std::vector<std::string>*, ControlKey> mailboxLists[] = {
        {&keys_.includeList, ControlKey::incl}, {&keys_.excludeList, ControlKey::excl}};
    if (keys_.folderName.empty()) {
        for (const auto& [list, listKey] : mailboxLists) {
            if (!list->empty()) {
                Refuse(KeyText(listKey) + " chooses mailboxes, which only -fldr imports");
                return false;
            }
        }
        if (!keys_.attachmentDir.empty()) {
            Refuse("-aDst copies the attachments of the mailboxes, which only -fldr imports");
            return false;
        }
    }
    if (keys_.folderName.empty() && keys_.addressBookDir.empty() && !keys_.importSettings) {
        Refuse(
            "nothing to do: give -fldr (mailboxes), -bDst (address books) or -iset "
            "(settings)");
        return false;
    }
    return true;
}

}  // namespace core
