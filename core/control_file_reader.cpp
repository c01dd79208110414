#include "core/control_file_reader.h"

#include <utility>

#include "core/char_tables.h"
#include "core/collision.h"
#include "core/file_utils.h"
#include "core/messages.h"
#include "core/text_ids.h"
#include "platform/dos_path.h"

namespace core {
namespace {

constexpr uint32_t kControlFileBufferSize = 1024;
constexpr size_t kKeyLength = 4;
constexpr size_t kFirstCommandLineKey = 3;  // just after "-c "
constexpr size_t kFirstKeyLineKey = 1;      // just after the line's dash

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

// Reads a list value at pos and appends its items; false when the text ends
// before the value.
bool ReadList(std::string_view text, size_t& pos, std::vector<std::string>& items) {
    std::string value;
    if (!ReadWord(text, pos, false, value)) {
        return false;
    }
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
    return true;
}

}  // namespace control_syntax
}  // namespace

bool IsControlCommandLine(std::string_view commandLine) {
    return commandLine.size() >= 3 && commandLine[0] == '-' &&
           CharTables::EqualIgnoringCase(commandLine[1], 'c') && commandLine[2] == ' ';
}

ControlFileReader::ControlFileReader(std::string_view commandLine, ImportJob& job)
    : commandLine_(commandLine), job_(job) {}

bool ControlFileReader::ParseCommandLine() {
    const std::string_view text = commandLine_;
    return ParseKeys(text, control_syntax::FindNextKey(text, kFirstCommandLineKey),
                     Source::commandLine);
}

bool ControlFileReader::ReadControlFile() {
    if (controlFilePath.empty()) {
        return true;
    }
    // Read as empty, one that cannot be examined would lose its keys.
    bool exists = false;
    if (FileExistence(controlFilePath, exists) != platform::FsResult::ok) {
        Refuse("the control file " + controlFilePath + " cannot be examined");
        return false;
    }
    if (!exists) {
        Refuse("the control file " + controlFilePath + " does not exist");
        return false;
    }
    lastKey = ControlKey::none;
    lineRejected_ = false;
    if (!Open(controlFilePath, kControlFileBufferSize)) {
        ShowMessageId(TextId::kNoMemory);
        return false;
    }
    bool done = false;
    bool readFailed = false;
    while (!done && !readFailed) {
        readFailed = !ReadStep(done);
    }
    Close();
    if (readFailed && !lineRejected_) {
        Refuse("the control file " + controlFilePath + " cannot be read");
    }
    return usageError_.empty();
}

bool ControlFileReader::OnLine(const char* line, uint32_t length, bool& /*done*/) {
    const std::string_view text(line, length);
    const bool accepted = IsKeyLine(text) ? ParseKeys(text, kFirstKeyLineKey, Source::controlFile)
                                          : ReadContinuation(text);
    if (!accepted) {
        lineRejected_ = true;
    }
    return accepted;
}

void ControlFileReader::OnDroppedLine(uint32_t lineNumber) {
    Refuse("the control file " + controlFilePath + ", line " + std::to_string(lineNumber) +
           ", is longer than " + std::to_string(kLongestControlLine) +
           " bytes; its keys were not read");
}

std::string ControlFileReader::WhereInControlFile() {
    return controlFilePath + " line " + std::to_string(lineNumber()) + ": ";
}

void ControlFileReader::Refuse(std::string problem) {
    if (usageError_.empty()) {
        usageError_ = std::move(problem);
    }
}

// pos is where the first key's letters start, npos for no key.
bool ControlFileReader::ParseKeys(std::string_view text, size_t pos, Source source) {
    while (pos != std::string_view::npos) {
        const size_t keyStart = pos;
        const ControlKey key = control_syntax::RecogniseKey(text, pos);
        if (key == ControlKey::none && !RejectUnknownKey(text, keyStart, source)) {
            return false;
        }
        if (!ApplyKey(key, text, pos, source)) {
            if (source == Source::commandLine) {
                Refuse(KeyText(key) + " has no value");
            } else if (usageError_.empty()) {
                warnings_.push_back(WhereInControlFile() + KeyText(key) +
                                    " has no value; the lines after it were not read");
            }
            return false;
        }
        if (source == Source::controlFile) {
            lastKey = key;
        }
        pos = control_syntax::FindNextKey(text, pos);
    }
    return true;
}

bool ControlFileReader::RejectUnknownKey(std::string_view text, size_t pos, Source source) {
    const std::string_view word = DashWordAt(text, pos);
    if (source == Source::controlFile) {
        warnings_.push_back(WhereInControlFile() + "no key " + Apostrophed(word) +
                            "; it was passed over");
        return true;
    }
    if (word.starts_with("--")) {
        Refuse("the option " + Apostrophed(word) + " stands after -c; options stand before it");
    } else {
        Refuse("no key " + Apostrophed(word) + " (a key is a dash and four letters)");
    }
    return false;
}

bool ControlFileReader::ReadContinuation(std::string_view line) {
    std::vector<std::string>* list = nullptr;
    if (lastKey == ControlKey::incl) {
        list = &includeList;
    }
    if (lastKey == ControlKey::excl) {
        list = &excludeList;
    }
    if (list == nullptr) {
        return true;
    }
    size_t pos = 0;
    if (control_syntax::ReadList(line, pos, *list)) {
        return true;
    }
    warnings_.push_back(WhereInControlFile() +
                        "a list line without an item; the lines after it were not read");
    return false;
}

bool ControlFileReader::ApplyKey(ControlKey key, std::string_view text, size_t& pos,
                                 Source source) {
    switch (key) {
        case ControlKey::none:
            return true;
        case ControlKey::user:
            return ReadValue(text, pos, userName);
        case ControlKey::eSrc:
            return ReadPath(text, pos, eudoraDir);
        case ControlKey::incl:
            return control_syntax::ReadList(text, pos, includeList);
        case ControlKey::excl:
            return control_syntax::ReadList(text, pos, excludeList);
        case ControlKey::fldr:
            return ReadValue(text, pos, folderName);
        case ControlKey::mcol:
            return ReadCollision(key, text, pos, source, answers.mailbox);
        case ControlKey::aDst:
            return ReadPath(text, pos, attachmentDir);
        case ControlKey::aCol:
            return ReadCollision(key, text, pos, source, answers.attachment);
        case ControlKey::bDst:
            return ReadPath(text, pos, addressBookDir);
        case ControlKey::bCol:
            return ReadCollision(key, text, pos, source, answers.addressBook);
        case ControlKey::iset:
            importSettings = true;
            return true;
        case ControlKey::file:
            return ReadPath(text, pos, controlFilePath);
        case ControlKey::autoImport:
            autoImport = true;
            return true;
        case ControlKey::nSrc:
            return ReadPath(text, pos, installDir);
    }
    return false;
}

// A key without its value leaves the earlier value in place.
bool ControlFileReader::ReadValue(std::string_view text, size_t& pos, std::string& value) {
    std::string word;
    if (!control_syntax::ReadWord(text, pos, false, word))
        return false;
    value = std::move(word);
    return true;
}

// A host path (/srv/eudora) becomes the DOS path of its drive.
bool ControlFileReader::ReadPath(std::string_view text, size_t& pos, std::string& value) {
    std::string word;
    if (!control_syntax::ReadWord(text, pos, false, word)) {
        return false;
    }
    value = platform::AcceptPath(word);
    return true;
}

// A mistyped word is refused, never taken as the preset answer (replace),
// which would destroy what the user meant to keep.
bool ControlFileReader::ReadCollision(ControlKey key, std::string_view text, size_t& pos,
                                      Source source, CollisionAnswer& answer) {
    std::string word;
    if (!control_syntax::ReadWord(text, pos, false, word)) {
        return false;
    }
    const bool appendAllowed = key == ControlKey::mcol;
    if (ApplyCollisionWord(word, appendAllowed, answer)) {
        return true;
    }
    const std::string where = source == Source::controlFile ? WhereInControlFile() : "";
    const std::string words = appendAllowed ? "replace, append or skip" : "replace or skip";
    Refuse(where + KeyText(key) + " takes " + words + ", not " + Apostrophed(word));
    return false;
}

}  // namespace core
